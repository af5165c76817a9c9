/*
 * Turns a widget into the desktop layer under X11: Qt flags keep it bottom-most, frameless,
 * unfocusable and transparent to input. Properties on its native window ask the window manager for
 * the desktop type, for stacking below, stickiness, no taskbar or pager entry, and every
 * workspace. shared() hands out one instance per process.
 */
#include "platform/X11DesktopWindow.h"

#include "platform/X11Support.h"

namespace muralis {
namespace {

constexpr quint32 kAllWorkspaces = 0xFFFFFFFFu;

// Replaces `property` with 32-bit atoms for `names`, interned through x11::atom's cache, so main
// thread only.
void setAtoms(xcb_connection_t* c, xcb_window_t w, const char* property, const QList<const char*>& names)
{
    QList<xcb_atom_t> values;
    for (const char* name : names)
        values.append(x11::atom(c, name));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x11::atom(c, property), XCB_ATOM_ATOM, 32, uint32_t(values.size()),
                        values.constData());
}

// The part Qt carries out itself: window flags and attributes.
void applyQtFlags(QWidget& window)
{
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint
                          | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_X11DoNotAcceptFocus);
    window.setFocusPolicy(Qt::NoFocus);
}

} // namespace

DesktopWindow& DesktopWindow::shared()
{
    static X11DesktopWindow desktopWindow;
    return desktopWindow;
}

void X11DesktopWindow::prepare(QWidget& window)
{
    applyQtFlags(window);
    // The flags are applied first so that the native window made here carries them.
    const xcb_window_t id = xcb_window_t(window.winId()); // makes the native window
    xcb_connection_t* c = x11::connection();
    // Off the xcb platform, only the Qt flags apply.
    if (!c)
        return;
    // Qt keeps these properties when it maps the window and adds its own states to them.
    setAtoms(c, id, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DESKTOP"});
    setAtoms(c, id, "_NET_WM_STATE",
             {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, x11::atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &kAllWorkspaces);
    xcb_flush(c);
}

void X11DesktopWindow::sendToBack(QWidget& window)
{
    // Only Qt's lower(); nothing X11-specific is sent.
    window.lower();
}

} // namespace muralis
