/*
 * Sets one screen's part of the X root window background from an image file. setImage checks and
 * decodes the picture, then opens its own X connection under a mutex and finds a pixel format it
 * can write raw. It paints a root-sized pixmap, starting from the old background or black, and
 * uploads the scaled image in strips. It then publishes the pixmap in both root properties and as
 * the root background, frees the old one and keeps the new one past the connection. Errors come
 * back as a message, success as an empty optional.
 */
#include "platform/X11RootBackground.h"

#include "base/LogCategories.h"
#include "platform/PictureLimits.h"
#include "platform/ScaledPictureRead.h"
#include "platform/X11Support.h"

#include <QFile>
#include <QImageReader>
#include <QMutexLocker>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace muralis {
namespace {

// Both names get the same new pixmap; other clients look for the background under either.
const char kRootPixmapAtom[] = "_XROOTPMAP_ID";
const char kSetRootPixmapAtom[] = "ESETROOT_PMAP_ID";

// Closes the per-call connection on every return of setImage, early ones included.
struct ConnectionCloser {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

// Asked afresh on this background's own connection: it runs on a worker, and
// x11::atom's cache belongs to the main thread.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    auto r = x11::own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The pixmap id stored in a root property, 0 when there is none.
xcb_pixmap_t pixmapProperty(xcb_connection_t* c, xcb_window_t root, xcb_atom_t property)
{
    // Asks for one 32-bit item of type PIXMAP; another type or format, or a short value, yields 0.
    auto r
        = x11::own(xcb_get_property_reply(c, xcb_get_property(c, 0, root, property, XCB_ATOM_PIXMAP, 0, 1), nullptr));
    if (!r || r->type != XCB_ATOM_PIXMAP || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return 0;
    return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(r.get()));
}

xcb_visualtype_t* rootVisual(const xcb_screen_t* screen)
{
    // Walks every depth's visuals for the root visual; nullptr when it is not listed, and setImage
    // then refuses the format.
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == screen->root_visual)
                return visuals.data;
        }
    }
    return nullptr;
}

int bitsPerPixel(const xcb_setup_t* setup, uint8_t depth)
{
    // Bits per pixel the server uses for images of `depth`; 0 when no pixmap format lists it,
    // which also fails the format check.
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == depth)
            return formats.data->bits_per_pixel;
    }
    return 0;
}

} // namespace

X11RootBackground::X11RootBackground(QByteArray display) : m_display(std::move(display))
{}

QImage X11RootBackground::scaledToFill(const QImage& image, QSize size)
{
    // Example: 1000x500 into 800x600 scales by the larger factor 1.2 to 1200x600, then copies an
    // 800x600 piece from x 200, y 0.
    const QImage scaled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(),
                       size.height());
}

std::optional<QString> X11RootBackground::setImage(const QString& path, const Displays::Screen& screen)
{
    if (!screen.hasArea())
        return QStringLiteral("the screen has no area");
    const std::unique_ptr<QFile> file = PictureLimits::stoppableFile(path);
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    if (const std::optional<PictureLimits::Refusal> refusal = PictureLimits::refusal(reader, lcX11))
        return *refusal == PictureLimits::Refusal::tooManyPixels
            ? QStringLiteral("the picture has more than %1 pixels").arg(PictureLimits::MaxPixels)
            : QStringLiteral("the picture holds more data than its pixels can take");
    const QImage source = readScaledPicture(reader);
    if (source.isNull())
        return QStringLiteral("cannot read the image: ") + reader.errorString();

    // Held to the end, so two updates never read and replace the same old pixmap at once.
    QMutexLocker lock(&m_mutex);
    int screenNumber = 0;
    // An empty name passes nullptr, which makes xcb use $DISPLAY; screenNumber receives the
    // display's default screen.
    Connection connection(xcb_connect(m_display.isEmpty() ? nullptr : m_display.constData(), &screenNumber));
    xcb_connection_t* c = connection.get();
    if (xcb_connection_has_error(c))
        return QStringLiteral("cannot connect to the X server");
    const xcb_setup_t* setup = xcb_get_setup(c);
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* xscreen = screens.data;
    if (!xscreen)
        return QStringLiteral("the X server has no such screen");

    const xcb_window_t root = xscreen->root;
    const uint8_t depth = xscreen->root_depth;
    const xcb_visualtype_t* visual = rootVisual(xscreen);
    const int bpp = bitsPerPixel(setup, depth);
    QImage::Format format = QImage::Format_Invalid;
    // Scan lines go to the server unconverted, so only layouts QImage writes the same way pass:
    // 32-bit pixels with 8-bit red, green and blue from high to low, or 16-bit pixels with red in
    // the top 5 bits, both in least-significant-byte-first order.
    if (visual && bpp == 32 && (depth == 24 || depth == 32) && visual->red_mask == 0xff0000
        && visual->green_mask == 0xff00 && visual->blue_mask == 0xff)
        format = QImage::Format_RGB32;
    else if (visual && bpp == 16 && depth == 16 && visual->red_mask == 0xf800)
        format = QImage::Format_RGB16;
    if (format == QImage::Format_Invalid || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return QStringLiteral("unsupported root window pixel format (depth %1)").arg(depth);

    const QRect rootRect(0, 0, xscreen->width_in_pixels, xscreen->height_in_pixels);
    // Example: a 1920x1080 screen at 1920,0 on a 3840x1080 root gives an area of 1920,0 1920x1080,
    // and the copy below takes 0,0 1920x1080 of the filled image.
    const QRect area = screen.geometry.intersected(rootRect);
    if (area.isEmpty())
        return QStringLiteral("the screen lies outside the root window");

    // Painted for the whole screen, then cut to the part inside the root window.
    const QImage filled = scaledToFill(source, screen.geometry.size())
                              .copy(area.translated(-screen.geometry.topLeft()))
                              .convertToFormat(format);

    const xcb_atom_t rootPixmapAtom = internAtom(c, kRootPixmapAtom);
    const xcb_atom_t setRootPixmapAtom = internAtom(c, kSetRootPixmapAtom);
    if (rootPixmapAtom == XCB_ATOM_NONE || setRootPixmapAtom == XCB_ATOM_NONE)
        return QStringLiteral("cannot create the background atoms");
    // Read before the properties are replaced, to copy from and to free later.
    const xcb_pixmap_t oldRoot = pixmapProperty(c, root, rootPixmapAtom);
    const xcb_pixmap_t oldSetRoot = pixmapProperty(c, root, setRootPixmapAtom);

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    // Checked, so a refused size or depth ends the call before anything draws into the pixmap.
    if (auto error = x11::own(xcb_request_check(
            c, xcb_create_pixmap_checked(c, depth, pixmap, root, rootRect.width(), rootRect.height()))))
        return QStringLiteral("cannot create the background pixmap (X error %1)").arg(error->error_code);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t black = xscreen->black_pixel;
    // Black foreground for the fill used when the old background cannot be copied.
    xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &black);

    // The other screens keep what they show: start from the current background.
    bool copied = false;
    if (oldRoot) {
        auto geometry = x11::own(xcb_get_geometry_reply(c, xcb_get_geometry(c, oldRoot), nullptr));
        // Copied only when the old pixmap has the same depth and the root's size; a stale or
        // other-sized one falls back to black.
        if (geometry && geometry->depth == depth && geometry->width == rootRect.width()
            && geometry->height == rootRect.height()) {
            copied = !x11::own(xcb_request_check(
                c, xcb_copy_area_checked(c, oldRoot, pixmap, gc, 0, 0, 0, 0, rootRect.width(), rootRect.height())));
        }
    }
    if (!copied) {
        const xcb_rectangle_t all{0, 0, uint16_t(rootRect.width()), uint16_t(rootRect.height())};
        xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
    }

    // In strips that fit into one request.
    const qsizetype stride = filled.bytesPerLine();
    // The maximum request length is in 4-byte units, and 64 bytes are left for the request header.
    // Example: 65535 units give 262076 bytes, which for 1920-pixel rows of 7680 bytes makes 34
    // rows per strip; max(1, ...) keeps the loop moving when a single row is longer.
    const qsizetype maxRequestBytes = qsizetype(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int rowsPerStrip = std::max(1, int(maxRequestBytes / stride));
    for (int row = 0; row < filled.height(); row += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, filled.height() - row);
        // Each strip lands at the screen's place in the pixmap, offset by the rows already sent.
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(filled.width()), uint16_t(rows),
                      int16_t(area.x()), int16_t(area.y() + row), 0, depth, uint32_t(stride * rows),
                      filled.constScanLine(row));
    }
    xcb_free_gc(c, gc);

    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, rootPixmapAtom, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, setRootPixmapAtom, XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, &pixmap);
    // Zero width and height clear the whole root, so it repaints with the new pixmap.
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);

    // The previous background was kept alive by the client that made it; ending that
    // client frees it. Only when both properties named it, so it was ours to free.
    if (oldSetRoot && oldSetRoot == oldRoot && oldSetRoot != pixmap)
        xcb_kill_client(c, oldSetRoot);

    // Keep the pixmap after this connection closes.
    if (auto error
        = x11::own(xcb_request_check(c, xcb_set_close_down_mode_checked(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT))))
        return QStringLiteral("the X server refused to keep the background (X error %1)").arg(error->error_code);
    // Flushes the queue; the Connection closes on return, and with the retain mode set the pixmap
    // remains.
    xcb_flush(c);
    return std::nullopt;
}

} // namespace muralis
