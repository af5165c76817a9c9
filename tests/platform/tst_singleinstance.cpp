#include "support/TestMain.h"

#include "platform/LocalSocketSingleInstance.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tst_singleinstance {

using namespace muralis;

// One running copy per user, over a real local socket: a second copy finds the
// first and hands over to it; nothing a copy left behind when it ended (or
// crashed) keeps the next one from starting.
class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondCopyFindsTheFirstAndHandsOver();
    void handOverCarriesTheLaunchersToken_data();
    void handOverCarriesTheLaunchersToken();
    void launchTokenChecks_data();
    void launchTokenChecks();
    void waylandHandOverWithOnlyTheStartupId();
    void quitRequestReachesTheRunningCopy();
    void copyThatTakesTheRequestButNeverAnswersIsNotHandedOver();
    void nameIsFreeOnceTheCopyEnds();
    void socketLeftByACrashedCopyDoesNotBlock();
    void differentNamesDoNotMeet();
    void oneCopyWhateverStandsAtTheSocket_data();
    void oneCopyWhateverStandsAtTheSocket();
};

namespace {

// A socket file nobody listens on, as a copy that was killed leaves it.
bool leaveDeadSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (size_t(native.size()) >= sizeof(address.sun_path)) {
        ::close(fd);
        return false;
    }
    memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd); // closed without removing the file
    return bound && QFileInfo::exists(path);
}

// A socket bound and listening that never accepts nor answers, as a copy that was
// stopped (SIGSTOP) or hangs looks from outside: the system takes connections for it.
int listenWithoutAnswering(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    memcpy(address.sun_path, native.constData(), size_t(native.size()));
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 4) != 0)
        return -1;
    return fd;
}

// The running copy on a thread of its own, as it runs in a process of its own:
// the second start's wait for the answer does not hold it up. The copy is made,
// runs and ends on that thread.
class CopyOnAThread {
public:
    explicit CopyOnAThread(QString folder) : m_folder(std::move(folder)) {}
    ~CopyOnAThread()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }

    QString socketPath() const { return QDir(m_folder).filePath(QStringLiteral("muralis.socket")); }
    // Claims the name on the thread and, when it got it, answers there until the end.
    bool claimAndRun()
    {
        std::promise<bool> claimed;
        std::future<bool> result = claimed.get_future();
        // A plain thread, whose start and end the thread checker sees.
        m_thread = std::thread([this, &claimed] {
            QEventLoop loop; // the thread's event dispatcher, before any socket
            LocalSocketSingleInstance copy(QStringLiteral("muralis.socket"), m_folder);
            QObject::connect(&copy, &SingleInstance::activationRequested, [this](const LaunchToken& token) {
                const std::lock_guard lock(m_mutex);
                m_tokens.append(token);
                asked.fetch_add(1);
            });
            QObject::connect(&copy, &SingleInstance::quitRequested, [this] { quits.fetch_add(1); });
            const bool ok = copy.claim();
            claimed.set_value(ok);
            while (ok && !m_stop.load()) {
                loop.processEvents(QEventLoop::AllEvents, 10);
                // The thread's own loop, turned every few ms until the test ends it.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        return result.get();
    }

    std::atomic<int> asked{0}; // the requests to show itself it took
    std::atomic<int> quits{0}; // the requests to quit it took
    QList<LaunchToken> tokens()
    {
        const std::lock_guard lock(m_mutex);
        return m_tokens;
    }

private:
    std::mutex m_mutex;
    QList<LaunchToken> m_tokens; // what came with each request
    QString m_folder;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

void TestSingleInstance::secondCopyFindsTheFirstAndHandsOver()
{
    QTemporaryDir runtime;
    CopyOnAThread running(runtime.path());
    LocalSocketSingleInstance second(QStringLiteral("muralis.socket"), runtime.path());
    QSignalSpy secondAsked(&second, &SingleInstance::activationRequested);

    QVERIFY(running.claimAndRun());
    QVERIFY(!second.claim());
    QVERIFY(!second.claim()); // and again: the first still runs
    QVERIFY(second.activateRunningCopy({}));
    QTRY_COMPARE_WITH_TIMEOUT(running.asked.load(), 1, 5000);
    // A start that only looked (a start at login) asked for nothing.
    // Real time: a second request would come over the real local socket.
    QTest::qWait(50);
    QCOMPARE(running.asked.load(), 1);
    QCOMPARE(secondAsked.count(), 0);
    // The socket is the user's own.
    QCOMPARE(QFileInfo(running.socketPath()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
             QFileDevice::Permissions());
}

// The launcher's token (Wayland's, X11's start-up id) reaches the running copy with
// the request; a malformed one, or one said by a peer in a way of its own, is none.
void TestSingleInstance::handOverCarriesTheLaunchersToken_data()
{
    QTest::addColumn<QByteArray>("said"); // raw lines of a peer; empty: a second start's request
    QTest::addColumn<LaunchToken>("sent");
    QTest::addColumn<LaunchToken>("received");
    const LaunchToken both{QStringLiteral("wl-token_42"), QStringLiteral("launcher-123-host-_TIME4711")};
    QTest::newRow("none") << QByteArray() << LaunchToken{} << LaunchToken{};
    QTest::newRow("both") << QByteArray() << both << both;
    QTest::newRow("start-up id only") << QByteArray() << LaunchToken{{}, both.startupId}
                                      << LaunchToken{{}, both.startupId};
    const LaunchToken gnome{{}, QStringLiteral("gnome-shell/Muralis Dynamic Wallpaper/4600-6-vm_TIME3824820")};
    QTest::newRow("GNOME's id with spaces arrives whole") << QByteArray() << gnome << gnome;
    const LaunchToken accented{QStringLiteral("jeton-\u00e9t\u00e9"), {}};
    QTest::newRow("not ASCII arrives whole") << QByteArray() << accented << accented;
    QTest::newRow("peer: a control character")
        << QByteArray("activation-token a\x01b\nactivate\n") << LaunchToken{} << LaunchToken{};
    QTest::newRow("peer: overlong") << "activation-token " + QByteArray(LaunchToken::MaximumLength + 1, 'x')
            + "\nactivate\n" << LaunchToken{}
                                    << LaunchToken{};
    QTest::newRow("peer: an unknown line between") << QByteArray("startup-id x_TIME1\nplease\nactivate\n")
                                                   << LaunchToken{} << LaunchToken{{}, QStringLiteral("x_TIME1")};
}

void TestSingleInstance::handOverCarriesTheLaunchersToken()
{
    QFETCH(QByteArray, said);
    QFETCH(LaunchToken, sent);
    QFETCH(LaunchToken, received);
    QTemporaryDir runtime;
    CopyOnAThread running(runtime.path());
    QVERIFY(running.claimAndRun());
    if (said.isEmpty()) {
        LocalSocketSingleInstance second(QStringLiteral("muralis.socket"), runtime.path());
        QVERIFY(!second.claim());
        QVERIFY(second.activateRunningCopy(sent));
    } else {
        QLocalSocket peer;
        peer.connectToServer(running.socketPath());
        QVERIFY(peer.waitForConnected(5000));
        peer.write(said);
        QVERIFY(peer.waitForBytesWritten(5000));
    }
    QTRY_COMPARE_WITH_TIMEOUT(running.asked.load(), 1, 5000);
    QCOMPARE(running.tokens().constFirst(), received);
}

void TestSingleInstance::launchTokenChecks_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("wellFormed");
    QTest::addColumn<qint64>("time"); // -1: none
    // What desktops really send: GNOME Shell names the application, spaces and all;
    // Plasma's ids are KStartupInfo's "host;seconds;microseconds;pid"; XFCE's panel
    // launches through GDK ("program-pid-host-application-sequence").
    QTest::newRow("GNOME's, with spaces")
        << "gnome-shell/Muralis Dynamic Wallpaper/4600-6-vm_TIME3824820" << true << 3824820LL;
    QTest::newRow("Plasma's") << "debian;1734421000;581200;2214_TIME1043210" << true << 1043210LL;
    QTest::newRow("XFCE's") << "xfce4-panel-1423-debian-muralis-0_TIME5551212" << true << 5551212LL;
    QTest::newRow("a Wayland token") << "6a1e4b2c-9f2d-4a0c-8f00-1d2e3f405060" << true << -1LL;
    QTest::newRow("time not at the end") << "x_TIME12y" << true << -1LL;
    QTest::newRow("time too large") << "x_TIME99999999999" << true << -1LL;
    QTest::newRow("not ASCII") << QStringLiteral("t\u00e9") << true << -1LL;
    QTest::newRow("only blanks") << "   " << false << -1LL;
    QTest::newRow("new line") << "a\nactivate" << false << -1LL;
    QTest::newRow("tab") << "a\tb" << false << -1LL;
    QTest::newRow("DEL") << "a\x7f" << false << -1LL;
    QTest::newRow("C1 control") << QStringLiteral("a\u0085b") << false << -1LL;
    QTest::newRow("overlong") << QString(LaunchToken::MaximumLength + 1, u'x') << false << -1LL;
}

void TestSingleInstance::launchTokenChecks()
{
    QFETCH(QString, token);
    QFETCH(bool, wellFormed);
    QFETCH(qint64, time);
    QCOMPARE(LaunchToken::checked(token), wellFormed ? token : QString());
    const std::optional<quint32> found = LaunchToken::startupTime(token);
    QCOMPARE(found ? qint64(*found) : -1LL, time);
}

// GLib before 2.76 (Debian 12's GNOME) sets only DESKTOP_STARTUP_ID, also on Wayland,
// where mutter takes it as an activation token: it reaches the running copy and is
// the token its window is activated with.
void TestSingleInstance::waylandHandOverWithOnlyTheStartupId()
{
    const QString id = QStringLiteral("gnome-shell/Muralis Dynamic Wallpaper/4600-6-vm_TIME3824820");
    const QByteArray oldToken = qgetenv("XDG_ACTIVATION_TOKEN");
    const QByteArray oldId = qgetenv("DESKTOP_STARTUP_ID");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qputenv("DESKTOP_STARTUP_ID", id.toUtf8());
    const LaunchToken launch = LaunchToken::fromEnvironment();
    qputenv("XDG_ACTIVATION_TOKEN", oldToken);
    qputenv("DESKTOP_STARTUP_ID", oldId);

    QTemporaryDir runtime;
    CopyOnAThread running(runtime.path());
    QVERIFY(running.claimAndRun());
    LocalSocketSingleInstance second(QStringLiteral("muralis.socket"), runtime.path());
    QVERIFY(!second.claim());
    QVERIFY(second.activateRunningCopy(launch));
    QTRY_COMPARE_WITH_TIMEOUT(running.asked.load(), 1, 5000);
    QCOMPARE(running.tokens().constFirst().waylandToken(), id);
    // A launcher's own Wayland token wins where both came.
    QCOMPARE((LaunchToken{QStringLiteral("wl"), id}.waylandToken()), QStringLiteral("wl"));
}

// Another start's request to quit reaches the running copy, which answers before it
// ends; it shows nothing.
void TestSingleInstance::quitRequestReachesTheRunningCopy()
{
    QTemporaryDir runtime;
    CopyOnAThread running(runtime.path());
    QVERIFY(running.claimAndRun());
    LocalSocketSingleInstance second(QStringLiteral("muralis.socket"), runtime.path());
    QVERIFY(!second.claim());
    QVERIFY(second.quitRunningCopy());
    QTRY_COMPARE_WITH_TIMEOUT(running.quits.load(), 1, 5000);
    QCOMPARE(running.asked.load(), 0);
}

// A copy that is stopped or hangs still has its connections taken by the system:
// a start that went by that alone would say "already running" and show nothing.
// Without the copy's answer in time, the hand-over failed.
void TestSingleInstance::copyThatTakesTheRequestButNeverAnswersIsNotHandedOver()
{
    QTemporaryDir runtime;
    LocalSocketSingleInstance second(QStringLiteral("muralis.socket"), runtime.path());
    // The stopped copy holds its lock and its socket.
    const int lock = ::open(QFile::encodeName(second.socketPath() + QStringLiteral(".running")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0);
    const int listener = listenWithoutAnswering(second.socketPath());
    QVERIFY(listener >= 0);

    QVERIFY(!second.claim());
    second.setAnswerTimeout(std::chrono::milliseconds(500));
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!second.activateRunningCopy({}));
    QVERIFY(waited.elapsed() >= 400);
    QVERIFY(waited.elapsed() < 5000);
    QVERIFY(!second.quitRunningCopy());
    ::close(listener);
    ::close(lock);
}

void TestSingleInstance::nameIsFreeOnceTheCopyEnds()
{
    QTemporaryDir runtime;
    auto first = std::make_unique<LocalSocketSingleInstance>(QStringLiteral("muralis.socket"), runtime.path());
    QVERIFY(first->claim());
    first.reset();
    LocalSocketSingleInstance next(QStringLiteral("muralis.socket"), runtime.path());
    QVERIFY(!next.activateRunningCopy({}));
    QVERIFY(next.claim());
}

void TestSingleInstance::socketLeftByACrashedCopyDoesNotBlock()
{
    QTemporaryDir runtime;
    LocalSocketSingleInstance next(QStringLiteral("muralis.socket"), runtime.path());
    QVERIFY(leaveDeadSocket(next.socketPath()));
    QVERIFY(!next.activateRunningCopy({}));
    QVERIFY(next.claim());
    // It listens again: a later copy finds it.
    LocalSocketSingleInstance later(QStringLiteral("muralis.socket"), runtime.path());
    QVERIFY(!later.claim());
}

void TestSingleInstance::differentNamesDoNotMeet()
{
    QTemporaryDir runtime;
    LocalSocketSingleInstance one(QStringLiteral("one.socket"), runtime.path());
    LocalSocketSingleInstance other(QStringLiteral("other.socket"), runtime.path());
    QVERIFY(one.claim());
    QVERIFY(other.claim());
}

void TestSingleInstance::oneCopyWhateverStandsAtTheSocket_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("reachable"); // whether a second start still reaches the first
    QTest::newRow("folder where the socket goes: moved aside") << "folder" << true;
    QTest::newRow("socket removed while the copy runs") << "removed" << false;
}

// The copy is claimed by its lock, not by its socket: whatever happens to the
// socket, a second start never runs beside the first.
void TestSingleInstance::oneCopyWhateverStandsAtTheSocket()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, reachable);
    QTemporaryDir runtime;
    CopyOnAThread running(runtime.path());
    const QString socket = running.socketPath();
    if (obstacle == QStringLiteral("folder")) {
        QVERIFY(QDir().mkpath(socket));
        QFile note(socket + QStringLiteral("/note.txt"));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("kept");
    }
    QVERIFY(running.claimAndRun());
    if (obstacle == QStringLiteral("removed"))
        QVERIFY(QFile::remove(socket));

    LocalSocketSingleInstance second(QStringLiteral("muralis.socket"), runtime.path());
    QVERIFY(!second.claim());
    QCOMPARE(second.activateRunningCopy({}), reachable);
    if (obstacle == QStringLiteral("folder")) {
        // What stood there is kept, under another name.
        const QStringList aside = QDir(runtime.path()).entryList({QStringLiteral("muralis.socket.in-the-way-*")});
        QCOMPARE(aside.size(), 1);
        QVERIFY(QFile::exists(runtime.filePath(aside.first()) + QStringLiteral("/note.txt")));
    }
}

MURALIS_TEST_MAIN(TestSingleInstance)

} // namespace tst_singleinstance

#include "tst_singleinstance.moc"
