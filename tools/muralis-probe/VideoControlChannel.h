#pragma once

#include <QObject>

namespace muralis::probe {

// A local socket, named per user, through which `video pause|resume|mute|unmute`
// in another probe process controls the video wallpaper that `play` runs.
// Lives as long as `parent`.
void openVideoControlChannel(QObject* parent);

} // namespace muralis::probe
