#!/bin/sh
# `make install` installs the optimised build under PREFIX (default /usr/local) and
# passes DESTDIR on; `make package` makes the Debian package with CPack and leaves
# exactly one muralis_*.deb in the source folder (read from make's dry run).
set -eu
fail() { echo "$*" >&2; exit 1; }
dir=$1

default=$(make --no-print-directory -n -C "$dir" install)
echo "$default" | grep -q 'cmake --install build-release --prefix "/usr/local"' \
  || fail "make install does not install build-release into /usr/local:
$default"
staged=$(make --no-print-directory -n -C "$dir" install PREFIX=/opt/my\ apps DESTDIR=/tmp/stage)
echo "$staged" | grep -q 'DESTDIR="/tmp/stage" cmake --install build-release --prefix "/opt/my apps"' \
  || fail "make install ignores PREFIX or DESTDIR:
$staged"

package=$(make --no-print-directory -n -C "$dir" package)
echo "$package" | grep -q 'cpack --config build-release/CPackConfig.cmake -G DEB' || fail "make package runs no CPack:
$package"
echo "$package" | grep -q '^rm -f muralis_\*\.deb$' || fail "make package keeps older packages beside the new one:
$package"
echo "$package" | grep -q '^cp build-release/package/muralis_\*\.deb \.$' || fail "make package leaves no package here:
$package"
