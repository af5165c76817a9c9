#!/bin/sh
# `cpack -G DEB`: muralis_<version>_<arch>.deb whose control fields name the
# package, its version and architecture, and dependencies computed by dpkg-shlibdeps
# beside the plugins named by hand; whose contents are the installed files under
# /usr; and which lintian passes without an error.
#
#   package_deb.sh <build folder> <scratch folder> <application id>
set -eu
build=$1 scratch=$2 id=$3
. "$(dirname "$0")/installed_files.sh"
fail() { echo "$*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log"; fail "cpack failed"; }
version=$(sed -n 's/^project(muralis VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
arch=$(dpkg --print-architecture)
deb="$scratch/muralis_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$scratch")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = muralis ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
# Linked libraries, as dpkg-shlibdeps found them (most with a version); the plugins by name.
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6multimedia6 libgstreamer1.0-0 libxcb1; do
  echo "$depends" | grep -Eq "(^|, )$library( \(>= [^)]+\))?(,|\$)" || fail "Depends lacks $library: $depends"
done
echo "$depends" | grep -Eq "(^|, )libqt6core6 \(>= [^)]+\)" || fail "libqt6core6 without its version: $depends"
for plugin in gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-x; do
  echo "$depends" | grep -q "$plugin" || fail "Depends lacks $plugin: $depends"
done

# The contents: the installed files under /usr, owned by root.
contents=$(dpkg-deb -c "$deb")
found=$(echo "$contents" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | LC_ALL=C sort)
expected=$(installed_files "$id")
[ "$found" = "$expected" ] || fail "the package holds other files:
$found"
echo "$contents" | awk '$2 != "root/root" { exit 1 }' || fail "files not owned by root:
$contents"

lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian.log" 2>&1 \
  || { cat "$scratch/lintian.log"; fail "lintian found errors"; }
echo "package ok"
