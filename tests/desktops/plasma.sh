#!/bin/sh
# Tries the program on real KDE Plasma, by hand or from `make desktop-plasma` (never
# from `make test`): plasmashell on kwin_wayland --virtual, then plasmashell on
# kwin_x11 under Xvfb. On each it sets a picture and plays a video through
# muralis-probe, checks what Plasma took, takes screenshots where it can, and on
# Wayland maximizes a window over the video to see it pause.
#
#   tests/desktops/plasma.sh BUILD_DIR [OUT_DIR]
#
# Everything runs on a session bus, a runtime folder and a home of its own; nothing
# touches the user's Plasma. KWin refuses its file capability inside containers, so
# a copy of kwin_wayland without it is run (its name must stay "kwin_wayland").
# Prints one line per check, "PASS ..." or "FAIL ...", and exits 1 when one failed.
set -u

BUILD=$(cd "${1:-build}" && pwd)
OUT=${2:-$BUILD/desktop-plasma}
PROBE=$BUILD/muralis-probe
HERE=$(cd "$(dirname "$0")" && pwd)
W=1280
H=720

for tool in plasmashell kwin_wayland kwin_x11 Xvfb dbus-run-session qdbus ffmpeg convert import; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (Plasma: plasma-workspace kwin-wayland kwin-x11; xvfb, qdbus-qt5, ffmpeg, imagemagick)"
        exit 0
    fi
done
if [ ! -x "$PROBE" ]; then
    echo "FAIL: $PROBE is not built (cmake --build $BUILD --target muralis-probe)"
    exit 1
fi

rm -rf "$OUT"
mkdir -p "$OUT"
WORK=$(mktemp -d /tmp/muralis-plasma.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin" "$WORK/home"
cp "$(command -v kwin_wayland)" "$WORK/bin/kwin_wayland"

# A picture and a short video of known colours.
convert -size ${W}x${H} xc:'#c02020' "$OUT/picture.png"
ffmpeg -loglevel error -y -f lavfi -i "color=c=0x2040c0:s=${W}x${H}:r=25:d=20" -c:v libx264 -pix_fmt yuv420p \
    "$OUT/video.mp4"

# One desktop, in a session of its own: $1 is "wayland" or "x11".
cat > "$WORK/session.sh" <<'EOF'
#!/bin/sh
set -u
KIND=$1
OUT=$2
PROBE=$3
WORK=$4
W=$5
H=$6
export HOME="$WORK/home/$KIND"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$WORK/run-$KIND"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
export QT_LOGGING_RULES="muralis.*.info=true"
unset WAYLAND_DISPLAY DISPLAY SWAYSOCK
LOG="$OUT/$KIND"
failed=0
pass() { echo "PASS $KIND: $*"; }
fail() { echo "FAIL $KIND: $*"; failed=1; }
on_bus() { qdbus "$1" >/dev/null 2>&1; }
wait_for() { i=0; while [ $i -lt 60 ]; do on_bus "$1" && return 0; sleep 0.5; i=$((i + 1)); done; return 1; }

if [ "$KIND" = wayland ]; then
    "$WORK/bin/kwin_wayland" --virtual --no-lockscreen --xwayland --socket wayland-muralis --width "$W" --height "$H" \
        > "$LOG-kwin.log" 2>&1 &
    WM=$!
    export WAYLAND_DISPLAY=wayland-muralis QT_QPA_PLATFORM=wayland
else
    # The lowest free display number.
    n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 "${W}x${H}x24" -nolisten tcp > "$LOG-xvfb.log" 2>&1 &
    XVFB=$!
    export DISPLAY=":$n" QT_QPA_PLATFORM=xcb
    sleep 1
    kwin_x11 --replace > "$LOG-kwin.log" 2>&1 &
    WM=$!
fi
if wait_for org.kde.KWin; then pass "KWin is up"; else fail "KWin did not come up (see $LOG-kwin.log)"; fi
# plasmashell loads no desktop without the activity manager; the bus would start it
# without this session's display, so it is started here (a daemon: no window of its own).
for dir in /usr/lib/*/libexec /usr/libexec /usr/lib/*/kactivitymanagerd; do
    if [ -x "$dir/kactivitymanagerd" ]; then
        QT_QPA_PLATFORM=offscreen "$dir/kactivitymanagerd" > "$LOG-activities.log" 2>&1 &
        ACTIVITIES=$!
        wait_for org.kde.ActivityManager || fail "the activity manager did not come up (see $LOG-activities.log)"
        break
    fi
done
plasmashell --no-respawn > "$LOG-plasmashell.log" 2>&1 &
SHELL_PID=$!
if wait_for org.kde.plasmashell; then
    pass "plasmashell is up"
else
    why="see $LOG-plasmashell.log"
    grep -q "invalid corona" "$LOG-plasmashell.log" && why="no desktop shell package: install plasma-desktop"
    grep -q "activity manager daemon" "$LOG-plasmashell.log" && why="no activity manager: install kactivitymanagerd"
    grep -q 'platform plugin "wayland"' "$LOG-plasmashell.log" && why="Qt 5 has no Wayland platform: install qtwayland5"
    fail "plasmashell did not come up ($why)"
fi
sleep 5

shot() {
    if [ "$KIND" = x11 ]; then
        import -window root "$OUT/$KIND-$1.png" 2>/dev/null && echo "     screenshot $OUT/$KIND-$1.png"
    fi
}
# The colour at the middle of the last screenshot, as "r,g,b".
middle() { convert "$OUT/$KIND-$1.png" -format '%[fx:int(255*p{'$((W / 2))','$((H / 3))'}.r)],%[fx:int(255*p{'$((W / 2))','$((H / 3))'}.g)],%[fx:int(255*p{'$((W / 2))','$((H / 3))'}.b)]' info: 2>/dev/null; }

# A picture: Plasma keeps it in its desktop configuration.
if "$PROBE" set-image "$OUT/picture.png" > "$LOG-set-image.log" 2>&1 && grep -q '^ok' "$LOG-set-image.log"; then
    pass "set-image: $(tail -1 "$LOG-set-image.log")"
else
    fail "set-image: $(tail -1 "$LOG-set-image.log")"
fi
sleep 3
if grep -q "Image=file://$OUT/picture.png" "$XDG_CONFIG_HOME/plasma-org.kde.plasma.desktop-appletsrc" 2>/dev/null; then
    pass "plasmashell shows the picture (its desktop configuration names it)"
else
    fail "plasmashell's desktop configuration does not name the picture"
fi
shot picture
if [ "$KIND" = x11 ]; then
    colour=$(middle picture)
    case "$colour" in 19[0-9],3[0-9],3[0-9] | 18[0-9],*,* ) pass "the screen shows the picture ($colour)" ;;
        *) fail "the screen does not show the picture (middle is $colour)" ;; esac
fi

# A video for a while, and on Wayland a maximized window over it.
"$PROBE" play "$OUT/video.mp4" --seconds 14 > "$LOG-play.log" 2>&1 &
PLAY=$!
sleep 6
shot video
if [ "$KIND" = x11 ]; then
    colour=$(middle video)
    case "$colour" in 3[0-9],6[0-9],19[0-9] | *,*,2[0-9][0-9] | *,*,1[89][0-9]) pass "the screen shows the video ($colour)" ;;
        *) fail "the screen does not show the video (middle is $colour)" ;; esac
fi
if [ "$KIND" = wayland ]; then
    cat > "$WORK/maximize.js" <<'JS'
var list = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < list.length; ++i)
    if (list[i].normalWindow && list[i].resourceClass != "muralis-probe")
        list[i].setMaximize(true, true);
JS
    /usr/lib/qt6/bin/pixeltool > "$LOG-window.log" 2>&1 &
    WINDOW=$!
    sleep 3
    id=$(qdbus org.kde.KWin /Scripting org.kde.kwin.Scripting.loadScript "$WORK/maximize.js" muralis-maximize)
    qdbus org.kde.KWin "/Scripting/Script$id" org.kde.kwin.Script.run >/dev/null 2>&1 \
        || qdbus org.kde.KWin "/$id" org.kde.kwin.Script.run >/dev/null 2>&1
    sleep 3
    kill "$WINDOW" 2>/dev/null
fi
wait "$PLAY"
if grep -q '^completion true' "$LOG-play.log"; then pass "play: the video played"; else fail "play: $(tail -3 "$LOG-play.log")"; fi
if [ "$KIND" = wayland ]; then
    if grep -q "KWin's window script reports the windows" "$LOG-play.log"; then
        pass "KWin's window script reports the windows"
    else
        fail "no report from KWin's window script (see $LOG-play.log)"
    fi
    if grep -q "Pausing wallpaper for display" "$LOG-play.log"; then
        pass "a maximized window paused the video"
    else
        fail "the maximized window did not pause the video (see $LOG-play.log)"
    fi
fi

kill "$SHELL_PID" 2>/dev/null
[ -n "${ACTIVITIES:-}" ] && kill "$ACTIVITIES" 2>/dev/null
kill "$WM" 2>/dev/null
wait "$WM" 2>/dev/null
[ -n "${XVFB:-}" ] && kill "$XVFB" 2>/dev/null
exit $failed
EOF

status=0
for kind in wayland x11; do
    dbus-run-session -- sh "$WORK/session.sh" "$kind" "$OUT" "$PROBE" "$WORK" "$W" "$H" 2>>"$OUT/$kind-bus.log" || status=1
done
echo "Logs and screenshots: $OUT"
exit $status
