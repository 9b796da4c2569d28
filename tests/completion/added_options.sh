#!/bin/sh
# Runs PROGRAM (the first argument) with the other arguments, except that its --help
# shows two more option lines, as two new options in the program's table would give (the
# programs' own tests hold that the help lists exactly the table), and a line of prose
# that names an option the program has not.
program=$1
shift
[ "$*" = --help ] || exec "$program" "$@"
"$program" --help | awk '
  /^  --help / {
    print "  --added-value N  a new option that takes a number"
    print "  --added-flag     a new option"
  }
  { print }
  END { print "Prose may name --not-an-option." }'
