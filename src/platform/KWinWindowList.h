#pragma once

#include "platform/Displays.h"
#include "platform/WindowList.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QTimer>

#include <memory>

class QDBusServiceWatcher;

namespace muralis {

// The windows KWin shows (Plasma on Wayland, where no other program may list
// them): while a listener is set, a KWin script of ours, loaded over the session
// bus (org.kde.kwin.Scripting), sends the list of windows to an object this class
// registers, at every change and never by polling. A window counts when it is not
// minimized or hidden, is on the current desktop and activity and is not one of
// this process's own; a full-screen or maximized one covers its whole output.
// The places are KWin's, mapped from each window's output onto the screen of the
// same name. Until KWin has answered, the list is unknown. The script is unloaded
// when the listener is cleared and when the list ends. Main thread only.
class KWinWindowList final : public QObject, public WindowList, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.muralis.KWinWindows")
public:
    static constexpr auto ServiceName = "org.kde.KWin";
    static constexpr auto ObjectPath = "/io/github/muralis/KWinWindows";
    // The name the script is loaded under in KWin: one per session, so that a
    // script left by an earlier run is replaced.
    static constexpr auto PluginName = "muralis-windows";
    // How long reports are gathered before the listener hears of them.
    static constexpr int SettleMs = 100;

    KWinWindowList(QDBusConnection bus, Displays& displays, QObject* parent = nullptr);
    ~KWinWindowList() override;

    // Whether KWin's scripting service is on `bus`.
    static bool offeredOn(const QDBusConnection& bus);

    std::optional<QList<Window>> windows() const override;
    void setChangeListener(std::function<void()> changed) override;

    // The shown windows of one of the script's reports, placed on `screens`,
    // frontmost first; windows of the process `ownPid` are left out.
    static QList<Window> visibleWindows(const QJsonObject& report, const QList<Displays::Screen>& screens,
                                        qint64 ownPid);
    // The script KWin runs: the program's file, after one line naming `receiver`
    // (a bus name) as a JSON string.
    static QString scriptText(const QString& receiver);

public slots:
    // Called by the script over the bus with its list of windows, as JSON. Calls
    // from anyone but KWin are ignored.
    Q_SCRIPTABLE void report(const QString& windows);

private:
    void start();
    void stop();
    void load(quint64 generation);
    void run(quint64 generation, int id, bool newPath);
    void failed(const QString& why);

    QDBusConnection m_bus;
    Displays& m_displays;
    std::function<void()> m_changed;
    QTimer m_settle;
    std::unique_ptr<QTemporaryFile> m_scriptFile;
    QDBusServiceWatcher* m_watcher = nullptr;
    QString m_kwinOwner;
    // Bumped at every start and stop: answers of an earlier start are dropped.
    quint64 m_generation = 0;
    bool m_registered = false;
    bool m_loaded = false;
    std::optional<QJsonObject> m_report;
};

} // namespace muralis
