#pragma once

// What an X server says about one window, asked over a connection of the test's own
// (as any other client asks): its place, whether it shows, its input shape, its
// window-manager properties and its pixels. For the tests of the video wallpaper's
// desktop windows, under Xvfb and under XWayland.

#include "support/X11RootReader.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <xcb/shape.h>

namespace muralis::test {

// The window's area in root coordinates; empty when it does not exist.
inline QRect windowGeometry(quint32 window)
{
    X11RootReader x;
    auto* geometry = xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, window), nullptr);
    if (!geometry)
        return {};
    auto* place
        = xcb_translate_coordinates_reply(x.c, xcb_translate_coordinates(x.c, window, x.screen->root, 0, 0), nullptr);
    const QRect area(place ? place->dst_x : geometry->x, place ? place->dst_y : geometry->y, geometry->width,
                     geometry->height);
    free(place);
    free(geometry);
    return area;
}

// Whether the window is mapped, with all its ancestors.
inline bool isViewable(quint32 window)
{
    X11RootReader x;
    auto* attributes = xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    return viewable;
}

// Whether the window's input shape is empty: every click goes through it.
inline bool takesNoInput(quint32 window)
{
    X11RootReader x;
    auto* shape
        = xcb_shape_get_rectangles_reply(x.c, xcb_shape_get_rectangles(x.c, window, XCB_SHAPE_SK_INPUT), nullptr);
    const bool none = shape && shape->rectangles_len == 0;
    free(shape);
    return none;
}

// The window's ATOM list property `property` (such as _NET_WM_STATE), and the atom
// names to compare it with.
inline QList<xcb_atom_t> windowAtoms(quint32 window, const char* property)
{
    X11RootReader x;
    QList<xcb_atom_t> atoms;
    auto* reply = xcb_get_property_reply(x.c, xcb_get_property(x.c, 0, window, x.atom(property), XCB_ATOM_ATOM, 0, 64),
                                         nullptr);
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms = QList<xcb_atom_t>(values, values + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return atoms;
}
inline xcb_atom_t atomNamed(const char* name)
{
    return X11RootReader().atom(name);
}

// What the window shows, read from the server as `import -window` does; null when it
// cannot be read.
inline QImage windowImage(quint32 window)
{
    const QRect area = windowGeometry(window);
    if (area.isEmpty())
        return {};
    X11RootReader x;
    QImage image(area.size(), QImage::Format_RGB32);
    // In strips, so that each answer stays within the server's request size.
    const int rowsPerStrip = std::max(1, (1 << 20) / std::max(1, area.width()));
    for (int top = 0; top < area.height(); top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, area.height() - top);
        auto* strip = xcb_get_image_reply(x.c,
                                          xcb_get_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, int16_t(top),
                                                        uint16_t(area.width()), uint16_t(rows), ~0u),
                                          nullptr);
        if (!strip || xcb_get_image_data_length(strip) < area.width() * rows * 4) {
            free(strip);
            return {};
        }
        const auto* data = xcb_get_image_data(strip);
        for (int row = 0; row < rows; ++row)
            memcpy(image.scanLine(top + row), data + qsizetype(row) * area.width() * 4, size_t(area.width()) * 4);
        free(strip);
    }
    return image;
}

} // namespace muralis::test
