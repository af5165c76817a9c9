/*
 * Tracks which windows sway shows and where, by reading sway's layout tree over IPC and mapping it
 * onto the program's screens. Window and workspace events mark the cached tree stale and start a
 * single-shot settle timer, so a burst of events reaches the change listener once. windows()
 * fetches the tree again only when it is stale or the subscription has ended, then converts it
 * with visibleWindows. A failed fetch is logged once, until a fetch succeeds.
 */
#include "platform/SwayWindowList.h"

#include "base/LogCategories.h"
#include "platform/Displays.h"
#include "platform/WaylandConnection.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>

namespace muralis {
namespace {

// The tree is asked for on the main thread: sway answers at once or not at all.
constexpr int kTreeTimeoutMs = 1000;

QRect rectOf(const QJsonObject& node)
{
    const QJsonObject r = node.value(QStringLiteral("rect")).toObject();
    return QRect(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
                 r.value(QStringLiteral("width")).toInt(), r.value(QStringLiteral("height")).toInt());
}

// One visible window in sway's layout coordinates, before it is mapped onto screens.
struct Seen {
    quint64 id = 0;
    QRect rect; // in sway's layout
    bool fullScreen = false;
};

// Every window sway says is visible, below `node`.
void collectVisible(const QJsonObject& node, QList<Seen>& seen)
{
    const QJsonValue visible = node.value(QStringLiteral("visible"));
    // Only a boolean true counts. Nodes without one are not added, but their children are still
    // searched.
    if (visible.isBool() && visible.toBool())
        seen.append({quint64(node.value(QStringLiteral("id")).toDouble()), rectOf(node),
                     node.value(QStringLiteral("fullscreen_mode")).toInt() != 0});
    // Both tiled and floating children are searched, at any depth.
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(children)).toArray())
            collectVisible(child.toObject(), seen);
}

} // namespace

SwayWindowList::SwayWindowList(QString socketPath, Displays& displays, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
    , m_displays(displays)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        if (m_changed)
            m_changed();
    });
    subscribe();
}

SwayWindowList::~SwayWindowList() = default;

void SwayWindowList::subscribe()
{
    // An output that comes or goes moves workspaces: its change comes as theirs.
    m_subscription = std::make_unique<SwayIpc::Subscription>(
        m_socketPath, QStringList{QStringLiteral("window"), QStringLiteral("workspace")});
    connect(m_subscription.get(), &SwayIpc::Subscription::event, this, &SwayWindowList::noteChange);
    // What changed before the events came is not known: the tree is read again.
    connect(m_subscription.get(), &SwayIpc::Subscription::subscribed, this, &SwayWindowList::noteChange);
    // Without events the tree is read at every check.
    connect(m_subscription.get(), &SwayIpc::Subscription::ended, this, [this] { m_stale = true; });
}

void SwayWindowList::noteChange()
{
    m_stale = true;
    // The timer starts only when it is idle, so a burst of events reaches the listener once,
    // SettleMs after the first event of the burst.
    if (m_changed && !m_settle.isActive())
        m_settle.start();
}

void SwayWindowList::setChangeListener(std::function<void()> changed)
{
    m_changed = std::move(changed);
    // Clearing the listener also stops any pending notification.
    if (!m_changed)
        m_settle.stop();
}

std::optional<QList<WindowList::Window>> SwayWindowList::windows() const
{
    // When the subscription has ended, no event will say that the tree changed, so every call
    // fetches it again.
    if (m_stale || !m_subscription->isActive()) {
        const auto answer = SwayIpc::exchange(m_socketPath, SwayIpc::getTree, {}, kTreeTimeoutMs);
        if (const auto* error = std::get_if<QString>(&answer)) {
            if (!m_reportedFailure) {
                m_reportedFailure = true;
                qCWarning(lcWayland).noquote() << "cannot read what sway shows:" << *error;
            }
            return std::nullopt;
        }
        m_reportedFailure = false;
        m_tree = std::get<QJsonDocument>(answer);
        // Events that come from now on make it stale again.
        m_stale = !m_subscription->isActive();
    }
    // The tree is converted on every call, cached or not, using the screens as they are now.
    return visibleWindows(m_tree, m_displays.screens());
}

QList<WindowList::Window> SwayWindowList::visibleWindows(const QJsonDocument& tree,
                                                         const QList<Displays::Screen>& screens)
{
    QList<WaylandConnection::Output> outputs;
    // The top-level output nodes give where each output sits in sway's layout. Nodes named with
    // "__" are skipped.
    for (const QJsonValue& value : tree.object().value(QStringLiteral("nodes")).toArray()) {
        const QJsonObject node = value.toObject();
        const QString name = node.value(QStringLiteral("name")).toString();
        if (node.value(QStringLiteral("type")).toString() != QLatin1String("output")
            || name.startsWith(QLatin1String("__")))
            continue; // sway's scratchpad
        WaylandConnection::Output output;
        output.name = name;
        output.geometry = rectOf(node);
        outputs.append(output);
    }
    QList<Seen> seen;
    collectVisible(tree.object(), seen);

    QList<Window> list;
    // A window that spans two screens yields one entry for each screen, both with the same id.
    for (const Seen& each : std::as_const(seen)) {
        for (const Displays::Screen& screen : screens) {
            // Matches the program's screen to one of sway's outputs; a screen with no match gets
            // no windows.
            const int index = WaylandConnection::outputFor(screen, outputs, int(screens.size()));
            if (index < 0)
                continue;
            // Places the window's layout rectangle on the screen through the output's rectangle.
            // An empty result means the window is not on this screen.
            const QRect geometry = WindowList::onScreen(each.rect, outputs.at(index).geometry, screen.geometry);
            if (geometry.isEmpty())
                continue;
            Window window;
            window.id = each.id;
            window.geometry = geometry;
            window.fullScreen = each.fullScreen;
            list.append(window);
        }
    }
    return list;
}

} // namespace muralis
