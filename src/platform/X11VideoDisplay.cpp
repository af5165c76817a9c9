#include "platform/X11VideoDisplay.h"

#include "platform/AppIdentity.h"
#include "platform/LogCategories.h"
#include "platform/X11FramePictures.h"
#include "platform/X11Support.h"

#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QDebug>
#include <QSocketNotifier>

#include <array>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace muralis {
namespace {

using x11::kAllWorkspaces;
using x11::own;

// ICCCM: WM_HINTS with the input and state fields set; the window takes no focus.
constexpr quint32 kInputHint = 1u << 0;
constexpr quint32 kStateHint = 1u << 1;
constexpr quint32 kNormalState = 1;
// ICCCM: WM_NORMAL_HINTS with the position and size the program asks for, fixed.
constexpr quint32 kUserPosition = 1u << 0;
constexpr quint32 kUserSize = 1u << 1;
constexpr quint32 kMinSize = 1u << 4;
constexpr quint32 kMaxSize = 1u << 5;

const std::array kAtomNames{"_NET_WM_WINDOW_TYPE",
                            "_NET_WM_WINDOW_TYPE_DESKTOP",
                            "_NET_WM_STATE",
                            "_NET_WM_STATE_BELOW",
                            "_NET_WM_STATE_STICKY",
                            "_NET_WM_STATE_SKIP_TASKBAR",
                            "_NET_WM_STATE_SKIP_PAGER",
                            "_NET_WM_DESKTOP",
                            "_NET_WM_NAME",
                            "_NET_WM_PID",
                            "UTF8_STRING",
                            "WM_CLIENT_LEADER"};
enum Atom {
    windowType,
    windowTypeDesktop,
    state,
    stateBelow,
    stateSticky,
    stateSkipTaskbar,
    stateSkipPager,
    desktop,
    wmName,
    pid,
    utf8String,
    clientLeader,
    atomCount
};
static_assert(kAtomNames.size() == atomCount);

const xcb_screen_t* screenOf(xcb_connection_t* c, int number)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i)
        if (i == number)
            return it.data;
    return nullptr;
}

// Whether the screen's own visual is 24-bit colour in 32-bit pixels, blue in the
// lowest byte: the layout of the frames.
bool takesXrgbPixels(xcb_connection_t* c, const xcb_screen_t* screen)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (screen->root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool thirtyTwoBits = false;
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
        if (f.data->depth == 24)
            thirtyTwoBits = f.data->bits_per_pixel == 32;
    if (!thirtyTwoBits)
        return false;
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d)) {
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual)
                return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000
                    && v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
        }
    }
    return false;
}

void setAtoms(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, const QList<xcb_atom_t>& values)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, XCB_ATOM_ATOM, 32, quint32(values.size()),
                        values.constData());
}

void setCardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                  const QList<quint32>& values)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 32, quint32(values.size()), values.constData());
}

void setText(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const QByteArray& text)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, quint32(text.size()), text.constData());
}

} // namespace

// The main connection: windows, their properties and their events.
struct X11VideoDisplay::Connection {
    xcb_connection_t* c = nullptr;
    const xcb_screen_t* screen = nullptr;
    std::array<xcb_atom_t, atomCount> atoms{};
    bool hasShape = false;
    bool hasRandr = false;
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
};

std::unique_ptr<X11VideoDisplay> X11VideoDisplay::open(QString* why, bool* answered)
{
    auto fail = [&](const QString& reason) {
        if (why)
            *why = reason;
        return nullptr;
    };
    if (answered)
        *answered = false;
    const QString name = qEnvironmentVariable("DISPLAY");
    if (name.isEmpty())
        return fail(QStringLiteral("DISPLAY is not set"));

    auto connection = std::make_unique<Connection>();
    int screenNumber = 0;
    connection->c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection->c))
        return fail(QStringLiteral("no X server answers at DISPLAY=") + name);
    if (answered)
        *answered = true;
    xcb_connection_t* c = connection->c;
    connection->screen = screenOf(c, screenNumber);
    if (!connection->screen)
        return fail(QStringLiteral("the X server at ") + name + QStringLiteral(" has no screen ")
                    + QString::number(screenNumber));
    if (!takesXrgbPixels(c, connection->screen))
        return fail(QStringLiteral("the X server at ") + name
                    + QStringLiteral(" has no 24-bit colour screen in 32-bit pixels, the video's frames"));
    const auto shm = own(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    if (!shm)
        return fail(QStringLiteral("the X server at ") + name
                    + QStringLiteral(" takes no frames from shared memory (no MIT-SHM extension)"));
    std::array<xcb_intern_atom_cookie_t, atomCount> cookies{};
    for (size_t i = 0; i < kAtomNames.size(); ++i)
        cookies[i] = xcb_intern_atom(c, 0, quint16(std::strlen(kAtomNames[i])), kAtomNames[i]);
    for (size_t i = 0; i < kAtomNames.size(); ++i) {
        const auto reply = own(xcb_intern_atom_reply(c, cookies[i], nullptr));
        connection->atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    connection->hasShape = shape && shape->present;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    connection->hasRandr = randr && randr->present;

    // The frames' own connection.
    auto frames = std::make_shared<X11FrameLink>();
    frames->connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(frames->connection))
        return fail(QStringLiteral("a second connection to the X server at ") + name + QStringLiteral(" failed"));
    frames->depth = connection->screen->root_depth;
    frames->passesFiles = shm->major_version > 1 || (shm->major_version == 1 && shm->minor_version >= 2);
    frames->gc = xcb_generate_id(frames->connection);
    const quint32 noExposures = 0;
    xcb_create_gc(frames->connection, frames->gc, connection->screen->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    xcb_flush(frames->connection);

    std::unique_ptr<X11VideoDisplay> display(new X11VideoDisplay);
    display->m_name = name;
    display->m_connection = std::move(connection);
    display->m_frames = std::move(frames);
    display->m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, display.get());
    connect(display->m_notifier, &QSocketNotifier::activated, display.get(), &X11VideoDisplay::readEvents);
    return display;
}

X11VideoDisplay::~X11VideoDisplay()
{
    for (X11DesktopWindow* window : std::as_const(m_windows))
        window->m_display = nullptr;
    delete m_notifier;
}

QList<QRect> X11VideoDisplay::monitors() const
{
    xcb_connection_t* c = m_connection->c;
    const xcb_screen_t* screen = m_connection->screen;
    QList<QRect> found;
    if (m_connection->hasRandr) {
        const auto reply = own(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr));
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
                 xcb_randr_monitor_info_next(&it))
                found.append(QRect(it.data->x, it.data->y, it.data->width, it.data->height));
        }
    }
    if (found.isEmpty())
        found.append(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    // Waiting for the answer may have read events off the socket: they are handled next.
    QMetaObject::invokeMethod(const_cast<X11VideoDisplay*>(this), &X11VideoDisplay::readEvents, Qt::QueuedConnection);
    return found;
}

QRect X11VideoDisplay::monitorAt(const QRect& screen, const QList<QRect>& monitors)
{
    for (const QRect& monitor : monitors)
        if (monitor.topLeft() == screen.topLeft())
            return monitor;
    return monitors.size() == 1 ? monitors.constFirst() : QRect();
}

std::unique_ptr<X11DesktopWindow> X11VideoDisplay::createDesktopWindow(const QRect& geometry)
{
    if (geometry.isEmpty() || geometry.width() > 0x7fff || geometry.height() > 0x7fff)
        return nullptr;
    xcb_connection_t* c = m_connection->c;
    const xcb_screen_t* screen = m_connection->screen;
    const auto& atoms = m_connection->atoms;
    const xcb_window_t id = xcb_generate_id(c);
    const std::array<quint32, 2> values{screen->black_pixel, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, qint16(geometry.x()), qint16(geometry.y()),
                      quint16(geometry.width()), quint16(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values.data());

    setAtoms(c, id, atoms[windowType], {atoms[windowTypeDesktop]});
    setAtoms(c, id, atoms[state],
             {atoms[stateBelow], atoms[stateSticky], atoms[stateSkipTaskbar], atoms[stateSkipPager]});
    setCardinals(c, id, atoms[desktop], XCB_ATOM_CARDINAL, {kAllWorkspaces});
    setCardinals(c, id, atoms[pid], XCB_ATOM_CARDINAL, {quint32(getpid())});
    setCardinals(c, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                 {kInputHint | kStateHint, 0, kNormalState, 0, 0, 0, 0, 0, 0});
    const auto w = quint32(geometry.width()), h = quint32(geometry.height());
    QList<quint32> sizeHints(18, 0);
    sizeHints[0] = kUserPosition | kUserSize | kMinSize | kMaxSize;
    sizeHints[1] = quint32(geometry.x());
    sizeHints[2] = quint32(geometry.y());
    sizeHints[3] = sizeHints[5] = sizeHints[7] = w;
    sizeHints[4] = sizeHints[6] = sizeHints[8] = h;
    setCardinals(c, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, sizeHints);
    const QByteArray title = QByteArrayLiteral("Muralis wallpaper");
    setText(c, id, atoms[wmName], atoms[utf8String], title);
    setText(c, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
    const QByteArray instance = AppIdentity::programName().toUtf8();
    setText(c, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, instance + '\0' + AppIdentity::id().toUtf8() + '\0');
    setCardinals(c, id, atoms[clientLeader], XCB_ATOM_WINDOW, {id});
    // Every click goes through to whatever lies below.
    if (m_connection->hasShape)
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, 0, nullptr);
    xcb_map_window(c, id);
    const quint32 below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    xcb_flush(c);

    std::unique_ptr<X11DesktopWindow> window(new X11DesktopWindow(*this, id, geometry));
    m_windows.insert(id, window.get());
    return window;
}

void X11VideoDisplay::readEvents()
{
    xcb_connection_t* c = m_connection->c;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        const quint8 type = event->response_type & 0x7f;
        if (type == XCB_EXPOSE) {
            const auto* expose = reinterpret_cast<xcb_expose_event_t*>(event);
            // The last of a series: the whole picture goes in once.
            if (expose->count == 0) {
                X11DesktopWindow* window = m_windows.value(expose->window);
                if (window && window->m_exposed)
                    window->m_exposed();
            }
        } else if (type == 0) {
            const auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
            qCWarning(lcX11).noquote() << QStringLiteral("the X server refused a request (error %1, request %2)")
                                              .arg(error->error_code)
                                              .arg(error->major_code);
        }
        free(event);
    }
    if (xcb_connection_has_error(c) && !m_reportedError) {
        m_reportedError = true;
        qCWarning(lcX11).noquote() << QStringLiteral("the connection to the X server at ") + m_name
                + QStringLiteral(" broke");
        m_notifier->setEnabled(false);
    }
}

void X11VideoDisplay::forget(quint32 window)
{
    m_windows.remove(window);
    xcb_connection_t* c = m_connection->c;
    xcb_destroy_window(c, window);
    xcb_flush(c);
}

X11DesktopWindow::X11DesktopWindow(X11VideoDisplay& display, quint32 id, const QRect& geometry)
    : m_display(&display)
    , m_id(id)
    , m_geometry(geometry)
{}

X11DesktopWindow::~X11DesktopWindow()
{
    if (m_display)
        m_display->forget(m_id);
}

std::shared_ptr<FramePictures> X11DesktopWindow::createPictures(int count)
{
    return m_display ? makeX11FramePictures(m_display->m_frames, pixelSize(), count) : nullptr;
}

bool X11DesktopWindow::canShow(const FramePictures& pictures) const
{
    return m_display && areX11FramePictures(pictures, m_display->m_frames.get(), pixelSize());
}

} // namespace muralis
