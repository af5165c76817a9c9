/*
 * Opens a private XCB connection to the X server named by DISPLAY, checks that the server can take
 * 32-bit XRGB frames through MIT-SHM, and makes desktop-type windows on it. A second connection,
 * held in the shared X11FrameLink, carries the frames to those windows. Each X11DesktopWindow is
 * registered in m_windows. The display uses that registry to leave its own windows out when it
 * reads the stacking order, to route Expose events, and to pick which ConfigureNotify events
 * matter. Root events read by readEvents call schedulePlacing, which folds them into one queued
 * placeAll; placeAll rereads the stack and keeps each window directly above another program's
 * desktop window, or at the bottom when there is none. The display's destructor detaches any
 * windows still alive, so their destructors no longer reach it.
 */
#include "platform/X11VideoDisplay.h"

#include "base/LogCategories.h"
#include "platform/AppIdentity.h"
#include "platform/X11FramePictures.h"
#include "platform/X11Support.h"

#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QDebug>
#include <QSet>
#include <QSocketNotifier>

#include <algorithm>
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
// With kInputHint set and the input field left 0, the window asks never to take keyboard focus.
constexpr quint32 kStateHint = 1u << 1;
constexpr quint32 kNormalState = 1;
// ICCCM: WM_NORMAL_HINTS with the position and size the program asks for, fixed.
constexpr quint32 kUserPosition = 1u << 0;
constexpr quint32 kUserSize = 1u << 1;
// Setting both min and max size to the requested size fixes the window's size.
constexpr quint32 kMinSize = 1u << 4;
constexpr quint32 kMaxSize = 1u << 5;

// The order must match enum Atom entry for entry, because the enum values index this array; the
// static_assert checks only the count.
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
                            "WM_CLIENT_LEADER",
                            "_NET_CLIENT_LIST"};
// Indexes into kAtomNames and into Connection::atoms, which holds the interned atoms in the same
// order.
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
    clientList,
    atomCount
};
static_assert(kAtomNames.size() == atomCount);

// Walks the setup's root screens and returns the one at position `number`, or null when the server
// lists fewer screens.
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
    // LSB-first image byte order puts a pixel's lowest byte first in memory, which is blue under
    // the masks checked below.
    if (screen->root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool thirtyTwoBits = false;
    // If several pixmap formats have depth 24, the last one listed decides.
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
        if (f.data->depth == 24)
            thirtyTwoBits = f.data->bits_per_pixel == 32;
    if (!thirtyTwoBits)
        return false;
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d)) {
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
            // Only the root visual counts. Its masks must put red, green and blue in bytes 2, 1
            // and 0 of the 32-bit pixel.
            if (v.data->visual_id == screen->root_visual)
                return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000
                    && v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
        }
    }
    return false;
}

// With format 32, the length is a count of elements, not bytes.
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

// With format 8, the length is in bytes. No terminating NUL is added unless the text already holds
// one, as WM_CLASS does.
void setText(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const QByteArray& text)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, quint32(text.size()), text.constData());
}

} // namespace

// The main connection: windows, their properties and their events.
struct X11VideoDisplay::Connection {
    // Owned: ~Connection disconnects it, including a connection that came back in an error state.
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

// `answered` is false until a server has accepted the connection. From then on, a failure means
// the server is unsuitable rather than absent. Each early return destroys `connection`, which
// closes the socket.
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
    // With a null name, xcb_connect reads DISPLAY itself and writes the preferred screen number
    // into screenNumber.
    connection->c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns a connection object even on failure, so success is checked with
    // xcb_connection_has_error.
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
    // All intern requests go out before any reply is read, so the atoms cost one round trip. A
    // failed reply leaves XCB_ATOM_NONE in the slot.
    std::array<xcb_intern_atom_cookie_t, atomCount> cookies{};
    for (size_t i = 0; i < kAtomNames.size(); ++i)
        cookies[i] = xcb_intern_atom(c, 0, quint16(std::strlen(kAtomNames[i])), kAtomNames[i]);
    for (size_t i = 0; i < kAtomNames.size(); ++i) {
        const auto reply = own(xcb_intern_atom_reply(c, cookies[i], nullptr));
        connection->atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    // These read the extension data cached by XCB. A missing SHAPE or RandR only switches off
    // click-through or monitor listing; it does not stop the display from opening.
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
    // Whether MIT-SHM is version 1.2 or later. For example, 1.1 gives false and 2.0 gives true.
    frames->passesFiles = shm->major_version > 1 || (shm->major_version == 1 && shm->minor_version >= 2);
    frames->gc = xcb_generate_id(frames->connection);
    const quint32 noExposures = 0;
    // With graphics exposures off, copies drawn through this GC generate no exposure events on the
    // frames connection.
    xcb_create_gc(frames->connection, frames->gc, connection->screen->root, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    xcb_flush(frames->connection);

    // The top-level windows' changes: another program's desktop window that comes, goes
    // or is restacked moves the video's windows with it.
    const quint32 rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // SubstructureNotify on the root delivers configure, map, unmap, destroy and reparent notices
    // for every top-level window; readEvents turns them into placing passes.
    xcb_change_window_attributes(c, connection->screen->root, XCB_CW_EVENT_MASK, &rootEvents);

    std::unique_ptr<X11VideoDisplay> display(new X11VideoDisplay);
    display->m_name = name;
    display->m_connection = std::move(connection);
    display->m_frames = std::move(frames);
    // The notifier watches the main connection's socket and is parented to the display.
    display->m_notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, display.get());
    connect(display->m_notifier, &QSocketNotifier::activated, display.get(), &X11VideoDisplay::readEvents);
    return display;
}

// Windows that outlive the display get a null m_display, which turns their destructor,
// createPictures and canShow into no-ops. The notifier goes before m_connection closes its socket.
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
        // get_active is 1, so only active monitors are listed, in the server's order, in root
        // coordinates.
        const auto reply = own(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr));
        if (reply) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
                 xcb_randr_monitor_info_next(&it))
                found.append(QRect(it.data->x, it.data->y, it.data->width, it.data->height));
        }
    }
    // With no RandR, or no monitors listed, a 3840x1080 root gives the single rectangle (0, 0,
    // 3840, 1080).
    if (found.isEmpty())
        found.append(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
    // Waiting for the answer may have read events off the socket: they are handled next.
    QMetaObject::invokeMethod(const_cast<X11VideoDisplay*>(this), &X11VideoDisplay::readEvents, Qt::QueuedConnection);
    return found;
}

// For example, a screen at (1920, 0) matches the monitor (1920, 0, 2560, 1440) whatever their
// sizes. With no match, the only monitor is used if there is exactly one; otherwise an empty QRect
// comes back.
QRect X11VideoDisplay::monitorAt(const QRect& screen, const QList<QRect>& monitors)
{
    for (const QRect& monitor : monitors)
        if (monitor.topLeft() == screen.topLeft())
            return monitor;
    return monitors.size() == 1 ? monitors.constFirst() : QRect();
}

std::unique_ptr<X11DesktopWindow> X11VideoDisplay::createDesktopWindow(const QRect& geometry)
{
    // Rejects empty geometry and sides over 32767 pixels. The position is narrowed to 16 bits for
    // the request.
    if (geometry.isEmpty() || geometry.width() > 0x7fff || geometry.height() > 0x7fff)
        return nullptr;
    xcb_connection_t* c = m_connection->c;
    const xcb_screen_t* screen = m_connection->screen;
    const auto& atoms = m_connection->atoms;
    // Over another program's desktop window, the window manager would stack this one
    // with it, below it or framed above the desktop's icons and clicks: it stays out
    // of the window manager's hands and is stacked by the program.
    const bool overDesktop = desktopUnder(readStack(), geometry).has_value();
    const xcb_window_t id = xcb_generate_id(c);
    // The values must follow the mask's bit order: back pixel, then override-redirect, then event
    // mask. Override-redirect is 1 only when a foreign desktop lies under the geometry.
    const std::array<quint32, 3> values{screen->black_pixel, overDesktop ? 1u : 0u, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, qint16(geometry.x()), qint16(geometry.y()),
                      quint16(geometry.width()), quint16(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                      values.data());

    // EWMH hints: the desktop window type, plus the state list keeping it below, on every
    // workspace, and out of the taskbar and pager.
    setAtoms(c, id, atoms[windowType], {atoms[windowTypeDesktop]});
    setAtoms(c, id, atoms[state],
             {atoms[stateBelow], atoms[stateSticky], atoms[stateSkipTaskbar], atoms[stateSkipPager]});
    setCardinals(c, id, atoms[desktop], XCB_ATOM_CARDINAL, {kAllWorkspaces});
    setCardinals(c, id, atoms[pid], XCB_ATOM_CARDINAL, {quint32(getpid())});
    // Nine 32-bit fields: flags, input (0, so no focus), initial state (NormalState), then icon
    // and group fields left at zero.
    setCardinals(c, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                 {kInputHint | kStateHint, 0, kNormalState, 0, 0, 0, 0, 0, 0});
    const auto w = quint32(geometry.width()), h = quint32(geometry.height());
    // WM_SIZE_HINTS has 18 fields. For 1920x1080 at (0, 0), the flags are 0x33, fields 1 and 2 are
    // 0, fields 3, 5 and 7 are 1920, and fields 4, 6 and 8 are 1080. Minimum equals maximum, so
    // the size is fixed.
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
    // WM_CLASS holds the instance name and then the class, each ending in a NUL.
    setText(c, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, instance + '\0' + AppIdentity::id().toUtf8() + '\0');
    // The window names itself as its client leader.
    setCardinals(c, id, atoms[clientLeader], XCB_ATOM_WINDOW, {id});
    // Every click goes through to whatever lies below.
    if (m_connection->hasShape)
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, 0, nullptr);
    xcb_map_window(c, id);
    const quint32 below = XCB_STACK_MODE_BELOW;
    // Restacking to the bottom right after mapping puts a window the window manager handles below
    // the others even before any placing pass.
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    xcb_flush(c);

    std::unique_ptr<X11DesktopWindow> window(new X11DesktopWindow(*this, id, geometry));
    // The window is registered before the stack is read again, so readStack treats it as one of
    // the program's own.
    m_windows.insert(id, window.get());
    if (overDesktop) {
        window->m_placing = X11DesktopWindow::Placing::unmanaged;
        const Stack before = readStack();
        place(*window, before, desktopUnder(before, geometry));
        // A window under another program's desktop would play unseen: none is made.
        const Stack placed = readStack();
        if (const std::optional<ForeignDesktop> desktop = desktopUnder(placed, geometry);
            desktop && placed.order.indexOf(id) < placed.order.indexOf(desktop->topLevel)) {
            qCWarning(lcX11).noquote() << QStringLiteral("the video's window cannot be put above the desktop's "
                                                         "own window 0x%1")
                                              .arg(desktop->topLevel, 0, 16);
            // Returning null destroys `window`. Its destructor calls forget, which unregisters the
            // window and destroys the X window.
            return nullptr;
        }
        qCInfo(lcX11).noquote() << QStringLiteral("the video's window 0x%1 sits above the desktop's own window 0x%2")
                                       .arg(id, 0, 16)
                                       .arg(desktopUnder(placed, geometry).value_or(ForeignDesktop{}).topLevel, 0, 16);
    }
    return window;
}

X11VideoDisplay::Stack X11VideoDisplay::readStack()
{
    xcb_connection_t* c = m_connection->c;
    const xcb_window_t root = m_connection->screen->root;
    const auto& atoms = m_connection->atoms;
    Stack stack;
    // The children come bottom to top. A failed query gives an empty stack, with no desktops.
    const auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return stack;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    stack.order = QList<quint32>(children, children + xcb_query_tree_children_length(tree.get()));

    // The window manager's clients (inside its frames) and the top-level windows
    // themselves (a desktop without a window manager), asked about all at once.
    QList<quint32> candidates = stack.order;
    // The length 4096 counts 32-bit units. Only client ids not already among the top-level windows
    // are added, so no window is asked about twice.
    const auto clients = own(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atoms[clientList], XCB_ATOM_WINDOW, 0, 4096), nullptr));
    if (clients && clients->type == XCB_ATOM_WINDOW && clients->format == 32) {
        const auto* ids = static_cast<const quint32*>(xcb_get_property_value(clients.get()));
        const QSet<quint32> topLevels(stack.order.cbegin(), stack.order.cend());
        for (int i = 0; i < xcb_get_property_value_length(clients.get()) / 4; ++i)
            if (!topLevels.contains(ids[i]))
                candidates.append(ids[i]);
    }
    struct Asked {
        quint32 window;
        xcb_get_property_cookie_t type;
    };
    QList<Asked> asked;
    asked.reserve(candidates.size());
    // The program's own windows are skipped. Every type request goes out before any reply is read.
    for (const quint32 window : std::as_const(candidates))
        if (!m_windows.contains(window))
            asked.append({window, xcb_get_property(c, 0, window, atoms[windowType], XCB_ATOM_ATOM, 0, 32)});
    QList<quint32> desktops;
    for (const Asked& a : std::as_const(asked)) {
        const auto type = own(xcb_get_property_reply(c, a.type, nullptr));
        if (!type || type->type != XCB_ATOM_ATOM || type->format != 32)
            continue;
        const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(type.get()));
        const int count = xcb_get_property_value_length(type.get()) / 4;
        // A window counts as a foreign desktop if the desktop type appears anywhere in its type
        // list.
        if (std::find(types, types + count, atoms[windowTypeDesktop]) != types + count)
            desktops.append(a.window);
    }

    for (const quint32 window : std::as_const(desktops)) {
        const auto attributes = own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        const auto geometry = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        const auto position
            = own(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
        // A desktop window that has vanished or is not viewable is ignored.
        if (!attributes || !geometry || !position || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // The top-level window that carries it: itself, or the window manager's frame.
        quint32 topLevel = window;
        // Climbs at most 8 parents toward a child of the root. Deeper nesting, or a failed query,
        // leaves topLevel outside the order, and that desktop is skipped.
        for (int depth = 0; depth < 8 && !stack.order.contains(topLevel); ++depth) {
            const auto up = own(xcb_query_tree_reply(c, xcb_query_tree(c, topLevel), nullptr));
            if (!up)
                break;
            topLevel = up->parent;
        }
        if (!stack.order.contains(topLevel) || m_windows.contains(topLevel))
            continue;
        // The area is the window's own size at its origin translated to root coordinates, not its
        // frame's.
        stack.desktops.append({topLevel, QRect(position->dst_x, position->dst_y, geometry->width, geometry->height)});
    }
    // Waiting for the answers may have read events off the socket: they are handled next.
    QMetaObject::invokeMethod(this, &X11VideoDisplay::readEvents, Qt::QueuedConnection);
    return stack;
}

std::optional<X11VideoDisplay::ForeignDesktop> X11VideoDisplay::desktopUnder(const Stack& stack, const QRect& geometry)
{
    // Picks the highest-stacked desktop that overlaps `geometry`. For example, with overlapping
    // desktops at order indices 1 and 4, the one at 4 wins. Desktops that do not overlap are
    // ignored.
    std::optional<ForeignDesktop> top;
    for (const ForeignDesktop& desktop : stack.desktops) {
        if (!desktop.area.intersects(geometry))
            continue;
        if (!top || stack.order.indexOf(desktop.topLevel) > stack.order.indexOf(top->topLevel))
            top = desktop;
    }
    return top;
}

bool X11VideoDisplay::place(X11DesktopWindow& window, const Stack& stack, const std::optional<ForeignDesktop>& desktop)
{
    // For example, with order [A, D, V1, V] and the desktop D: floor is 1 and at is 3. V1 between
    // them is one of the program's own windows, so nothing is done. A window missing from the
    // order gets at == -1 and is always restacked.
    const qsizetype at = stack.order.indexOf(window.m_id);
    const qsizetype floor = desktop ? stack.order.indexOf(desktop->topLevel) : -1;
    bool there = at > floor;
    for (qsizetype i = floor + 1; there && i < at; ++i)
        there = m_windows.contains(stack.order.at(i));
    if (there)
        return true;
    xcb_connection_t* c = m_connection->c;
    if (desktop) {
        // Sibling, then stack mode, in the mask's bit order. xcb_request_check flushes and waits,
        // so an error from a vanished sibling is returned here and freed instead of reaching
        // readEvents.
        const std::array<quint32, 2> above{desktop->topLevel, XCB_STACK_MODE_ABOVE};
        // The desktop window may have gone meanwhile: its going places the window again.
        free(xcb_request_check(c,
                               xcb_configure_window_checked(c, window.m_id,
                                                            XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                                                            above.data())));
    } else {
        // Without a foreign desktop, the window goes to the bottom of the stack.
        const quint32 below = XCB_STACK_MODE_BELOW;
        xcb_configure_window(c, window.m_id, XCB_CONFIG_WINDOW_STACK_MODE, &below);
        xcb_flush(c);
    }
    // False means a restack was requested. Its ConfigureNotify triggers another pass that confirms
    // the position.
    return false;
}

void X11VideoDisplay::schedulePlacing()
{
    // std::exchange sets the flag and returns the old value. A second call before placeAll runs
    // therefore queues nothing more.
    if (m_windows.isEmpty() || std::exchange(m_placingPending, true))
        return;
    QMetaObject::invokeMethod(this, &X11VideoDisplay::placeAll, Qt::QueuedConnection);
}

void X11VideoDisplay::placeAll()
{
    // The flag is cleared first, so events read during this pass can queue a further pass.
    m_placingPending = false;
    if (m_windows.isEmpty() || xcb_connection_has_error(m_connection->c))
        return;
    xcb_connection_t* c = m_connection->c;
    const xcb_window_t root = m_connection->screen->root;
    const Stack stack = readStack();
    // Refreshed on every pass so that readEvents filters ConfigureNotify against the desktops as
    // last seen.
    m_desktopTopLevels.clear();
    for (const ForeignDesktop& desktop : stack.desktops)
        m_desktopTopLevels.append(desktop.topLevel);

    for (X11DesktopWindow* window : std::as_const(m_windows)) {
        const std::optional<ForeignDesktop> desktop = desktopUnder(stack, window->m_geometry);
        switch (window->m_placing) {
        case X11DesktopWindow::Placing::managed:
            if (!desktop)
                break;
            // Another program's desktop came after the window: the window manager lets
            // it go (ICCCM's withdrawal), and it comes back unmanaged above the desktop.
            qCInfo(lcX11).noquote() << QStringLiteral("the desktop's own window 0x%1 came: the video's window 0x%2 "
                                                      "moves above it")
                                           .arg(desktop->topLevel, 0, 16)
                                           .arg(window->m_id, 0, 16);
            // The window leaves the managed state here and stays in withdrawing until the window
            // manager has released it.
            window->m_placing = X11DesktopWindow::Placing::withdrawing;
            xcb_unmap_window(c, window->m_id);
            {
                xcb_unmap_notify_event_t unmap{};
                unmap.response_type = XCB_UNMAP_NOTIFY;
                // ICCCM withdrawal: after unmapping, a synthetic UnmapNotify is sent to the root
                // with the redirect and notify masks.
                unmap.event = root;
                unmap.window = window->m_id;
                // Events go out as 32 bytes.
                std::array<char, 32> event{};
                std::memcpy(event.data(), &unmap, sizeof unmap);
                xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               event.data());
            }
            xcb_flush(c);
            break;
        case X11DesktopWindow::Placing::withdrawing:
            // Once the window manager handed the window back to the root window.
            if (stack.order.contains(window->m_id)) {
                const auto attributes
                    = own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window->m_id), nullptr));
                // While the window is still mapped, or its attributes cannot be read, it waits for
                // a later pass.
                if (!attributes || attributes->map_state != XCB_MAP_STATE_UNMAPPED)
                    break;
                const quint32 unmanaged = 1;
                // Override-redirect is set before mapping, so the window manager does not take the
                // window again.
                xcb_change_window_attributes(c, window->m_id, XCB_CW_OVERRIDE_REDIRECT, &unmanaged);
                const std::array<quint32, 2> place{quint32(window->m_geometry.x()), quint32(window->m_geometry.y())};
                // Moves the window back to its own geometry, which the window manager's frame may
                // have offset.
                xcb_configure_window(c, window->m_id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place.data());
                xcb_map_window(c, window->m_id);
                xcb_flush(c);
                window->m_placing = X11DesktopWindow::Placing::unmanaged;
                // Its mapping places it in the next pass.
            }
            break;
        case X11DesktopWindow::Placing::unmanaged:
            // The return value is not needed: a restack raises its own events and another pass.
            place(*window, stack, desktop);
            break;
        }
    }
}

void X11VideoDisplay::readEvents()
{
    xcb_connection_t* c = m_connection->c;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        // The high bit marks events sent with SendEvent. Masking it off lets synthetic events
        // count the same as real ones.
        const quint8 type = event->response_type & 0x7f;
        if (type == XCB_CONFIGURE_NOTIFY) {
            // A desktop window or one of the video's restacked, or a window put directly
            // above a desktop window (below the video's).
            const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (m_desktopTopLevels.contains(configure->window) || m_windows.contains(configure->window)
                || m_desktopTopLevels.contains(configure->above_sibling))
                schedulePlacing();
        } else if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY
                   || type == XCB_REPARENT_NOTIFY) {
            // Any of these may change the stack or the set of desktops, so a full pass is
            // scheduled without filtering.
            schedulePlacing();
        } else if (type == XCB_EXPOSE) {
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
        // Each event is freed after handling, whatever its type.
        free(event);
    }
    // Reported once. The notifier is disabled so that the dead socket stops waking the loop.
    if (xcb_connection_has_error(c) && !m_reportedError) {
        m_reportedError = true;
        qCWarning(lcX11).noquote() << QStringLiteral("the connection to the X server at ") + m_name
                + QStringLiteral(" broke");
        m_notifier->setEnabled(false);
    }
}

// Called from a window's destructor. The window is unregistered before its X window is destroyed.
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
    // Skipped after the display has been destroyed, which cleared m_display.
    if (m_display)
        m_display->forget(m_id);
}

std::shared_ptr<FramePictures> X11DesktopWindow::createPictures(int count)
{
    // Pictures come sized to the window and share the display's frame connection. The result is
    // null once the display is gone.
    return m_display ? makeX11FramePictures(m_display->m_frames, pixelSize(), count) : nullptr;
}

bool X11DesktopWindow::canShow(const FramePictures& pictures) const
{
    // False once the display is gone, or when the pictures do not belong to this display's frame
    // link at this window's size.
    return m_display && areX11FramePictures(pictures, m_display->m_frames.get(), pixelSize());
}

} // namespace muralis
