/*
 * Builds the list of windows that hide the wallpaper from the compositor's toplevels. Each call
 * first does a roundtrip so recent state changes count. It then maps every screen to an output
 * through outputFor. Each maximized or full-screen, not minimized toplevel gets one entry, with
 * the screen's geometry, for each screen whose output it is on.
 */
#include "platform/WaylandWindowList.h"

#include "base/LogCategories.h"
#include "platform/Displays.h"
#include "platform/WaylandConnection.h"

#include <QDebug>

namespace muralis {

WaylandWindowList::WaylandWindowList(WaylandConnection& connection, Displays& displays)
    : m_connection(connection)
    , m_displays(displays)
{}

std::optional<QList<WindowList::Window>> WaylandWindowList::windows() const
{
    if (!m_connection.hasToplevelList()) {
        if (!m_reportedNoList) {
            m_reportedNoList = true;
            qCInfo(lcWayland).noquote() << "the compositor offers no list of toplevel windows "
                                           "(zwlr_foreign_toplevel_manager_v1): the video plays on under every window";
        }
        // An empty list, not no list, so callers treat every screen as uncovered.
        return QList<Window>{};
    }
    // Whatever the compositor said since the last turn of the main loop counts too.
    m_connection.roundtrip();
    const QList<WaylandConnection::Output> outputs = m_connection.outputs();
    const QList<Displays::Screen> screens = m_displays.screens();
    QList<Window> list;
    for (const WaylandConnection::Toplevel& toplevel : m_connection.toplevels()) {
        if (toplevel.minimized || !(toplevel.maximized || toplevel.fullScreen))
            continue;
        for (const Displays::Screen& screen : screens) {
            const int output = WaylandConnection::outputFor(screen, outputs, int(screens.size()));
            // A screen matched to no output gets no entry; a toplevel on two matched outputs
            // yields two entries with the same id.
            if (output < 0 || !toplevel.outputs.contains(outputs.at(output).name))
                continue;
            Window w;
            w.id = toplevel.id;
            w.geometry = screen.geometry;
            w.fullScreen = toplevel.fullScreen;
            list.append(w);
        }
    }
    return list;
}

} // namespace muralis
