#pragma once

#include "platform/WindowList.h"

namespace muralis {

class Displays;
class WaylandConnection;

// The toplevel windows a wlroots compositor lists (zwlr_foreign_toplevel_manager_v1),
// as rectangles over the program's screens: a toplevel that is maximized or full
// screen, and not minimized, covers each output it is on. The protocol gives no
// stacking order and no geometry, so other toplevels are left out. Where the
// compositor offers no such list, the list is empty (the log says so once), so the
// video plays on.
class WaylandWindowList final : public WindowList {
public:
    WaylandWindowList(WaylandConnection& connection, Displays& displays);

    std::optional<QList<Window>> windows() const override;

private:
    WaylandConnection& m_connection;
    Displays& m_displays;
    mutable bool m_reportedNoList = false;
};

} // namespace muralis
