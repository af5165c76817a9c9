#!/bin/sh
# `make run` configures an optimised build with debug information and starts the
# program from that build (read from make's dry run: nothing is built or started).
set -eu
plan=$(make --no-print-directory -n -C "$1" run)
echo "$plan" | grep -q -- '-DCMAKE_BUILD_TYPE=RelWithDebInfo' || { echo "make run does not configure RelWithDebInfo:"; echo "$plan"; exit 1; }
build=$(echo "$plan" | sed -n 's/.*cmake -S \. -B \([^ ]*\) .*RelWithDebInfo.*/\1/p' | head -n 1)
echo "$plan" | grep -q "^\./$build/muralis\$" || { echo "make run does not start the program of $build:"; echo "$plan"; exit 1; }
