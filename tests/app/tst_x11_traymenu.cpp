// The tray menu as a StatusNotifierItem host (waybar, Plasma) sees it: over D-Bus, as
// com.canonical.dbusmenu, on a private session bus with a stand-in
// StatusNotifierWatcher. The menu is one object for the program's life: a host
// that read it once hears of every change (LayoutUpdated), and the items it read
// keep acting.

#include "app/AppDelegateTestKit.h"
#include "support/PrivateSessionBus.h"
#include "support/TestMain.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMutex>
#include <QThread>

namespace tst_x11_traymenu {

using namespace muralis;
using namespace muralis::test;

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// The watcher a tray host runs: it says a host is there and takes the items' names.
// It answers on a thread of its own, since the tray icon asks it while the main
// thread waits.
class StandInWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    // The items' bus names, as the items gave them.
    QStringList items() const
    {
        QMutexLocker lock(&m_mutex);
        return m_registered;
    }

public slots:
    void RegisterStatusNotifierItem(const QString& service)
    {
        QMutexLocker lock(&m_mutex);
        m_registered.append(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

private:
    mutable QMutex m_mutex;
    QStringList m_registered;
};

// Counts the menu's LayoutUpdated signals.
class LayoutListener : public QObject {
    Q_OBJECT
public:
    int updates = 0;
public slots:
    void layoutUpdated(uint, int) { ++updates; }
};

// One entry of the menu's layout.
struct Entry {
    int id = 0;
    QString label;
    bool separator = false;
};

// The top level entries of a GetLayout answer: (u (ia{sv}av)).
QList<Entry> topEntries(const QDBusMessage& reply)
{
    QList<Entry> entries;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return entries;
    const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
    int rootId = 0;
    QVariantMap rootProperties;
    QVariantList children;
    root.beginStructure();
    root >> rootId >> rootProperties;
    root.beginArray();
    while (!root.atEnd()) {
        QDBusVariant child;
        root >> child;
        const QDBusArgument item = child.variant().value<QDBusArgument>();
        Entry entry;
        QVariantMap properties;
        item.beginStructure();
        item >> entry.id >> properties;
        item.endStructure();
        entry.label = properties.value(QStringLiteral("label")).toString().remove(QLatin1Char('_'));
        entry.separator = properties.value(QStringLiteral("type")).toString() == QLatin1String("separator");
        if (properties.value(QStringLiteral("visible"), true).toBool())
            entries.append(entry);
    }
    root.endArray();
    root.endStructure();
    return entries;
}

int idOf(const QList<Entry>& entries, const QString& label)
{
    for (const Entry& e : entries)
        if (e.label == label)
            return e.id;
    return -1;
}

QStringList labelsOf(const QList<Entry>& entries)
{
    QStringList labels;
    for (const Entry& e : entries)
        labels.append(e.separator ? QStringLiteral("-") : e.label);
    return labels;
}

} // namespace

class TestX11TrayMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a window system whose tray speaks D-Bus");
        if (PrivateSessionBus::daemonPath().isEmpty())
            QSKIP("needs dbus-daemon");
        QVERIFY(m_bus.start());
        // Before anything in this process asks for the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
        m_watcher.moveToThread(&m_watcherThread);
        m_watcherThread.start();
        m_watcherBus = std::make_unique<QDBusConnection>(m_bus.connect(QStringLiteral("watcher")));
        QVERIFY(m_watcherBus->isConnected());
        QVERIFY(m_watcherBus->registerObject(QStringLiteral("/StatusNotifierWatcher"), &m_watcher,
                                             QDBusConnection::ExportAllContents));
        QVERIFY(m_watcherBus->registerService(kWatcherService));
        m_hostBus = std::make_unique<QDBusConnection>(m_bus.connect(QStringLiteral("host")));
        QVERIFY(m_hostBus->isConnected());
    }
    void cleanupTestCase()
    {
        if (m_watcherBus)
            m_watcherBus->unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        m_watcherThread.quit();
        m_watcherThread.wait();
    }

    void hostFollowsTheMenuAndItsItemsAct()
    {
        FakeProgram program;
        auto delegate = program.makeDelegate();
        delegate->start();
        QVERIFY2(program.rig.pumpUntil([&] { return !m_watcher.items().isEmpty(); }),
                 "the tray icon never registered with the watcher");
        const QString item = m_watcher.items().last();
        // The tray answers on this thread: every call waits with the event loop running.
        auto ask = [&](QDBusMessage call) {
            QDBusPendingCall pending = m_hostBus->asyncCall(call);
            program.rig.pumpUntil([&] { return pending.isFinished(); });
            return pending.reply();
        };

        // The host reads where the menu is and its layout, and listens for changes.
        QDBusMessage getMenu
            = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                             QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        getMenu << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
        const QDBusMessage menuReply = ask(getMenu);
        QVERIFY2(menuReply.type() == QDBusMessage::ReplyMessage, qPrintable(menuReply.errorMessage()));
        const QString menuPath
            = qdbus_cast<QDBusObjectPath>(menuReply.arguments().at(0).value<QDBusVariant>().variant()).path();
        QVERIFY(!menuPath.isEmpty());
        LayoutListener listener;
        QVERIFY(m_hostBus->connect(item, menuPath, kMenuInterface, QStringLiteral("LayoutUpdated"), &listener,
                                   SLOT(layoutUpdated(uint, int))));
        auto layout = [&] {
            QDBusMessage call
                = QDBusMessage::createMethodCall(item, menuPath, kMenuInterface, QStringLiteral("GetLayout"));
            call << 0 << -1 << QStringList{};
            return topEntries(ask(call));
        };
        auto click = [&](int id) {
            QDBusMessage call = QDBusMessage::createMethodCall(item, menuPath, kMenuInterface, QStringLiteral("Event"));
            call << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << uint(0);
            return ask(call).type() == QDBusMessage::ReplyMessage;
        };

        const QList<Entry> first = layout();
        QVERIFY2(labelsOf(first).contains(L(QStringLiteral("change_wallpaper"))),
                 qPrintable(labelsOf(first).join(QStringLiteral(" | "))));
        QVERIFY(!labelsOf(first).contains(L(QStringLiteral("pause_wallpaper"))));
        const int iconsItem = idOf(first, L(QStringLiteral("hide_desktop_icons")));
        QVERIFY(iconsItem > 0);

        // A video starts: the host hears that the layout changed and reads pause and mute.
        program.startVideo();
        QVERIFY2(program.rig.pumpUntil([&] { return listener.updates > 0; }), "no LayoutUpdated");
        const QList<Entry> second = layout();
        const QStringList labels = labelsOf(second);
        QVERIFY2(labels.contains(L(QStringLiteral("pause_wallpaper")))
                     && labels.contains(L(QStringLiteral("mute_wallpaper"))),
                 qPrintable(labels.join(QStringLiteral(" | "))));
        QCOMPARE(labels.mid(0, 6),
                 (QStringList{L(QStringLiteral("open_main_window")), QStringLiteral("-"),
                              L(QStringLiteral("change_wallpaper")), QStringLiteral("-"),
                              L(QStringLiteral("pause_wallpaper")), L(QStringLiteral("mute_wallpaper"))}));

        // An item read before the change still acts, and so do the new ones.
        QVERIFY(click(iconsItem));
        QVERIFY(program.rig.pumpUntil([&] { return program.app().desktopIcons().isDesktopIconsHidden(); }));
        QVERIFY(click(idOf(second, L(QStringLiteral("pause_wallpaper")))));
        QVERIFY(program.rig.pumpUntil([&] { return !program.app().videoWallpapers().isPlaying(); }));
        QVERIFY(
            program.rig.pumpUntil([&] { return labelsOf(layout()).contains(L(QStringLiteral("resume_wallpaper"))); }));
    }

private:
    PrivateSessionBus m_bus;
    QThread m_watcherThread;
    StandInWatcher m_watcher;
    std::unique_ptr<QDBusConnection> m_watcherBus;
    std::unique_ptr<QDBusConnection> m_hostBus;
};

MURALIS_TEST_MAIN(TestX11TrayMenu)

} // namespace tst_x11_traymenu

#include "tst_x11_traymenu.moc"
