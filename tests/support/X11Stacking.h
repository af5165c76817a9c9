#pragma once

// How the X server stacks the top-level windows and where it sends a click, asked
// over a connection of the test's own: for the tests of the video wallpaper beside
// a window manager and a desktop window of another program.

#include "support/X11RootReader.h"

#include <QList>
#include <QPoint>

#include <array>

namespace muralis::test {

// A 32-bit list property of the window (ATOM, WINDOW, CARDINAL); empty when not set.
inline QList<quint32> cardinalsOf(const X11RootReader& x, quint32 window, const char* property, xcb_atom_t type)
{
    QList<quint32> values;
    auto* reply
        = xcb_get_property_reply(x.c, xcb_get_property(x.c, 0, window, x.atom(property), type, 0, 1024), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        values = QList<quint32>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return values;
}

// The root window's children, bottom to top.
inline QList<quint32> topLevels()
{
    X11RootReader x;
    QList<quint32> order;
    auto* tree = xcb_query_tree_reply(x.c, xcb_query_tree(x.c, x.screen->root), nullptr);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        order = QList<quint32>(children, children + xcb_query_tree_children_length(tree));
    }
    free(tree);
    return order;
}

// The top-level window that holds `window`: itself, or the window manager's frame.
inline quint32 topLevelOf(quint32 window)
{
    X11RootReader x;
    for (int depth = 0; depth < 8; ++depth) {
        auto* tree = xcb_query_tree_reply(x.c, xcb_query_tree(x.c, window), nullptr);
        const quint32 parent = tree ? tree->parent : 0;
        free(tree);
        if (!parent || parent == x.screen->root)
            return window;
        window = parent;
    }
    return 0;
}

// The window a click at `point` goes to, as the server picks it (input shapes
// counted): the pointer is moved there, and the windows under it asked for down to
// the deepest.
inline quint32 windowTakingClicksAt(const QPoint& point)
{
    X11RootReader x;
    xcb_warp_pointer(x.c, XCB_NONE, x.screen->root, 0, 0, 0, 0, qint16(point.x()), qint16(point.y()));
    quint32 window = x.screen->root;
    for (int depth = 0; depth < 12; ++depth) {
        auto* pointer = xcb_query_pointer_reply(x.c, xcb_query_pointer(x.c, window), nullptr);
        const quint32 child = pointer ? pointer->child : 0;
        free(pointer);
        if (!child)
            break;
        window = child;
    }
    return window;
}

// An application's window that asks to start maximized.
struct MaximizedWindow {
    X11RootReader x;
    xcb_window_t id = 0;
    MaximizedWindow()
    {
        id = xcb_generate_id(x.c);
        const quint32 background = 0x00ff00;
        xcb_create_window(x.c, XCB_COPY_FROM_PARENT, id, x.screen->root, 100, 100, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, x.screen->root_visual, XCB_CW_BACK_PIXEL, &background);
        const std::array<xcb_atom_t, 2> state{x.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                                              x.atom("_NET_WM_STATE_MAXIMIZED_HORZ")};
        xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, id, x.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2,
                            state.data());
        xcb_map_window(x.c, id);
        xcb_flush(x.c);
    }
};

} // namespace muralis::test
