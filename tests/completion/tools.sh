#!/usr/bin/env bash
# The bash completions of the programs that copy, join and edit recordings: each offers
# the options of its --help's option lines (an option added to a program's table among
# them), nothing after an option that takes a value, and data files for its operands, in
# a scratch directory holding a data file, a sample file, another file and a directory.
# Arguments: COMPLETIONS_DIR EMULATOR PROGRAM=PATH... (EMULATOR: the words that run a
# program of a cross build, or "").
set -euo pipefail
completions=$1
# shellcheck source=offers.sh
source "$(dirname "${BASH_SOURCE[0]}")/offers.sh" "${2:-}"
shift 2

for entry in "$@"; do
  name=${entry%%=*} path=${entry#*=}
  wrap_program "$name" "$path"
  # shellcheck source=/dev/null
  source "$completions/$name"
  program="$scratch/$name"
  options=$(options_of "$program")
  [[ $options == *"--help "* && $options == *"--version "* ]] || {
    echo "FAIL: $name --help lists no --help or --version: [$options]" >&2
    exit 1
  }
  offers "_$name" "$program " "rec.vqr sub "
  offers "_$name" "$program --" "$options"
  offers "_$name" "$program rec --h" "$(printf '%s\n' $options | grep -- '^--h' | tr '\n' ' ')"
  # Every option shown with a value word takes a value: nothing is offered for it, but
  # data files for one whose value is a recording (RECORDING).
  while read -r option word; do
    if [[ $word == RECORDING ]]; then
      offers "_$name" "$program rec $option " "rec.vqr sub "
      offers "_$name" "$program rec $option = " "rec.vqr sub "
    else
      offers "_$name" "$program rec $option " ""
      offers "_$name" "$program rec $option = " ""
    fi
  done < <("$program" --help |
    sed -nE 's/^[[:space:]]*(-[a-zA-Z], *)?(--[a-z-]+)[ =]([A-Z][A-Za-z0-9_.|]*)([[:space:],].*)?$/\2 \3/p')
  # Every option shown with its values in lower case ("--overlap later", "--time a|b")
  # offers them.
  while read -r option values; do
    offers "_$name" "$program rec $option " "$(printf '%s\n' ${values//|/ } | sort | tr '\n' ' ')"
  done < <("$program" --help |
    sed -nE 's/^[[:space:]]*(--[a-z-]+) ([a-z0-9]+([|][a-z0-9]+)*)( .*)?$/\1 \2/p')
  # An option without a value is followed by data files again.
  offers "_$name" "$program rec --help " "rec.vqr sub "
  offers_added_options "_$name" "$program"
done

finish
