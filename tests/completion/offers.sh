# Sourced by the completion tests: the scratch directory they complete in (removed at
# exit), the check of what a completion offers, the programs' --help as the completions
# read it, and the check that options added to a program's table are offered. The
# working directory becomes the scratch's work/, holding a data file, a sample file,
# another file and a directory.
# Argument: EMULATOR, the words that run a program of a cross build, or "".
# shellcheck shell=bash
read -r -a emulator <<<"${1:-}"
completion_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/work" "$scratch/work/sub"
cd "$scratch/work" || exit 1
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

# Writes $scratch/NAME, which runs the program at PATH (through the emulator): the
# completion runs `NAME --help` through the command's first word, as typed.
# Arguments: NAME PATH
wrap_program() {
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${emulator[*]}" "$2" >"$scratch/$1"
  chmod +x "$scratch/$1"
}

# The options that PROGRAM --help shows, sorted, each followed by a space: the first word
# of each option line (two blanks, then the option).
options_of() {
  "$1" --help | sed -nE 's/^  (--?[a-zA-Z][a-zA-Z-]*).*/\1/p' | sort -u | tr '\n' ' '
}

# Two options more in a program's table are two more option lines of its help: the
# completion function $1 offers them for the wrapped program $2, the one with a value
# word taking a value, and not an option that only the help's prose names.
offers_added_options() {
  local function=$1 added options
  added="$scratch/added-$(basename "$2")"
  options=$(options_of "$2")
  printf '#!/bin/sh\nexec sh "%s" "%s" "$@"\n' "$completion_tests/added_options.sh" "$2" \
    >"$added"
  chmod +x "$added"
  offers "$function" "$added rec --" "$(printf '%s\n' $options --added-flag --added-value |
    sort | tr '\n' ' ')"
  offers "$function" "$added rec --added-v" "--added-value "
  offers "$function" "$added rec --added-value " ""
  offers "$function" "$added rec --added-flag " "rec.vqr sub "
  offers "$function" "$added rec --not" ""
}

# The end of a completion test: exit status 1 after any failed case.
finish() {
  [ "$failures" = 0 ] || exit 1
  echo "completion: every case offers what it should"
}
