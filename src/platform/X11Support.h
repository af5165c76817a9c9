#pragma once

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace muralis::x11 {

// Qt's own X11 connection, or nullptr when the application does not run on the
// xcb platform (offscreen, Wayland). Main thread only.
xcb_connection_t* connection();
xcb_window_t rootWindow(xcb_connection_t* connection);

// _NET_WM_DESKTOP's value for a window shown on every workspace.
inline constexpr quint32 kAllWorkspaces = 0xFFFFFFFFu;

// A reply or error from xcb, freed when it goes out of scope.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeReply>;

template<typename T>
Reply<T> own(T* reply)
{
    return Reply<T>(reply);
}

// The atom for a name, remembered after the first ask. Main thread only.
xcb_atom_t atom(xcb_connection_t* connection, const char* name);

// A 32-bit property as a list of values; empty optional when it is not set.
std::optional<QList<quint32>> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                        xcb_atom_t type);

} // namespace muralis::x11
