#include "support/TestMain.h"

#include "platform/LocalSocketSingleInstance.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace muralis;

// One running copy per user, over a real local socket: a second copy finds the
// first and hands over to it; nothing a copy left behind when it ended (or
// crashed) keeps the next one from starting.
class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondCopyFindsTheFirstAndHandsOver();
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

} // namespace

void TestSingleInstance::secondCopyFindsTheFirstAndHandsOver()
{
    QTemporaryDir runtime;
    LocalSocketSingleInstance first(QStringLiteral("muralis.socket"), runtime.path());
    LocalSocketSingleInstance second(QStringLiteral("muralis.socket"), runtime.path());
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    QSignalSpy secondAsked(&second, &SingleInstance::activationRequested);

    QVERIFY(first.claim());
    QVERIFY(!second.claim());
    QVERIFY(!second.claim()); // and again: the first still runs
    QVERIFY(second.activateRunningCopy());
    QVERIFY(asked.wait(5000));
    QCOMPARE(asked.count(), 1);
    // A start that only looked (a start at login) asked for nothing.
    QTest::qWait(50);
    QCOMPARE(asked.count(), 1);
    QCOMPARE(secondAsked.count(), 0);
    // The socket is the user's own.
    QCOMPARE(QFileInfo(first.socketPath()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
             QFileDevice::Permissions());
}

void TestSingleInstance::nameIsFreeOnceTheCopyEnds()
{
    QTemporaryDir runtime;
    auto first = std::make_unique<LocalSocketSingleInstance>(QStringLiteral("muralis.socket"), runtime.path());
    QVERIFY(first->claim());
    first.reset();
    LocalSocketSingleInstance next(QStringLiteral("muralis.socket"), runtime.path());
    QVERIFY(!next.activateRunningCopy());
    QVERIFY(next.claim());
}

void TestSingleInstance::socketLeftByACrashedCopyDoesNotBlock()
{
    QTemporaryDir runtime;
    LocalSocketSingleInstance next(QStringLiteral("muralis.socket"), runtime.path());
    QVERIFY(leaveDeadSocket(next.socketPath()));
    QVERIFY(!next.activateRunningCopy());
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
    LocalSocketSingleInstance first(QStringLiteral("muralis.socket"), runtime.path());
    const QString socket = first.socketPath();
    if (obstacle == "folder") {
        QVERIFY(QDir().mkpath(socket));
        QFile note(socket + "/note.txt");
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("kept");
    }
    QVERIFY(first.claim());
    if (obstacle == "removed")
        QVERIFY(QFile::remove(socket));

    LocalSocketSingleInstance second(QStringLiteral("muralis.socket"), runtime.path());
    QVERIFY(!second.claim());
    QCOMPARE(second.activateRunningCopy(), reachable);
    if (obstacle == "folder") {
        // What stood there is kept, under another name.
        const QStringList aside = QDir(runtime.path()).entryList({"muralis.socket.in-the-way-*"});
        QCOMPARE(aside.size(), 1);
        QVERIFY(QFile::exists(runtime.filePath(aside.first()) + "/note.txt"));
    }
}

MURALIS_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
