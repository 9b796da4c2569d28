#!/usr/bin/env bash
# The bash completions of completions/: what each offers for a command line, in a scratch
# directory holding a data file, a sample file, another file and a directory.
# Arguments: COMPLETIONS_DIR VQRDUMP EMULATOR (EMULATOR: the words that run a program of a
# cross build, or "").
set -euo pipefail
completions=$1 vqrdump=$2
# shellcheck source=offers.sh
source "$(dirname "${BASH_SOURCE[0]}")/offers.sh" "${3:-}"
wrap_program vqrdump "$vqrdump"
# shellcheck source=/dev/null
source "$completions/vqr2sec"
# shellcheck source=/dev/null
source "$completions/vqrdump"

dump="$scratch/vqrdump"
options=$(options_of "$dump")
[[ $options == *"--csv "* && $options == *"--help "* ]] || {
  echo "FAIL: --help lists no --csv or --help: [$options]" >&2
  exit 1
}

offers _vqr2sec "vqr2sec " "rec.vqr sub "
offers _vqr2sec "vqr2sec r" "rec.vqr "
offers _vqr2sec "vqr2sec rec.vqr " "notes.txt rec.1 rec.vqr sub "
offers _vqr2sec "vqr2sec rec.vqr out " ""
offers _vqrdump "$dump " "rec.vqr sub "
offers _vqrdump "$dump rec --" "$options"
offers _vqrdump "$dump rec --c" "$(printf '%s\n' $options | grep -- '^--c' | tr '\n' ' ')"
offers _vqrdump "$dump rec --csv --from " ""
offers _vqrdump "$dump rec --csv --count " ""
# Several recordings for the description, --stats and --gaps; --csv and --plot take one.
offers _vqrdump "$dump rec --stats " "rec.vqr sub "
offers _vqrdump "$dump rec rec --gaps --from 3 " "rec.vqr sub "
offers _vqrdump "$dump --csv " "rec.vqr sub "
offers _vqrdump "$dump rec --csv " ""
offers _vqrdump "$dump --plot p.svg rec " ""
offers _vqrdump "$dump --plot = p.svg " "rec.vqr sub "

# Every option whose help shows a choice "a|b|c" offers those words, also after "=".
while read -r option choice; do
  words=$(printf '%s\n' ${choice//|/ } | sort | tr '\n' ' ')
  offers _vqrdump "$dump rec $option " "$words"
  offers _vqrdump "$dump rec $option = " "$words"
done < <("$dump" --help | sed -nE 's/^[[:space:]]*(-[a-zA-Z], *)?(--[a-z-]+)[ =]([a-z0-9]+([|][a-z0-9]+)+).*/\2 \3/p')

# Every option whose help shows a file "FILE.ext" offers the files ending in .ext and the
# directories.
while read -r option extension; do
  touch "old.$extension"
  offers _vqrdump "$dump rec $option " "old.$extension sub "
done < <("$dump" --help | sed -nE 's/^[[:space:]]*(-[a-zA-Z], *)?(--[a-z-]+)[ =][A-Z]*FILE[.]([a-z0-9]+).*/\2 \3/p')

offers_added_options _vqrdump "$dump"

finish
