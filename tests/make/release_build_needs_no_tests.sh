#!/bin/sh
# The optimised build that `make run`, `make install` and `make package` configure needs no
# test library and builds no benchmark; the test build (this one) builds no benchmark either:
# they are `make bench`'s alone.
#
#   release_build_needs_no_tests.sh <source folder> <this build folder> <scratch folder>
set -eu
source=$1 build=$2 scratch=$3
fail() { echo "$*" >&2; exit 1; }

ninja -C "$build" -t targets all | grep -q '^bench_' && fail "the test build builds the benchmarks"

rm -rf "$scratch"
cmake -S "$source" -B "$scratch" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMURALIS_BUILD_TESTS=OFF \
  >"$scratch.log" 2>&1 || { cat "$scratch.log"; fail "the release build does not configure"; }
grep -q '^Qt6Test_DIR:' "$scratch/CMakeCache.txt" && fail "the release build looks for Qt Test"
targets=$(ninja -C "$scratch" -t targets all)
echo "$targets" | grep -q '^muralis:' || fail "the release build has no program"
echo "$targets" | grep -Eq '^(bench_|wp_testsupport|muralis-fixture-server)' \
  && fail "the release build builds test or benchmark code"
rm -rf "$scratch" "$scratch.log"
