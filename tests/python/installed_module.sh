#!/usr/bin/env bash
# Installs the Python package of a build into a scratch prefix and imports it from there,
# with the PYTHONPATH the README gives for a user prefix: the package with its compiled
# extension, and its dist-info whose entry point xarray finds.
# Arguments: BUILD_DIR CONFIG CMAKE PYTHON MODULE_DIR (MODULE_DIR relative to the prefix).
set -euo pipefail
build=$1 config=$2 cmake=$3 python=$4 dir=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$cmake" --install "$build" --config "$config" --component python --prefix "$scratch" >/dev/null
found=$(find "$scratch/$dir/vqr" -maxdepth 1 -name '_vqr.*.so' -print -quit)
[ -n "$found" ] || { echo "FAIL: no extension vqr/_vqr.*.so in $scratch/$dir" >&2; exit 1; }
[ -f "$scratch/$dir/vqr/__init__.py" ] || { echo "FAIL: no vqr/__init__.py" >&2; exit 1; }
PYTHONPATH="$scratch/$dir" "$python" -c "
import importlib.metadata, sys, vqr
assert vqr.__file__.startswith('$scratch'), vqr.__file__
with vqr.open(sys.argv[1]) as f:
    assert f.length == 8 and f.channels[0].name == 'temperature'
meta = importlib.metadata.distribution('vqr')
assert str(meta.locate_file('')).startswith('$scratch'), meta.locate_file('')
assert meta.version == vqr.__version__, (meta.version, vqr.__version__)
engines = [e.value for e in meta.entry_points if e.group == 'xarray.backends' and e.name == 'vqr']
assert engines == ['vqr.xarray_engine:VqrBackendEntrypoint'], engines
" "$VQR_SOURCE_DIR/examples/rec"
echo "installed package: $found"
