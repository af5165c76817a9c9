#include "platform/DesktopWindowActivation.h"

#include "base/LogCategories.h"
#include "platform/SwayDesktopBackground.h"
#include "platform/SwayIpc.h"
#include "platform/X11Support.h"
#include "platform/XdgActivationToken.h"

#include <QDebug>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QWindow>

#include <array>
#include <cstring>

#include <unistd.h>

namespace muralis {
namespace {

// EWMH's source indication of a request made for the user (as a pager or taskbar makes it).
constexpr quint32 kSourcePager = 2;
constexpr quint32 kAllDesktops = 0xFFFFFFFF;

void sendToRoot(xcb_connection_t* c, xcb_window_t window, const char* message, std::array<quint32, 5> data)
{
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = x11::atom(c, message);
    for (size_t i = 0; i < data.size(); ++i)
        event.data.data32[i] = data[i];
    xcb_send_event(c, 0, x11::rootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

// Tells the launcher that started `startupId` that its start is done, as the
// start-up notification rules say: "remove: ID=<id>", in pieces of 20 bytes, the
// first as _NET_STARTUP_INFO_BEGIN, the rest as _NET_STARTUP_INFO, ending with a nul.
void endStartupFeedback(xcb_connection_t* c, xcb_window_t window, const QString& startupId)
{
    QByteArray id = startupId.toUtf8();
    id.replace('\\', "\\\\").replace('"', "\\\"");
    const QByteArray message = "remove: ID=\"" + id + "\"" + '\0';
    constexpr qsizetype kPiece = 20;
    for (qsizetype at = 0; at < message.size(); at += kPiece) {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = x11::atom(c, at == 0 ? "_NET_STARTUP_INFO_BEGIN" : "_NET_STARTUP_INFO");
        const QByteArray piece = message.mid(at, kPiece);
        std::memcpy(event.data.data8, piece.constData(), size_t(piece.size()));
        xcb_send_event(c, 0, x11::rootWindow(c), XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
}

// The view sway shows `title` of this process in, below `node`: its container id.
std::optional<qint64> findView(const QJsonObject& node, qint64 pid, const QString& title)
{
    if (node.value(QStringLiteral("pid")).toInteger() == pid && node.value(QStringLiteral("name")).toString() == title)
        return node.value(QStringLiteral("id")).toInteger();
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
            if (const auto found = findView(child.toObject(), pid, title))
                return found;
    return std::nullopt;
}

} // namespace

void DesktopWindowActivation::bringToUser(QWindow* window, const LaunchToken& token)
{
    if (!window)
        return;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        bringOnX11(window, LaunchToken::checked(token.startupId));
        return;
    }
    if (platform.startsWith(QLatin1String("wayland"))) {
        if (!m_swaySocket.isEmpty())
            bringOnSway(window);
        activateOnWayland(window, LaunchToken::checked(token.waylandToken()));
        return;
    }
    window->requestActivate();
}

void DesktopWindowActivation::bringOnX11(QWindow* window, const QString& startupId)
{
    xcb_connection_t* c = x11::connection();
    if (!c)
        return;
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_window_t root = x11::rootWindow(c);
    // Onto the desktop the user looks at, unless it shows on every one.
    const auto current = x11::cardinals(c, root, x11::atom(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    const auto on = x11::cardinals(c, id, x11::atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    if (current && !current->isEmpty() && on && !on->isEmpty() && on->first() != kAllDesktops
        && on->first() != current->first()) {
        qCInfo(lcPlatform).noquote() << "Moving the window from desktop" << on->first() << "to desktop"
                                     << current->first();
        sendToRoot(c, id, "_NET_WM_DESKTOP", {current->first(), kSourcePager, 0, 0, 0});
    }
    // The time of the user's launch, when the launcher said it: a window manager that
    // weighs focus requests by time (mutter, KWin) lets it through.
    const quint32 time = LaunchToken::startupTime(startupId).value_or(XCB_CURRENT_TIME);
    if (!startupId.isEmpty()) {
        const QByteArray value = startupId.toUtf8();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, x11::atom(c, "_NET_STARTUP_ID"), x11::atom(c, "UTF8_STRING"),
                            8, quint32(value.size()), value.constData());
        qCInfo(lcPlatform).noquote() << "Activating the window with the launcher's start-up id";
    }
    sendToRoot(c, id, "_NET_ACTIVE_WINDOW", {kSourcePager, time, 0, 0, 0});
    if (!startupId.isEmpty())
        endStartupFeedback(c, id, startupId);
    xcb_flush(c);
}

bool DesktopWindowActivation::bringOnSway(QWindow* window)
{
    const auto tree = SwayIpc::exchange(m_swaySocket, SwayIpc::getTree, {});
    const auto workspaces = SwayIpc::exchange(m_swaySocket, SwayIpc::getWorkspaces, {});
    if (tree.index() != 0 || workspaces.index() != 0)
        return false;
    const std::optional<qint64> view = findView(std::get<0>(tree).object(), qint64(::getpid()), window->title());
    QString output;
    for (const QJsonValue& workspace : std::get<0>(workspaces).array())
        if (workspace.toObject().value(QStringLiteral("focused")).toBool())
            output = workspace.toObject().value(QStringLiteral("output")).toString();
    const std::optional<QString> outputWord = SwayDesktopBackground::commandWord(output);
    if (!view || output.isEmpty() || !outputWord)
        return false;
    // Onto the workspace the focused output shows, then the focus.
    const QString criteria = QStringLiteral("[con_id=%1] ").arg(*view);
    const QString command = criteria + QStringLiteral("move container to output ") + *outputWord + QStringLiteral("; ")
        + criteria + QStringLiteral("focus");
    const auto answer = SwayIpc::exchange(m_swaySocket, SwayIpc::runCommand, command.toUtf8());
    if (const auto* error = std::get_if<QString>(&answer)) {
        qCWarning(lcPlatform).noquote() << "sway did not bring the window:" << *error;
        return false;
    }
    return true;
}

void DesktopWindowActivation::activateOnWayland(QWindow* window, const QString& launcherToken)
{
    // Qt's Wayland platform activates a window with the token it finds here, and
    // takes it out again; without one it asks with no token, which compositors ignore.
    // The launcher's token is the one the compositor gave for the user's request; one
    // asked for here may be refused when another window has the focus.
    if (!launcherToken.isEmpty())
        qCInfo(lcPlatform).noquote() << "Activating the window with the launcher's token";
    const QString token
        = launcherToken.isEmpty() ? requestXdgActivationToken(QGuiApplication::desktopFileName()) : launcherToken;
    if (token.isEmpty()) {
        window->requestActivate();
        return;
    }
    qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    window->requestActivate();
    qunsetenv("XDG_ACTIVATION_TOKEN"); // never handed on to a program started later
}

} // namespace muralis
