#!/usr/bin/env bash
# Installs a build into a scratch prefix, then builds and runs two consumer programs
# against it: one found through find_package(vqr), one through pkg-config.
# Arguments: BUILD_DIR CONFIG CXX CMAKE PKG_CONFIG FLAGS EMULATOR (the last three may be "";
# EMULATOR is the words that run a program of a cross build).
set -euo pipefail
build=$1 config=$2 cxx=$3 cmake=$4 pkgconfig=$5 flags=$6
read -r -a emulator <<<"${7:-}"
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs a program and compares its standard output with the expected text.
expect_output() {
  local expected=$1; shift
  local actual
  actual=$("$@") || fail "$* exited with $?"
  [ "$actual" = "$expected" ] || fail "$*: expected [$expected], got [$actual]"
}

"$cmake" --install "$build" --config "$config" --prefix "$prefix" >/dev/null

# The headers lie below include/vqr/, the manual pages are gzipped, and each package's
# documentation directory has its copyright file and changelog.
for file in bin/vqr2sec bin/vqrdump bin/vqredit bin/vqrcp bin/vqrcat include/vqr/datetime/datetime.h include/vqr/datafile/vqr.h \
    include/vqr/datafile/ivqr.h include/vqr/datafile/chan.h include/vqr/datafile/undef.h \
    share/man/man1/vqr2sec.1.gz share/man/man1/vqrdump.1.gz share/man/man1/vqredit.1.gz share/man/man1/vqrcp.1.gz \
    share/man/man1/vqrcat.1.gz \
    share/man/man5/vqr.5.gz \
    share/bash-completion/completions/vqr2sec share/bash-completion/completions/vqrdump \
    share/bash-completion/completions/vqredit share/bash-completion/completions/vqrcp \
    share/bash-completion/completions/vqrcat \
    share/doc/vqr2sec/copyright share/doc/vqr2sec/changelog.gz \
    share/doc/libvqr-dev/copyright share/doc/libvqr-dev/changelog.gz; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
pcfile=$(find "$prefix" -name vqr.pc -print -quit)
[ -n "$pcfile" ] || fail "not installed: vqr.pc"
[ -n "$(find "$prefix" -name vqrConfig.cmake -print -quit)" ] || fail "not installed: vqrConfig.cmake"
[ ! -e "$prefix/include/datafile" ] && [ ! -e "$prefix/include/datetime" ] ||
  fail "headers straight in include/"
gzip -t "$prefix/share/man/man5/vqr.5.gz" || fail "vqr.5.gz is no gzip file"

# The installed programs run.
"${emulator[@]}" "$prefix/bin/vqrdump" --help >/dev/null || fail "vqrdump --help exited with $?"
"${emulator[@]}" "$prefix/bin/vqredit" --help >/dev/null || fail "vqredit --help exited with $?"
"${emulator[@]}" "$prefix/bin/vqrcp" --help >/dev/null || fail "vqrcp --help exited with $?"
"${emulator[@]}" "$prefix/bin/vqrcat" --help >/dev/null || fail "vqrcat --help exited with $?"
status=0
"${emulator[@]}" "$prefix/bin/vqr2sec" 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "vqr2sec without arguments exited with $status, not 2"

# A CMake project: find_package(vqr CONFIG REQUIRED) and vqr::datafile.
"$cmake" -S "$here/cmake_consumer" -B "$scratch/cmake_build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE="$config" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
"$cmake" --build "$scratch/cmake_build" --config "$config" >/dev/null
consumer=$(find "$scratch/cmake_build" -name cmake_consumer -type f -perm -u+x -print -quit)
expect_output "channels 1 length 3 X V 1 2 3" "${emulator[@]}" "$consumer" "$scratch/rec"

# A plain compiler call with the flags from pkg-config.
[ -n "$pkgconfig" ] || { echo "SKIP: pkg-config not found" >&2; exit 77; }
pcflags=$(PKG_CONFIG_PATH=$(dirname "$pcfile") "$pkgconfig" --cflags --libs vqr)
# shellcheck disable=SC2086 # the flags are separate words
"$cxx" -std=c++17 $flags "$here/pkgconfig_consumer/main.cpp" $pcflags -o "$scratch/pc_consumer"
expect_output "01.01.2000 00:00:00.000000 status 3" "${emulator[@]}" "$scratch/pc_consumer" "$scratch/missing"
echo "install: both consumers built and ran"
