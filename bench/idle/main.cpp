// The program at rest: processor time and resident memory of the real `muralis`
// over 20 s with its main window open on the online page (the background drifting,
// nothing else happening), then over 20 s after the window was closed to the tray.
// Beside them, the same figures for a plain Qt window of the same size in a
// process of its own: the floor of an idle Qt program on this machine.
//
//   cmake --build build-release --target muralis bench_idle     (or: make bench)
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-release/bench/bench_idle [--seconds 20] [--program PATH] [--log FILE]
//
// The program gets a temporary home, a local catalogue server (30 photos with
// thumbnails) and a stand-in tray: this process owns the X tray selection, so the
// program's status item finds a tray and closing its window keeps it running.

#include "support/CatalogueFixtures.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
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
constexpr int kSettleOpenMs = 10'000;    // launch screen, first search, thumbnails
constexpr int kSettleClosedMs = 5'000;
constexpr int kSampleMs = 1'000;
constexpr int kPhotos = 30;
const QString kWindowTitle = QStringLiteral("Muralis Dynamic Wallpaper");
const QString kKey = QStringLiteral("idle0bench0key0000000000000000000000000000000000000001");

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Processor seconds (user and system) a process has used so far; nothing once it has gone.
std::optional<double> cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;   // utime, stime
}

double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// The X server's process, from the lock file of the display this runs on.
qint64 xServerPid()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString number = display.section(QLatin1Char(':'), 1).section(QLatin1Char('.'), 0, 0);
    QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(number));
    if (!lock.open(QIODevice::ReadOnly))
        return 0;
    return lock.readAll().trimmed().toLongLong();
}

struct Figures {
    QString name;
    double cpuPercent = -1;      // of one core
    double serverPercent = -1;   // the X server meanwhile
    double meanMiB = 0;
    double maxMiB = 0;
};

Figures measure(const QString& name, qint64 pid, qint64 server, int seconds)
{
    Figures figures{name};
    const std::optional<double> cpu0 = cpuSeconds(pid);
    const std::optional<double> server0 = cpuSeconds(server);
    QElapsedTimer clock;
    clock.start();
    double sum = 0;
    int samples = 0;
    while (clock.elapsed() < qint64(seconds) * 1000) {
        wait(kSampleMs);
        const double rss = residentMiB(pid);
        if (rss < 0)
            return figures;   // the process has gone
        sum += rss;
        ++samples;
        figures.maxMiB = std::max(figures.maxMiB, rss);
    }
    const double elapsed = double(clock.elapsed()) / 1000.0;
    const std::optional<double> cpu1 = cpuSeconds(pid);
    const std::optional<double> server1 = cpuSeconds(server);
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
        auto* reply = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name),
                                            nullptr);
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
        auto* owner = xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection),
                                                    nullptr);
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
        xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&manager));
        xcb_flush(m_connection);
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
            if (name && QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name)),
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
        auto* attributes =
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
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

// A home of its own for a child process, as the tests make one.
QProcessEnvironment isolatedEnvironment(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QString::fromLatin1(name), folder);
    }
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    return environment;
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

    XClient x;
    if (!x.isConnected() || !x.ownTray()) {
        out() << "cannot take the X tray selection\n";
        return 1;
    }
    const qint64 server = xServerPid();

    // The local catalogue answers on its own thread, so its work is not the program's.
    QThread serverThread;
    serverThread.start();
    QObject anchor;
    anchor.moveToThread(&serverThread);
    TestHttpServer* catalogue = nullptr;
    QMetaObject::invokeMethod(&anchor, [&] {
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
    }, Qt::BlockingQueuedConnection);

    QList<Figures> rows;
    {
        QTemporaryDir home;
        QProcess plain;
        plain.setProcessEnvironment(isolatedEnvironment(home.path()));
        plain.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        plain.setStandardOutputFile(QProcess::nullDevice());
        plain.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--plain-window")});
        plain.waitForStarted();
        wait(3000);
        rows << measure(QStringLiteral("plain Qt window (reference)"), plain.processId(), server, seconds);
        stop(plain);
    }

    QTemporaryDir home;
    QProcessEnvironment environment = isolatedEnvironment(home.path());
    environment.insert(QStringLiteral("MURALIS_DEFAULT_API_KEY"), kKey);
    environment.insert(QStringLiteral("MURALIS_CATALOGUE_PHOTO_BASE"), catalogue->url(QStringLiteral("/v1")).toString());
    environment.insert(QStringLiteral("MURALIS_CATALOGUE_VIDEO_BASE"),
                       catalogue->url(QStringLiteral("/videos")).toString());
    QProcess muralis;
    muralis.setProcessEnvironment(environment);
    const QString log = option(QStringLiteral("--log"), home.filePath(QStringLiteral("muralis.log")));
    muralis.setStandardOutputFile(log);
    muralis.setStandardErrorFile(log, QIODevice::Append);
    muralis.start(program, {});
    if (!muralis.waitForStarted()) {
        out() << "cannot start " << program << "\n";
        return 1;
    }
    xcb_window_t window = 0;
    QElapsedTimer waited;
    waited.start();
    while (!window && waited.elapsed() < kWindowWaitMs && muralis.state() == QProcess::Running) {
        wait(200);
        window = x.findWindow(kWindowTitle);
    }
    if (!window) {
        out() << "the main window did not appear; the program's log is in " << log << "\n";
        home.setAutoRemove(false);
        stop(muralis);
        return 1;
    }
    wait(kSettleOpenMs);
    rows << measure(QStringLiteral("Muralis, window open"), muralis.processId(), server, seconds);

    x.close(window);
    wait(kSettleClosedMs);
    const bool closed = !x.isMapped(window) && muralis.state() == QProcess::Running;
    rows << measure(closed ? QStringLiteral("Muralis, closed to the tray") : QStringLiteral("Muralis, NOT closed"),
                    muralis.processId(), server, seconds);
    stop(muralis);

    QMetaObject::invokeMethod(&anchor, [&] { delete catalogue; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();

    out() << QStringLiteral("idle, %1 s each, 1280x854 window, %2 photos on the online page\n").arg(seconds).arg(kPhotos);
    out() << QStringLiteral("  %1 %2   %3   %4     %5\n")
                 .arg(QStringLiteral("case"), -34)
                 .arg(QStringLiteral("CPU/core"), 9)
                 .arg(QStringLiteral("X server"), 9)
                 .arg(QStringLiteral("RSS mean"), 8)
                 .arg(QStringLiteral("RSS max"), 7);
    for (const Figures& row : rows)
        print(row);
    out() << "  goals: at most 2 % of a core with the window open, nothing measurable and at most 80 MiB in the tray\n";
    return closed ? 0 : 1;
}
