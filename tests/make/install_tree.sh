#!/bin/sh
# `cmake --install` into a temporary DESTDIR: exactly the expected files, a desktop
# entry and a metainfo file their validators accept, the entry in all 20 languages
# and pointing at what was installed, and each icon of its stated size.
#
#   install_tree.sh <build folder> <scratch folder> <application id>
set -eu
build=$1 scratch=$2 id=$3
. "$(dirname "$0")/installed_files.sh"
fail() { echo "$*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 \
  || { cat "$scratch/install.log"; fail "the install failed"; }
prefix="$scratch/root/usr"

# Every file and link, and no more (no libraries, headers, tests).
found=$(cd "$scratch/root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
expected=$(installed_files "$id" | sed 's|^|usr/|')
if [ "$found" != "$expected" ]; then
  printf '%s\n' "$expected" >"$scratch/expected"
  printf '%s\n' "$found" >"$scratch/found"
  fail "installed files differ from the expected ones:
$(diff -u "$scratch/expected" "$scratch/found" || true)"
fi
for program in muralis; do
  [ -x "$prefix/bin/$program" ] || fail "$program is not executable"
done

# The desktop entry.
entry="$prefix/share/applications/$id.desktop"
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
echo "$report" | grep -E 'error|warning' && fail "desktop-file-validate complains: $report"
# A key of the entry's main group, and of its quit action.
value() { sed -n "/^\[Desktop Entry\]/,/^\[Desktop Action/ s/^$1=//p" "$entry"; }
action() { sed -n "/^\[Desktop Action quit\]/,\$ s/^$1=//p" "$entry"; }
[ "$(value Icon)" = "$id" ] || fail "Icon is '$(value Icon)', not $id"
[ -x "$prefix/bin/$(value Exec | cut -d' ' -f1)" ] || fail "Exec '$(value Exec)' is not the installed program"
[ "$(value Actions)" = "quit;" ] || fail "Actions is '$(value Actions)', not quit;"
[ "$(action Exec)" = "muralis --quit" ] || fail "the quit action runs '$(action Exec)'"
[ "$(action 'Name\[de\]')" = "Beenden, auch das Video-Hintergrundbild" ] || fail "the quit action's Name[de] is '$(action 'Name\[de\]')'"
[ "$(value StartupWMClass)" = muralis ] || fail "StartupWMClass is '$(value StartupWMClass)'"
[ "$(value StartupNotify)" = true ] || fail "no StartupNotify=true"
[ -n "$(value Categories)" ] || fail "no Categories"
for key in Name GenericName Comment Keywords; do
  [ -n "$(value "$key")" ] || fail "no $key"
  for locale in ar de es fr hi id it ja ko nl pl pt ru sv th tr vi zh_CN zh_TW; do
    text=$(value "$key\[$locale\]")
    [ -n "$text" ] || fail "no $key[$locale]"
    [ "$text" != "$(value "$key")" ] || fail "$key[$locale] is the English text"
  done
done
grep -qx 'Name\[de\]=Muralis Dynamische Hintergrundbilder' "$entry" || fail "Name[de] is not the German table's app_name"

# The metainfo.
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "no launchable"
grep -q '<binary>muralis</binary>' "$metainfo" || fail "no provided binary"
grep -q '<content_rating type="oars-1.1"' "$metainfo" || fail "no content rating"
version=$(sed -n 's/^project(muralis VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
grep -q "<release version=\"$version\"" "$metainfo" || fail "no release $version"

# Each icon is as large as its folder says.
for size in 16 24 32 48 64 128 256 512; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  # The PNG signature, then IHDR: width and height as 4-byte big-endian numbers.
  head -c 8 "$png" | od -An -c | grep -q 'P   N   G' || fail "$png is not a PNG"
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }')
  [ "$dims" = "${size}x${size}" ] || fail "$png is $dims, not ${size}x${size}"
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"
echo "install tree ok"
