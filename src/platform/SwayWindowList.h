#pragma once

#include "platform/Displays.h"
#include "platform/SwayIpc.h"
#include "platform/WindowList.h"

#include <QJsonDocument>
#include <QTimer>

#include <memory>

namespace muralis {

// What sway shows, from its IPC: the windows it reports visible (on the workspace
// each output shows, not behind a full-screen window or in a hidden tab), tiled,
// floating or full screen, with their places, as rectangles over the program's
// screens. A tiled layout that fills an output thus covers it, as a full-screen
// window does; a full-screen window on a workspace not shown covers nothing.
// Follows sway's window and workspace events, and reads the tree again only
// after one of them.
class SwayWindowList final : public QObject, public WindowList {
    Q_OBJECT
public:
    SwayWindowList(QString socketPath, Displays& displays, QObject* parent = nullptr);
    ~SwayWindowList() override;

    std::optional<QList<Window>> windows() const override;
    void setChangeListener(std::function<void()> changed) override;

    // The visible windows of sway's answer to GET_TREE over `screens`: each one on
    // the screens its output shows, in the screen's pixels.
    static QList<Window> visibleWindows(const QJsonDocument& tree, const QList<Displays::Screen>& screens);

    // How long events are gathered before the listener hears of them.
    static constexpr int SettleMs = 100;

private:
    void subscribe();
    void noteChange();

    QString m_socketPath;
    Displays& m_displays;
    std::unique_ptr<SwayIpc::Subscription> m_subscription;
    std::function<void()> m_changed;
    QTimer m_settle;
    mutable QJsonDocument m_tree;
    mutable bool m_stale = true;
    mutable bool m_reportedFailure = false;
};

} // namespace muralis
