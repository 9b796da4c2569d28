#!/usr/bin/env bash
# Every parameterised case prints as its name or its values in gtest's test list, and so
# in its failure messages; gtest prints a case it has no printer for as raw bytes (see
# support/case_names.h). Arguments: the test programs.
set -euo pipefail
status=0
for program in "$@"; do
  listing=$("$program" --gtest_list_tests)
  if grep -- '-byte object' <<<"$listing"; then
    echo "$(basename "$program"): the cases above print as raw bytes" >&2
    status=1
  fi
done
exit "$status"
