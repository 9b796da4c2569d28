#!/usr/bin/env bash
# Installs the Python module of a build into a scratch prefix and imports it from there,
# with the PYTHONPATH the README gives for a user prefix.
# Arguments: BUILD_DIR CONFIG CMAKE PYTHON MODULE_DIR (MODULE_DIR relative to the prefix).
set -euo pipefail
build=$1 config=$2 cmake=$3 python=$4 dir=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$cmake" --install "$build" --config "$config" --component python --prefix "$scratch" >/dev/null
found=$(find "$scratch/$dir" -maxdepth 1 -name 'vqr.*.so' -print -quit)
[ -n "$found" ] || { echo "FAIL: no vqr module in $scratch/$dir" >&2; exit 1; }
PYTHONPATH="$scratch/$dir" "$python" -c "
import sys, vqr
assert vqr.__file__.startswith('$scratch'), vqr.__file__
with vqr.open(sys.argv[1]) as f:
    assert f.length == 8 and f.channels[0].name == 'temperature'
" "$VQR_SOURCE_DIR/examples/rec"
echo "installed module: $found"
