#pragma once

// Reads the X server's root window as any other client does: over a connection of
// the test's own. For the tests that run under Xvfb.

#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace muralis::test {

// A connection of the test's own, so it sees the server as any other client does.
struct X11RootReader {
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    X11RootReader()
    {
        c = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(c))
            screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    }
    ~X11RootReader() { xcb_disconnect(c); }

    xcb_atom_t atom(const char* name) const
    {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }
    xcb_pixmap_t pixmapProperty(const char* name) const
    {
        const xcb_atom_t a = atom(name);
        if (a == XCB_ATOM_NONE)
            return 0;
        auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, screen->root, a, XCB_ATOM_PIXMAP, 0, 1), nullptr);
        xcb_pixmap_t id = 0;
        if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
            id = *static_cast<xcb_pixmap_t*>(xcb_get_property_value(r));
        free(r);
        return id;
    }
    // The colour of one pixel of a drawable, as 0xRRGGBB.
    quint32 pixel(xcb_drawable_t drawable, int x, int y) const
    {
        auto* r = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(x), int16_t(y), 1, 1, ~0u), nullptr);
        quint32 value = 0xdeadbeef;
        if (r && xcb_get_image_data_length(r) >= 4)
            value = *reinterpret_cast<quint32*>(xcb_get_image_data(r)) & 0xffffff;
        free(r);
        return value;
    }
    bool pixmapExists(xcb_pixmap_t id) const
    {
        xcb_generic_error_t* error = nullptr;
        auto* r = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), &error);
        const bool exists = r != nullptr;
        free(r);
        free(error);
        return exists;
    }
};

} // namespace muralis::test
