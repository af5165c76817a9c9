#pragma once

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <optional>

namespace muralis::x11 {

// Qt's own X11 connection, or nullptr when the application does not run on the
// xcb platform (offscreen, Wayland). Main thread only.
xcb_connection_t* connection();
xcb_window_t rootWindow(xcb_connection_t* connection);

xcb_atom_t atom(xcb_connection_t* connection, const char* name);

// A 32-bit property as a list of values; empty optional when it is not set.
std::optional<QList<quint32>> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                        xcb_atom_t type);

} // namespace muralis::x11
