#include "support/TestMain.h"

#include "support/TestHttpServer.h"

#include <QProcess>
#include <QProcessEnvironment>

using namespace muralis;
using namespace muralis::test;

// The program itself, started as a person's desktop would start it (on the
// offscreen platform, with its own home folder and a local catalogue), then ended
// by a termination signal: every service is torn down before the process ends,
// with requests still in flight, and the process exits cleanly.
class TestProgramExit : public QObject {
    Q_OBJECT
private slots:
    void terminationSignalEndsTheProgramCleanly();
};

void TestProgramExit::terminationSignalEndsTheProgramCleanly()
{
    TestHttpServer server;
    server.setHolding(true); // the first search and the self-test are still waiting at the end
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(name), dir);
    }
    env.insert(QStringLiteral("MURALIS_DEFAULT_API_KEY"), QStringLiteral("exit0test0key"));
    env.insert(QStringLiteral("MURALIS_CATALOGUE_PHOTO_BASE"), server.url(QStringLiteral("/v1")).toString());
    env.insert(QStringLiteral("MURALIS_CATALOGUE_VIDEO_BASE"), server.url(QStringLiteral("/videos")).toString());
    env.insert(QStringLiteral("MURALIS_SERVICE_BASE"), server.url().toString());

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;
    connect(&program, &QProcess::readyRead, &program, [&] { output += program.readAll(); });
    program.start(QStringLiteral(MURALIS_PROGRAM), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    // Up, its window shown and the catalogue asked: the online page's search and,
    // 3 s after the start, the self-test.
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("[App] Muralis started"), 30'000);
    QVERIFY2(server.waitForRequests(3, 30'000), output.constData());

    program.terminate(); // SIGTERM
    QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 30'000);
    output += program.readAll();
    QVERIFY2(output.contains("[App] Quitting on signal 15"), output.constData());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, output.constData());
    for (const char* trouble : {"QThread: Destroyed", "was asked for before the program's services were built",
                                "ERROR: AddressSanitizer", "runtime error:"})
        QVERIFY2(!output.contains(trouble), output.constData());
}

MURALIS_TEST_MAIN(TestProgramExit)
#include "tst_programexit.moc"
