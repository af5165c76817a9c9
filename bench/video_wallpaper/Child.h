#pragma once

// What the video wallpaper bench measures in child processes of its own, so that
// peak memory and processor time belong to one row only: the wallpaper itself, a
// command run to its end (the decode floors), and mpv as the reference player.

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace videobench {

using Values = QMap<QString, double>;

constexpr int WarmUpMs = 2000;
// Pauses and resumes of the "pauses" mode.
constexpr int PauseCycles = 1000;

// Prints `values` as one "key=value ..." line on standard output.
void print(const Values& values);

// Plays `clip` as the wallpaper for `seconds` after the warm-up and prints what it
// cost: processor time of the program and of the display server `server` (a
// process id, 0 for none), peak memory, resident memory after the warm-up and at
// the end, frames shown, late and irregular, loops, the slowest minute's frames,
// and the shared libraries mapped. `mode` chooses the screens: "one", "two" (two
// 1920×1080 side by side), "mixed" (1920×1080 beside 2560×1440), "uhd" (one
// 3840×2160), "paused" and "quarter" (one screen, paused or every 4th frame),
// "pauses" (one screen paused and resumed PauseCycles times instead of `seconds` of
// play); with
// "wl-" in front, on the outputs of the compositor in WAYLAND_DISPLAY of those sizes.
int playAsWallpaper(const QString& clip, QString mode, int seconds, qint64 server);

// Runs a command to its end and prints its processor time and peak memory.
int measureCommand(const QStringList& command, double seconds);

// mpv playing `clip` in a loop for `seconds` after the warm-up, measured with the
// display server `server`; `arguments` place it (X11 geometry, or the Wayland output
// to fill). Empty when it could not play.
Values runMpv(const QString& mpv, const QString& clip, const QStringList& arguments,
              const QProcessEnvironment& environment, qint64 server, int seconds);

} // namespace videobench
