/*
 * Lists the X server's visible windows, frontmost first, with each one's kind, root geometry and
 * full-screen or maximized state, and reads the current workspace's work area. It uses either a
 * connection opened by withOwnConnection or the shared connection from x11::connection().
 * windows() takes the stacking order from _NET_CLIENT_LIST_STACKING when a window manager
 * publishes it, and otherwise from the root's children. It sends every per-window request at once,
 * then reads the replies and filters out unmapped, hidden, other-workspace and (without a window
 * manager) override-redirect windows.
 */
#include "platform/X11WindowList.h"

#include "platform/X11Support.h"

#include <QGuiApplication>

namespace muralis {
namespace {

// A length in 32-bit units for the state and type property reads.
constexpr uint32_t kMaxPropertyLength = 4096;

using x11::kAllWorkspaces;
using x11::own;

// The atoms are interned again on each windows() call, through x11::atom.
struct Atoms {
    xcb_atom_t clientListStacking, currentDesktop, wmDesktop, wmState, stateFullscreen, stateHidden, stateMaximizedVert,
        stateMaximizedHorz, windowType, typeDesktop, typeDock, typeNotification, typeTooltip, typeOsd, typePopupMenu,
        typeDropdownMenu, typeCombo;
    explicit Atoms(xcb_connection_t* c)
        : clientListStacking(x11::atom(c, "_NET_CLIENT_LIST_STACKING"))
        , currentDesktop(x11::atom(c, "_NET_CURRENT_DESKTOP"))
        , wmDesktop(x11::atom(c, "_NET_WM_DESKTOP"))
        , wmState(x11::atom(c, "_NET_WM_STATE"))
        , stateFullscreen(x11::atom(c, "_NET_WM_STATE_FULLSCREEN"))
        , stateHidden(x11::atom(c, "_NET_WM_STATE_HIDDEN"))
        , stateMaximizedVert(x11::atom(c, "_NET_WM_STATE_MAXIMIZED_VERT"))
        , stateMaximizedHorz(x11::atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ"))
        , windowType(x11::atom(c, "_NET_WM_WINDOW_TYPE"))
        , typeDesktop(x11::atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP"))
        , typeDock(x11::atom(c, "_NET_WM_WINDOW_TYPE_DOCK"))
        , typeNotification(x11::atom(c, "_NET_WM_WINDOW_TYPE_NOTIFICATION"))
        , typeTooltip(x11::atom(c, "_NET_WM_WINDOW_TYPE_TOOLTIP"))
        , typeOsd(x11::atom(c, "_KDE_NET_WM_WINDOW_TYPE_ON_SCREEN_DISPLAY"))
        , typePopupMenu(x11::atom(c, "_NET_WM_WINDOW_TYPE_POPUP_MENU"))
        , typeDropdownMenu(x11::atom(c, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"))
        , typeCombo(x11::atom(c, "_NET_WM_WINDOW_TYPE_COMBO"))
    {}

    // For example, types [_NET_WM_WINDOW_TYPE_DIALOG, _NET_WM_WINDOW_TYPE_DOCK] give dock: the
    // dialog type is unknown here and is passed over. A window with no known type is normal.
    WindowList::Kind kindOf(const QList<quint32>& types) const
    {
        // The first type this program knows decides, as the window's own order of preference.
        for (const quint32 type : types) {
            if (type == typeDesktop)
                return WindowList::Kind::desktop;
            if (type == typeDock)
                return WindowList::Kind::dock;
            if (type == typeNotification || type == typeTooltip || type == typeOsd || type == typePopupMenu
                || type == typeDropdownMenu || type == typeCombo)
                return WindowList::Kind::systemUi;
        }
        return WindowList::Kind::normal;
    }
};

// Holds the pending requests for one window, so all of them can go out before any reply is read.
struct Candidate {
    xcb_window_t window;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t position;
    xcb_get_property_cookie_t desktop, state, type;
};

// The reply is always read, which consumes the cookie. A reply of another type or format, or none
// at all, gives an empty list with *present false.
QList<quint32> propertyValues(xcb_connection_t* c, xcb_get_property_cookie_t cookie, xcb_atom_t type, bool* present)
{
    auto reply = own(xcb_get_property_reply(c, cookie, nullptr));
    QList<quint32> values;
    *present = false;
    if (reply && reply->type == type && reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
        values = QList<quint32>(data, data + xcb_get_property_value_length(reply.get()) / 4);
        *present = true;
    }
    return values;
}

} // namespace

X11WindowList::X11WindowList() = default;

X11WindowList::~X11WindowList()
{
    if (m_own)
        xcb_disconnect(m_own);
}

// Null when DISPLAY is empty or no server answers. An errored connection still has to go through
// xcb_disconnect to be freed.
std::unique_ptr<X11WindowList> X11WindowList::withOwnConnection()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    auto list = std::make_unique<X11WindowList>();
    list->m_own = c;
    return list;
}

std::optional<QList<WindowList::Window>> X11WindowList::windows() const
{
    // Prefers the list's own connection; without one, it falls back to the shared one, which may
    // be null.
    xcb_connection_t* c = m_own ? m_own : x11::connection();
    if (!c || xcb_connection_has_error(c))
        return std::nullopt;
    const xcb_window_t root = x11::rootWindow(c);
    if (root == XCB_WINDOW_NONE)
        return std::nullopt;
    const Atoms atoms(c);

    // Bottom to top, as both the stacking list and the query tree give them.
    QList<xcb_window_t> stack;
    bool managed = false;
    // `managed` records whether a window manager publishes its stacking list. Without one,
    // override-redirect windows are dropped below.
    if (auto list = x11::cardinals(c, root, atoms.clientListStacking, XCB_ATOM_WINDOW)) {
        managed = true;
        for (const quint32 w : *list)
            stack.append(w);
    } else {
        auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree)
            return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        stack = QList<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
    }
    std::optional<quint32> workspace;
    if (auto current = x11::cardinals(c, root, atoms.currentDesktop, XCB_ATOM_CARDINAL); current && !current->isEmpty())
        workspace = current->constFirst();

    // Ask for everything at once, then read the answers: one round trip in all.
    QList<Candidate> candidates;
    candidates.reserve(stack.size());
    for (const xcb_window_t w : std::as_const(stack)) {
        // Six requests per window, all sent before the first reply is waited for.
        candidates.append({w, xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                           xcb_translate_coordinates(c, w, root, 0, 0),
                           xcb_get_property(c, 0, w, atoms.wmDesktop, XCB_ATOM_CARDINAL, 0, 1),
                           xcb_get_property(c, 0, w, atoms.wmState, XCB_ATOM_ATOM, 0, kMaxPropertyLength),
                           xcb_get_property(c, 0, w, atoms.windowType, XCB_ATOM_ATOM, 0, kMaxPropertyLength)});
    }

    QList<Window> result;
    for (const Candidate& cand : std::as_const(candidates)) {
        auto attributes = own(xcb_get_window_attributes_reply(c, cand.attributes, nullptr));
        auto geometry = own(xcb_get_geometry_reply(c, cand.geometry, nullptr));
        auto position = own(xcb_translate_coordinates_reply(c, cand.position, nullptr));
        bool hasDesktop = false, hasState = false, hasType = false;
        const QList<quint32> desktop = propertyValues(c, cand.desktop, XCB_ATOM_CARDINAL, &hasDesktop);
        const QList<quint32> state = propertyValues(c, cand.state, XCB_ATOM_ATOM, &hasState);
        const QList<quint32> type = propertyValues(c, cand.type, XCB_ATOM_ATOM, &hasType);

        // All six replies were read above even when the window is skipped, so no cookie is left
        // pending.
        if (!attributes || !geometry || !position)
            continue; // the window went away meanwhile
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        if (!managed && attributes->override_redirect)
            continue; // menus and tooltips of a desktop without a window manager
        if (state.contains(atoms.stateHidden))
            continue;
        // A window is kept when it has no workspace, is on all workspaces, or is on the current
        // one. With no current workspace known, none is filtered out.
        if (workspace && !desktop.isEmpty() && desktop.constFirst() != kAllWorkspaces
            && desktop.constFirst() != *workspace)
            continue;

        Window window;
        window.id = cand.window;
        window.geometry = QRect(position->dst_x, position->dst_y, geometry->width, geometry->height);
        window.kind = atoms.kindOf(type);
        window.fullScreen = state.contains(atoms.stateFullscreen);
        window.maximized = state.contains(atoms.stateMaximizedVert) && state.contains(atoms.stateMaximizedHorz);
        // Prepending reverses the bottom-to-top input. For example, [A, B, C] becomes [C, B, A].
        result.prepend(window); // frontmost first
    }
    return result;
}

QRect X11WindowList::workArea() const
{
    xcb_connection_t* c = m_own ? m_own : x11::connection();
    if (!c || xcb_connection_has_error(c))
        return {};
    const xcb_window_t root = x11::rootWindow(c);
    if (root == XCB_WINDOW_NONE)
        return {};
    // Four numbers (x, y, width, height) per workspace, the current one's counting.
    const auto area = x11::cardinals(c, root, x11::atom(c, "_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    // Fewer than four numbers gives an empty rectangle.
    if (!area || area->size() < 4)
        return {};
    qsizetype workspace = 0;
    // A current workspace past the list falls back to workspace 0. For example, current 1 with 8
    // numbers gives at = 4; current 3 with 8 numbers gives at = 0.
    if (auto current = x11::cardinals(c, root, x11::atom(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
        current && !current->isEmpty() && qsizetype(current->constFirst()) < area->size() / 4)
        workspace = qsizetype(current->constFirst());
    const qsizetype at = workspace * 4;
    return QRect(qint32(area->at(at)), qint32(area->at(at + 1)), qint32(area->at(at + 2)), qint32(area->at(at + 3)));
}

} // namespace muralis
