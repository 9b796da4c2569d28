#!/usr/bin/env bash
# The bash completions of the programs that copy, join and edit recordings: each offers
# the options its --help shows, nothing after an option that takes a value, and data
# files for its operands, in a scratch directory holding a data file, a sample file,
# another file and a directory.
# Arguments: COMPLETIONS_DIR EMULATOR PROGRAM=PATH... (EMULATOR: the words that run a
# program of a cross build, or "").
set -euo pipefail
completions=$1
read -r -a emulator <<<"${2:-}"
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/work" "$scratch/work/sub"
cd "$scratch/work"
touch rec.vqr rec.1 notes.txt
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

for entry in "$@"; do
  name=${entry%%=*} path=${entry#*=}
  # The completion runs `PROGRAM --help` through the command's first word, as typed.
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${emulator[*]}" "$path" >"$scratch/$name"
  chmod +x "$scratch/$name"
  # shellcheck source=/dev/null
  source "$completions/$name"
  program="$scratch/$name"
  options=$("$program" --help | grep -oE -- '(^|[[:space:][])--?[a-zA-Z][a-zA-Z-]*' |
    sed 's/^[[:space:][]*//' | sort -u | tr '\n' ' ')
  [[ $options == *"--help "* && $options == *"--version "* ]] || {
    echo "FAIL: $name --help lists no --help or --version: [$options]" >&2
    exit 1
  }
  offers "_$name" "$program " "rec.vqr sub "
  offers "_$name" "$program --" "$options"
  offers "_$name" "$program rec --h" "$(printf '%s\n' $options | grep -- '^--h' | tr '\n' ' ')"
  # Every option shown with a value word takes a value: nothing is offered for it.
  while read -r option; do
    offers "_$name" "$program rec $option " ""
    offers "_$name" "$program rec $option = " ""
  done < <("$program" --help |
    sed -nE 's/^[[:space:]]*(-[a-zA-Z], *)?(--[a-z-]+)[ =]([A-Z][A-Za-z0-9_.|]*)([[:space:],].*)?$/\2/p')
  # Every option shown with its values in lower case ("--overlap later", "--time a|b")
  # offers them.
  while read -r option values; do
    offers "_$name" "$program rec $option " "$(printf '%s\n' ${values//|/ } | sort | tr '\n' ' ')"
  done < <("$program" --help |
    sed -nE 's/^[[:space:]]*(--[a-z-]+) ([a-z0-9]+([|][a-z0-9]+)*)( .*)?$/\1 \2/p')
  # An option without a value is followed by data files again.
  offers "_$name" "$program rec --help " "rec.vqr sub "
done

[ "$failures" = 0 ] || exit 1
echo "completion: every case offers what it should"
