#pragma once

#include "platform/WindowList.h"

namespace muralis {

// The window list of the X11 window manager: _NET_CLIENT_LIST_STACKING, limited
// to mapped windows of the current workspace. Without a window manager the root
// window's children are read instead. Outside X11 the list cannot be had.
class X11WindowList final : public WindowList {
public:
    std::optional<QList<Window>> windows() const override;
};

} // namespace muralis
