#pragma once

#include "platform/WindowList.h"

#include <memory>

struct xcb_connection_t;

namespace muralis {

// The window list of the X11 window manager: _NET_CLIENT_LIST_STACKING, limited
// to mapped windows of the current workspace. Without a window manager the root
// window's children are read instead.
class X11WindowList final : public WindowList {
public:
    // Reads over Qt's own X connection: outside X11 the list cannot be had.
    X11WindowList();
    ~X11WindowList() override;
    // Reads over a connection of its own to the X server named by DISPLAY, whatever
    // Qt runs on: XWayland's windows beside a Wayland compositor without a window list
    // of its own (GNOME). Null when no X server answers.
    static std::unique_ptr<X11WindowList> withOwnConnection();

    std::optional<QList<Window>> windows() const override;
    // _NET_WORKAREA of the current workspace.
    QRect workArea() const override;

private:
    xcb_connection_t* m_own = nullptr;
};

} // namespace muralis
