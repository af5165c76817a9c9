// The program at rest: processor time and resident memory of the real `muralis`
// over 20 s with its main window open on the online page (the background drifting,
// nothing else happening), then over 20 s after the window was closed to the tray.
// Beside them, the same figures for a plain Qt window of the same size in a
// process of its own: the floor of an idle Qt program on this machine.
//
//   cmake --build build-release --target muralis bench_idle     (or: make bench)
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-release/bench/bench_idle [--seconds 20] [--program PATH] [--log FILE]
//
// Two starts are measured. The bare one: a temporary home, a local catalogue server
// (30 photos with thumbnails) and a stand-in tray (this process owns the X tray
// selection, so the program's status item finds a tray and closing its window keeps
// it running). The desktop one, as a person's session starts it: a session bus of its
// own with a keyring on it (gnome-keyring-daemon, unlocked, secrets only) that holds
// the API key the user saved, a real tray host (trayer), and the stand-in catalogue
// the fixture server serves (40 photos, 8 videos), with its first search shown.

#include "support/CatalogueFixtures.h"
#include "support/ChildEnvironment.h"
#include "support/PrivateSessionBus.h"
#include "support/ProcessFigures.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <unistd.h>

using namespace muralis::test;

namespace {

constexpr int kDefaultSeconds = 20;
constexpr int kWindowWaitMs = 30'000;
constexpr int kSettleOpenMs = 10'000; // launch screen, first search, thumbnails
constexpr int kSettleClosedMs = 5'000;
constexpr int kSampleMs = 1'000;
constexpr int kPhotos = 30;
// The fixture server's catalogue (tests/support/fixture-server).
constexpr int kStandInPhotos = 40;
constexpr int kStandInVideos = 8;
constexpr int kTrayWaitMs = 10'000;
constexpr int kKeyringWaitMs = 10'000;
const QByteArray kKeyringPassword = QByteArrayLiteral("idle-bench");
const QString kWindowTitle = QStringLiteral("Muralis Dynamic Wallpaper");
const QString kKey = QStringLiteral("idle0bench0key0000000000000000000000000000000000000001");

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

struct Figures {
    QString name;
    double cpuPercent = -1;    // of one core
    double serverPercent = -1; // the X server meanwhile
    double meanMiB = 0;
    double maxMiB = 0;
};

Figures measure(const QString& name, qint64 pid, qint64 server, int seconds)
{
    Figures figures{name};
    const std::optional<double> cpu0 = processCpuSeconds(pid);
    const std::optional<double> server0 = processCpuSeconds(server);
    QElapsedTimer clock;
    clock.start();
    double sum = 0;
    int samples = 0;
    while (clock.elapsed() < qint64(seconds) * 1000) {
        runEventsFor(kSampleMs);
        const std::optional<qint64> residentKiB = processStatusKiB(QString::number(pid), "VmRSS");
        if (!residentKiB)
            return figures; // the process has gone
        const double rss = double(*residentKiB) / 1024.0;
        sum += rss;
        ++samples;
        figures.maxMiB = std::max(figures.maxMiB, rss);
    }
    const double elapsed = double(clock.elapsed()) / 1000.0;
    const std::optional<double> cpu1 = processCpuSeconds(pid);
    const std::optional<double> server1 = processCpuSeconds(server);
    if (cpu0 && cpu1)
        figures.cpuPercent = 100.0 * (*cpu1 - *cpu0) / elapsed;
    if (server0 && server1)
        figures.serverPercent = 100.0 * (*server1 - *server0) / elapsed;
    figures.meanMiB = samples > 0 ? sum / samples : -1;
    return figures;
}

// A small X client: owns the tray selection (so the program's status item finds a
// tray) and finds and closes the program's main window.
class XClient {
public:
    XClient()
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        m_root = screens.data->root;
        m_screenNumber = screenNumber;
    }
    ~XClient()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    bool isConnected() const { return m_connection && !xcb_connection_has_error(m_connection); }

    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(m_connection,
                                            xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    // Takes the system tray selection and announces it, as a tray host does.
    bool ownTray()
    {
        const QByteArray selectionName = QByteArray("_NET_SYSTEM_TRAY_S") + QByteArray::number(m_screenNumber);
        const xcb_atom_t selection = atom(selectionName.constData());
        m_trayWindow = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_trayWindow, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(m_connection, m_trayWindow, selection, XCB_CURRENT_TIME);
        auto* owner
            = xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr);
        const bool owned = owner && owner->owner == m_trayWindow;
        std::free(owner);
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = m_root;
        manager.type = atom("MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = m_trayWindow;
        xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&manager));
        xcb_flush(m_connection);
        return owned;
    }

    // Gives the tray selection up, so a real tray host can take it.
    void releaseTray()
    {
        if (!m_trayWindow)
            return;
        xcb_destroy_window(m_connection, m_trayWindow);
        xcb_flush(m_connection);
        m_trayWindow = 0;
    }

    // Whether some client owns the tray selection.
    bool trayIsOwned()
    {
        const QByteArray selectionName = QByteArray("_NET_SYSTEM_TRAY_S") + QByteArray::number(m_screenNumber);
        auto* owner = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, atom(selectionName.constData())), nullptr);
        const bool owned = owner && owner->owner != XCB_NONE;
        std::free(owner);
        return owned;
    }

    // A mapped top-level window with this title, or 0.
    xcb_window_t findWindow(const QString& title)
    {
        const xcb_atom_t netName = atom("_NET_WM_NAME");
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        auto* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (!tree)
            return 0;
        xcb_window_t found = 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            auto* attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
            const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!mapped)
                continue;
            auto* name = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, children[i], netName, utf8, 0, 256), nullptr);
            if (name
                && QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name)),
                                     xcb_get_property_value_length(name))
                    == title)
                found = children[i];
            std::free(name);
        }
        std::free(tree);
        return found;
    }

    bool isMapped(xcb_window_t window)
    {
        auto* attributes
            = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return mapped;
    }

    // What a window manager sends when the user clicks the window's close button.
    void close(xcb_window_t window)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_trayWindow = 0;
    int m_screenNumber = 0;
};

// The reference: a plain window of the main window's size, doing nothing.
int runPlainWindow(QApplication& app)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("plain"));
    window.resize(1280, 854);
    window.show();
    return app.exec();
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

void print(const Figures& f)
{
    out() << QStringLiteral("  %1 %2 % %3 % %4 MiB %5 MiB\n")
                 .arg(f.name, -34)
                 .arg(f.cpuPercent, 9, 'f', 2)
                 .arg(f.serverPercent, 9, 'f', 2)
                 .arg(f.meanMiB, 8, 'f', 1)
                 .arg(f.maxMiB, 7, 'f', 1);
    out().flush();
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// The program's environment pointing at a catalogue server.
void pointAtCatalogue(QProcessEnvironment& environment, const TestHttpServer& catalogue)
{
    environment.insert(QStringLiteral("MURALIS_CATALOGUE_PHOTO_BASE"), catalogue.url(QStringLiteral("/v1")).toString());
    environment.insert(QStringLiteral("MURALIS_CATALOGUE_VIDEO_BASE"),
                       catalogue.url(QStringLiteral("/videos")).toString());
}

// Starts the program, measures it with its window open and then closed to the tray,
// and ends it. Adds the two rows; false when the window never came or did not close
// to the tray.
bool measureProgram(const QString& name, const QString& program, const QProcessEnvironment& environment,
                    const QString& log, XClient& x, qint64 server, int seconds, QList<Figures>& rows)
{
    QProcess muralis;
    muralis.setProcessEnvironment(environment);
    muralis.setStandardOutputFile(log);
    muralis.setStandardErrorFile(log, QIODevice::Append);
    muralis.start(program, {});
    if (!muralis.waitForStarted()) {
        out() << "cannot start " << program << "\n";
        return false;
    }
    xcb_window_t window = 0;
    QElapsedTimer waited;
    waited.start();
    while (!window && waited.elapsed() < kWindowWaitMs && muralis.state() == QProcess::Running) {
        runEventsFor(200);
        window = x.findWindow(kWindowTitle);
    }
    if (!window) {
        out() << "the main window did not appear; the program's log is in " << log << "\n";
        stop(muralis);
        return false;
    }
    runEventsFor(kSettleOpenMs);
    rows << measure(name + QStringLiteral(", window open"), muralis.processId(), server, seconds);

    x.close(window);
    runEventsFor(kSettleClosedMs);
    const bool closed = !x.isMapped(window) && muralis.state() == QProcess::Running;
    rows << measure(name + (closed ? QStringLiteral(", in the tray") : QStringLiteral(", NOT in the tray")),
                    muralis.processId(), server, seconds);
    stop(muralis);
    return closed;
}

// A session bus with an unlocked keyring on it, and a tray host on the X display, for
// as long as the object lives.
class DesktopSession {
public:
    explicit DesktopSession(const QProcessEnvironment& home) : m_environment(home) {}
    ~DesktopSession()
    {
        stop(m_tray);
        stop(m_keyring);
        m_bus.stop();
    }

    // Empty when all came up, else what did not.
    QString start(XClient& x)
    {
        if (!m_bus.start())
            return QStringLiteral("no dbus-daemon");
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());

        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (keyring.isEmpty())
            return QStringLiteral("no gnome-keyring-daemon (Debian package gnome-keyring)");
        m_keyring.setProcessEnvironment(m_environment);
        m_keyring.setStandardOutputFile(QProcess::nullDevice());
        m_keyring.setStandardErrorFile(QProcess::nullDevice());
        // Unlocking with a password creates the login keyring, as a login does.
        m_keyring.start(
            keyring,
            {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        if (!m_keyring.waitForStarted())
            return QStringLiteral("gnome-keyring-daemon did not start");
        m_keyring.write(kKeyringPassword);
        m_keyring.closeWriteChannel();
        QDBusConnection bus = m_bus.connect(QStringLiteral("idle-bench"));
        QElapsedTimer waited;
        waited.start();
        while (!bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))) {
            if (waited.elapsed() > kKeyringWaitMs || m_keyring.state() != QProcess::Running)
                return QStringLiteral("the keyring did not come on the bus");
            runEventsFor(100);
        }

        const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (trayer.isEmpty())
            return QStringLiteral("no trayer (Debian package trayer)");
        x.releaseTray();
        m_tray.setProcessEnvironment(m_environment);
        m_tray.setStandardOutputFile(QProcess::nullDevice());
        m_tray.setStandardErrorFile(QProcess::nullDevice());
        m_tray.start(trayer,
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                      QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                      QStringLiteral("--height"), QStringLiteral("24")});
        if (!m_tray.waitForStarted())
            return QStringLiteral("trayer did not start");
        waited.restart();
        while (!x.trayIsOwned()) {
            if (waited.elapsed() > kTrayWaitMs || m_tray.state() != QProcess::Running)
                return QStringLiteral("trayer did not take the tray");
            runEventsFor(100);
        }
        return {};
    }

    QProcessEnvironment environment() const { return m_environment; }

private:
    QProcessEnvironment m_environment;
    PrivateSessionBus m_bus;
    QProcess m_keyring;
    QProcess m_tray;
};

// Preferences as a user's who saved the key on an earlier run, before the key went
// only into the keyring: the program moves it there as it starts, so the keyring
// client is at work as in any start with a saved key.
bool writePreferencesWithKey(const QString& configHome, const QString& key)
{
    const QString folder = configHome + QStringLiteral("/muralis");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/preferences.json"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QJsonObject value{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("value"), key}};
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("PexelsApiKey"), value}}).toJson());
    return true;
}

bool keyIsInKeyring(const QString& configHome)
{
    QFile file(configHome + QStringLiteral("/muralis/preferences.json"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    return root.value(QStringLiteral("ApiKeyInKeyring")).toObject().value(QStringLiteral("value")).toBool()
        && !root.contains(QStringLiteral("PexelsApiKey"));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--plain-window")))
        return runPlainWindow(app);
    if (app.platformName() != QLatin1String("xcb")) {
        out() << "bench_idle needs an X server: run it under xvfb-run -a -s \"-screen 0 1920x1080x24\"\n";
        return 2;
    }
    const auto option = [&](const QString& name, const QString& fallback) {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
    };
    const int seconds = option(QStringLiteral("--seconds"), QString::number(kDefaultSeconds)).toInt();
    const QString program = option(QStringLiteral("--program"), QStringLiteral(MURALIS_PROGRAM));
    const QString loadBefore = loadAverage();

    XClient x;
    if (!x.isConnected() || !x.ownTray()) {
        out() << "cannot take the X tray selection\n";
        return 1;
    }
    const qint64 server = xServerPid();

    // The local catalogues answer on their own thread, so their work is not the program's.
    QThread serverThread;
    serverThread.start();
    QObject anchor;
    anchor.moveToThread(&serverThread);
    TestHttpServer* catalogue = nullptr;
    TestHttpServer* standIn = nullptr;
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            catalogue = new TestHttpServer;
            CatalogueFixtures::serveMedia(*catalogue);
            QList<QJsonObject> photos;
            for (int i = 1; i <= kPhotos; ++i)
                photos << CatalogueFixtures::photo(i, catalogue->url());
            catalogue->route("GET", QStringLiteral("/v1/search"),
                             HttpResponse::json(CatalogueFixtures::photosPage(photos, 1, kPhotos, 8000)));
            QList<QJsonObject> videos{CatalogueFixtures::video(1, catalogue->url())};
            catalogue->route("GET", QStringLiteral("/videos/search"),
                             HttpResponse::json(CatalogueFixtures::videosPage(videos, 1, 15, 1)));
            standIn = new TestHttpServer;
            CatalogueFixtures::serveStandInCatalogue(*standIn, kStandInPhotos, kStandInVideos);
        },
        Qt::BlockingQueuedConnection);

    QList<Figures> rows;
    {
        QTemporaryDir home;
        QProcess plain;
        plain.setProcessEnvironment(isolatedEnvironment(home.path()));
        plain.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        plain.setStandardOutputFile(QProcess::nullDevice());
        plain.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--plain-window")});
        plain.waitForStarted();
        runEventsFor(3000);
        rows << measure(QStringLiteral("plain Qt window (reference)"), plain.processId(), server, seconds);
        stop(plain);
    }

    const QString logOption = option(QStringLiteral("--log"), {});
    bool ok = true;
    {
        QTemporaryDir home;
        QProcessEnvironment environment = isolatedEnvironment(home.path());
        environment.insert(QStringLiteral("MURALIS_DEFAULT_API_KEY"), kKey);
        pointAtCatalogue(environment, *catalogue);
        const QString log = logOption.isEmpty() ? home.filePath(QStringLiteral("muralis.log")) : logOption;
        ok = measureProgram(QStringLiteral("bare start"), program, environment, log, x, server, seconds, rows);
        home.setAutoRemove(ok);
    }

    QString keyring = QStringLiteral("not reached");
    if (ok) {
        QTemporaryDir home;
        DesktopSession desktop(isolatedEnvironment(home.path()));
        const QString failure = desktop.start(x);
        if (!failure.isEmpty()) {
            out() << "the desktop start could not be set up: " << failure << "; its home is " << home.path() << "\n";
            home.setAutoRemove(false);
            ok = false;
        } else {
            QProcessEnvironment environment = desktop.environment();
            const QString configHome = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
            writePreferencesWithKey(configHome, kKey);
            pointAtCatalogue(environment, *standIn);
            const QString log = logOption.isEmpty() ? home.filePath(QStringLiteral("muralis.log"))
                                                    : logOption + QStringLiteral(".desktop");
            ok = measureProgram(QStringLiteral("desktop start"), program, environment, log, x, server, seconds, rows);
            keyring = keyIsInKeyring(configHome) ? QStringLiteral("the key moved into it")
                                                 : QStringLiteral("the key did NOT reach it");
            ok = ok && keyIsInKeyring(configHome);
            home.setAutoRemove(ok);
        }
    }

    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            delete catalogue;
            delete standIn;
        },
        Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();

    out() << QStringLiteral("idle, %1 s each, 1280x854 window; load average %2 before, %3 after\n")
                 .arg(seconds)
                 .arg(loadBefore, loadAverage());
    out()
        << QStringLiteral("  bare start: %1 photos on the online page, a stand-in tray, no session bus\n").arg(kPhotos);
    out() << QStringLiteral("  desktop start: session bus and keyring (%1), trayer, the stand-in catalogue "
                            "(%2 photos, %3 videos)\n")
                 .arg(keyring)
                 .arg(kStandInPhotos)
                 .arg(kStandInVideos);
    out() << QStringLiteral("  %1 %2   %3   %4     %5\n")
                 .arg(QStringLiteral("case"), -34)
                 .arg(QStringLiteral("CPU/core"), 9)
                 .arg(QStringLiteral("X server"), 9)
                 .arg(QStringLiteral("RSS mean"), 8)
                 .arg(QStringLiteral("RSS max"), 7);
    for (const Figures& row : rows)
        print(row);
    out() << "  goals: at most 2 % of a core with the window open, nothing measurable and at most 80 MiB in the tray\n";
    return ok ? 0 : 1;
}
