#pragma once

#include <QString>

namespace muralis::DesktopConnection {

// Whether the display servers the environment names take a connection, asked before
// Qt connects: a variable left behind by a desktop that ended names a socket nobody
// listens on, and Qt ends the process when its platform cannot connect.

// The Wayland compositor of WAYLAND_DISPLAY (a name in XDG_RUNTIME_DIR, or a path).
bool waylandAnswers();
// The X server of DISPLAY.
bool x11Answers();

} // namespace muralis::DesktopConnection
