#!/usr/bin/env bash
# The bash completions of completions/: what each offers for a command line, in a scratch
# directory holding a data file, a sample file, another file and a directory.
# Arguments: COMPLETIONS_DIR VQRDUMP EMULATOR (EMULATOR: the words that run a program of a
# cross build, or "").
set -euo pipefail
completions=$1 vqrdump=$2
read -r -a emulator <<<"${3:-}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The completion runs `vqrdump --help` through the command's first word, as typed.
printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${emulator[*]}" "$vqrdump" >"$scratch/vqrdump"
chmod +x "$scratch/vqrdump"
mkdir "$scratch/work" "$scratch/work/sub"
cd "$scratch/work"
touch rec.vqr rec.1 notes.txt
# shellcheck source=/dev/null
source "$completions/vqr2sec"
# shellcheck source=/dev/null
source "$completions/vqrdump"
failures=0

# Completes the command line "$2" (the last word may be empty) with function $1.
offers() {
  local function=$1 line=$2 expected=$3
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "" || :
  local got=
  ((${#COMPREPLY[@]} == 0)) || got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  if [ "$got" != "$expected" ]; then
    echo "FAIL: [$line] offers [$got], expected [$expected]" >&2
    failures=$((failures + 1))
  fi
}

dump="$scratch/vqrdump"
options=$("$dump" --help | grep -oE -- '(^|[[:space:][])--?[a-zA-Z][a-zA-Z-]*' |
  sed 's/^[[:space:][]*//' | sort -u | tr '\n' ' ')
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
offers _vqrdump "$dump rec --csv " "rec.vqr sub "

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

[ "$failures" = 0 ] || exit 1
echo "completion: every case offers what it should"
