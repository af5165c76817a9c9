/*
 * Small helpers over xcb: Qt's own connection and its first root window, atoms interned once and
 * then served from a cache, and 32-bit properties read into lists. Replies are wrapped by own() so
 * they are freed on every path.
 */
#include "platform/X11Support.h"

#include <QGuiApplication>
#include <QHash>
#include <QtGui/qguiapplication_platform.h>

namespace muralis::x11 {

xcb_connection_t* connection()
{
    // Checked first, because on other platforms the X11 native interface is not there.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem > 0 ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // An unlocked static cache; a failed lookup is not stored, so it is asked again next time.
    static QHash<QByteArray, xcb_atom_t> cache;
    const QByteArray key(name);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const auto reply
        = own(xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(key.size()), name), nullptr));
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    if (result != XCB_ATOM_NONE)
        cache.insert(key, result);
    return result;
}

std::optional<QList<quint32>> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                        xcb_atom_t type)
{
    // Reads at most 4096 items of 4 bytes; a longer value comes back cut to that.
    const auto reply = own(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 4096), nullptr));
    // An unset property answers with type none, which lands here.
    if (!reply || reply->type != type || reply->format != 32)
        return std::nullopt;
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return QList<quint32>(data, data + count);
}

} // namespace muralis::x11
