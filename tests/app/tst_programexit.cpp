#include "support/TestMain.h"

#include "support/CatalogueFixtures.h"
#include "support/TestHttpServer.h"

#include "catalog/DownloadedItem.h"
#include "catalog/FavoriteItem.h"
#include "catalog/WallpaperItem.h"
#include "engine/VideoWallpaperMemory.h"
#include "platform/JsonUserDefaults.h"
#include "support/FfmpegClip.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

#include <sys/stat.h>

#include <memory>

namespace tst_programexit {

using namespace muralis;
using namespace muralis::test;

// The program itself, started as a person's desktop would start it (on the
// offscreen platform, with its own home folder and a local catalogue), then ended
// by a termination signal: every service is torn down before the process ends,
// with requests still in flight, and the process exits cleanly. Only one copy runs
// per user: a second start hands over to the running one.
class TestProgramExit : public QObject {
    Q_OBJECT
private slots:
    void terminationSignalEndsTheProgramCleanly();
    void endingWhileAWallpaperWaitsForItsDownload();
    void secondStartHandsOverToTheRunningCopy_data();
    void secondStartHandsOverToTheRunningCopy();
    void copyThatCrashedDoesNotBlockTheNextStart();
    void commandLineAndNoDesktopEndAtOnce_data();
    void commandLineAndNoDesktopEndAtOnce();
    void qtOptionsAndTheLoginOptionStart();
    void secondStartBesideAStoppedCopySaysSoAndFails();
    void preferencesThatAreAFifoDoNotHangTheStart();
    void downloadsSurviveAStartWithTheHomeReachedThroughALink();
    void videoWallpaperOfACopiedHomePlaysFromItsCopy();
};

namespace {

// A home folder of its own and the local catalogue for the copies of the program
// a test starts.
struct Desktop {
    TestHttpServer server;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    Desktop()
    {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = folder(name);
            QDir().mkpath(dir);
            QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            env.insert(QString::fromLatin1(name), dir);
        }
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        env.insert(QStringLiteral("MURALIS_DEFAULT_API_KEY"), QStringLiteral("exit0test0key"));
        env.insert(QStringLiteral("MURALIS_CATALOGUE_PHOTO_BASE"), server.url(QStringLiteral("/v1")).toString());
        env.insert(QStringLiteral("MURALIS_CATALOGUE_VIDEO_BASE"), server.url(QStringLiteral("/videos")).toString());
        env.insert(QStringLiteral("MURALIS_SERVICE_BASE"), server.url().toString());
    }
    QString folder(const char* xdgName) const { return home.filePath(QString::fromLatin1(xdgName).toLower()); }
};

// One copy of the program and everything it wrote to its output.
struct Copy {
    QProcess process;
    QByteArray output;

    Copy(const Desktop& desktop, const QStringList& arguments = {})
    {
        process.setProcessEnvironment(desktop.env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, &process, [this] { output += process.readAll(); });
        process.start(QStringLiteral(MURALIS_PROGRAM), arguments);
    }
    ~Copy()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10'000);
        }
    }
    bool started()
    {
        return QTest::qWaitFor([this] { return output.contains("Muralis started"); }, 30'000);
    }
    bool ended()
    {
        const bool done = QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; }, 30'000);
        output += process.readAll();
        return done;
    }
    // Ended by itself or by a signal it handles, with status 0 and nothing untoward said.
    void checkCleanExit()
    {
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, output.constData());
        for (const char* trouble : {"QThread: Destroyed", "was asked for before the program's services were built",
                                    "ERROR: AddressSanitizer", "runtime error:", "ThreadSanitizer"})
            QVERIFY2(!output.contains(trouble), output.constData());
    }
    void terminateCleanly()
    {
        process.terminate(); // SIGTERM
        QVERIFY(ended());
        QVERIFY2(output.contains("Quitting on signal 15"), output.constData());
        checkCleanExit();
    }
};

} // namespace

void TestProgramExit::terminationSignalEndsTheProgramCleanly()
{
    Desktop desktop;
    desktop.server.setHolding(true); // the first search and the connection check are still waiting at the end
    Copy program(desktop);
    QVERIFY2(program.process.waitForStarted(), qPrintable(program.process.errorString()));
    // Up, its window shown and the catalogue asked: the online page's search and,
    // 3 s after the start, the connection check.
    QVERIFY(program.started());
    QVERIFY2(desktop.server.waitForRequests(2, 30'000), program.output.constData());
    program.terminateCleanly();
}

void TestProgramExit::endingWhileAWallpaperWaitsForItsDownload()
{
    Desktop desktop;
    // An automatic change is overdue: the program changes the wallpaper at once.
    {
        JsonUserDefaults preferences(desktop.folder("XDG_CONFIG_HOME") + QStringLiteral("/muralis/preferences.json"));
        preferences.setValue(QStringLiteral("WallpaperChangeFrequency"), QStringLiteral("hourly"));
        preferences.setValue(QStringLiteral("WallpaperChangeMode"), QStringLiteral("random"));
        preferences.setValue(QStringLiteral("WallpaperSources"), QStringList{QStringLiteral("online")});
        preferences.setValue(QStringLiteral("LastAutomaticWallpaperChangeDate"),
                             QDateTime::currentDateTime().addDays(-2));
        preferences.flush();
    }
    // The catalogue answers at once; every picture trickles in, far too slowly to end.
    const QUrl media = desktop.server.url();
    desktop.server.route("GET", QStringLiteral("/v1/*"),
                         HttpResponse::json(CatalogueFixtures::photosPage(
                             {CatalogueFixtures::photo(1, media), CatalogueFixtures::photo(2, media)}, 1, 15, 2)));
    HttpResponse trickle = HttpResponse::bytes(QByteArray(4 * 1024 * 1024, 'x'), "image/jpeg");
    trickle.pieceSize = 512;
    trickle.pieceDelayMs = 200;
    desktop.server.route("GET", QStringLiteral("/media/*"), trickle);

    Copy program(desktop);
    QVERIFY(program.started());
    // The change's picture is on its way and the wallpaper request waits for it.
    QVERIFY2(QTest::qWaitFor([&] { return program.output.contains("The wallpaper waits for its download: "); }, 30'000),
             program.output.constData());
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QList<HttpRequest> requests = desktop.server.requests();
            return std::any_of(requests.begin(), requests.end(),
                               [](const HttpRequest& r) { return r.path.startsWith(u"/media/"); });
        },
        30'000));
    // Real time: the first pieces reach the program, which tells nothing of them.
    QTest::qWait(300);
    program.terminateCleanly();
}

void TestProgramExit::secondStartHandsOverToTheRunningCopy_data()
{
    QTest::addColumn<bool>("folderAtTheSocket");
    QTest::newRow("plain") << false;
    QTest::newRow("a folder where the socket goes") << true;
}

void TestProgramExit::secondStartHandsOverToTheRunningCopy()
{
    QFETCH(bool, folderAtTheSocket);
    Desktop desktop;
    desktop.server.setHolding(true);
    if (folderAtTheSocket)
        QVERIFY(QDir().mkpath(QDir(desktop.folder("XDG_RUNTIME_DIR")).filePath(QStringLiteral("muralis.socket"))));
    Copy first(desktop);
    QVERIFY(first.started());

    // A start by hand asks the running copy for its window, handing it the token its
    // launcher gave it, and ends.
    desktop.env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("launcher-token-1"));
    Copy second(desktop);
    desktop.env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    QVERIFY(second.ended());
    second.checkCleanExit();
    QVERIFY2(!second.output.contains("Muralis started"), second.output.constData());
    QVERIFY2(second.output.contains("Already running"), second.output.constData());
    QVERIFY2(
        QTest::qWaitFor(
            [&] { return first.output.contains("Another start asked for the main window, with its launcher's token"); },
            10'000),
        first.output.constData());

    // A start at login just ends.
    Copy atLogin(desktop, {QStringLiteral("-launched-at-login")});
    QVERIFY(atLogin.ended());
    atLogin.checkCleanExit();
    QVERIFY2(!atLogin.output.contains("Muralis started"), atLogin.output.constData());
    // Real time: a request from the start at login would reach the running copy, another
    // process, over its local socket; none is awaited.
    QTest::qWait(300);
    QCOMPARE(first.output.count("Another start asked for the main window"), 1);

    // GNOME's launcher (GLib before 2.76) sets only a start-up id, spaces and all.
    desktop.env.insert(QStringLiteral("DESKTOP_STARTUP_ID"),
                       QStringLiteral("gnome-shell/Muralis Dynamic Wallpaper/4600-6-vm_TIME3824820"));
    Copy fromTheDash(desktop);
    desktop.env.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
    QVERIFY(fromTheDash.ended());
    fromTheDash.checkCleanExit();
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return first.output.count("Another start asked for the main window, with its launcher's token")
                         == 2;
                 },
                 10'000),
             first.output.constData());

    // The desktop entry's quit action ends the running copy, cleanly, and itself.
    Copy quit(desktop, {QStringLiteral("--quit")});
    QVERIFY(quit.ended());
    quit.checkCleanExit();
    QVERIFY2(!quit.output.contains("Muralis started"), quit.output.constData());
    QVERIFY(first.ended());
    QVERIFY2(first.output.contains("Another start asked the program to quit"), first.output.constData());
    first.checkCleanExit();
}

void TestProgramExit::copyThatCrashedDoesNotBlockTheNextStart()
{
    Desktop desktop;
    desktop.server.setHolding(true);
    {
        Copy crashed(desktop);
        QVERIFY(crashed.started());
        crashed.process.kill(); // SIGKILL: nothing is cleaned up
        QVERIFY(crashed.ended());
    }
    Copy next(desktop);
    QVERIFY2(next.started(), next.output.constData());
    next.terminateCleanly();
}

// "--help" and "--version" print and end, as every desktop program's do, with a
// desktop or without; started where there is no desktop at all (over ssh), or where
// the desktop the environment names has ended, the program says so and ends with an
// error instead of running unseen or aborting. An option it does not know is
// refused with the usage.
void TestProgramExit::commandLineAndNoDesktopEndAtOnce_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment"); // NAME=value; a desktop is one Qt offers when empty
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("said");
    const QString help
        = L(QStringLiteral("command_line_help")).replace(QStringLiteral("{program}"), QStringLiteral("muralis"));
    const QString version = L(QStringLiteral("app_name")) + QLatin1Char(' ') + QCoreApplication::applicationVersion();
    const QString noDesktop = L(QStringLiteral("no_desktop_found"));
    auto notAnswering = [](const QString& variables) {
        return L(QStringLiteral("desktop_not_answering")).replace(QStringLiteral("{variables}"), variables);
    };
    auto unknown = [](const QString& option) {
        return L(QStringLiteral("unknown_option")).replace(QStringLiteral("{option}"), option);
    };
    const QStringList none{QStringLiteral("-")}; // neither DISPLAY nor WAYLAND_DISPLAY, no Qt platform
    const QStringList deadWayland{QStringLiteral("WAYLAND_DISPLAY=wayland-gone")};
    const QStringList deadX11{QStringLiteral("DISPLAY=:987")};
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << QStringList() << 0 << QStringList{help};
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << QStringList() << 0 << QStringList{help};
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << QStringList() << 0 << QStringList{version};
    QTest::newRow("help without a desktop") << QStringList{QStringLiteral("--help")} << none << 0 << QStringList{help};
    QTest::newRow("no desktop") << QStringList{} << none << 1 << QStringList{noDesktop};
    QTest::newRow("no desktop, at login")
        << QStringList{QStringLiteral("-launched-at-login")} << none << 1 << QStringList{noDesktop};
    QTest::newRow("Wayland gone") << QStringList{} << deadWayland << 1
                                  << QStringList{notAnswering(QStringLiteral("WAYLAND_DISPLAY=wayland-gone"))};
    QTest::newRow("X server gone, at login") << QStringList{QStringLiteral("-launched-at-login")} << deadX11 << 1
                                             << QStringList{notAnswering(QStringLiteral("DISPLAY=:987"))};
    QTest::newRow("both gone") << QStringList{}
                               << deadWayland
            + deadX11 << 1 << QStringList{notAnswering(QStringLiteral("WAYLAND_DISPLAY=wayland-gone, DISPLAY=:987"))};
    QTest::newRow("X11 chosen, and gone")
        << QStringList{} << deadX11 + QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb")} << 1
        << QStringList{notAnswering(QStringLiteral("DISPLAY=:987"))};
    QTest::newRow("a list of platforms: Qt's to try")
        << QStringList{QStringLiteral("--bogus")}
        << deadWayland + QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland;offscreen")} << 2
        << QStringList{unknown(QStringLiteral("--bogus"))};
    QTest::newRow("quit with no copy running: ends")
        << QStringList{QStringLiteral("--quit")} << QStringList() << 0 << QStringList{};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << QStringList() << 2
                                    << QStringList{unknown(QStringLiteral("--bogus")), help};
    QTest::newRow("unknown word after a known option")
        << QStringList{QStringLiteral("-launched-at-login"), QStringLiteral("photos")} << QStringList() << 2
        << QStringList{unknown(QStringLiteral("photos")), help};
}

void TestProgramExit::commandLineAndNoDesktopEndAtOnce()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(int, exitCode);
    QFETCH(QStringList, said);
    Desktop place;
    if (!environment.isEmpty())
        place.env.remove(QStringLiteral("QT_QPA_PLATFORM")); // nor DISPLAY, nor WAYLAND_DISPLAY
    for (const QString& setting : std::as_const(environment))
        if (setting.contains(u'='))
            place.env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    Copy program(place, arguments);
    QVERIFY(program.ended());
    const QString output = QString::fromUtf8(program.output);
    for (const QString& text : std::as_const(said))
        QVERIFY2(output.contains(text), qPrintable(output));
    QVERIFY2(!output.contains(QLatin1String("Muralis started")), qPrintable(output));
    QVERIFY2(!output.contains(QLatin1String("Reinstalling")), qPrintable(output));
    QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process.exitCode(), exitCode);
    QVERIFY(!QFile::exists(QDir(place.folder("XDG_RUNTIME_DIR")).filePath(QStringLiteral("muralis.socket"))));
}

// Qt's own options are Qt's, taken before the program looks at what is left.
void TestProgramExit::qtOptionsAndTheLoginOptionStart()
{
    Desktop desktop;
    desktop.server.setHolding(true);
    desktop.env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    Copy program(desktop,
                 {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style"),
                  QStringLiteral("fusion"), QStringLiteral("-launched-at-login")});
    QVERIFY2(program.started(), program.output.constData());
    program.terminateCleanly();
}

// A copy that is stopped (or hangs) still has its socket taken by the system: the
// second start waits for its answer, says that it does not answer, and fails.
void TestProgramExit::secondStartBesideAStoppedCopySaysSoAndFails()
{
    Desktop desktop;
    desktop.server.setHolding(true);
    Copy first(desktop);
    QVERIFY(first.started());
    const qint64 pid = first.process.processId();
    QVERIFY(::kill(pid_t(pid), SIGSTOP) == 0);

    Copy second(desktop);
    QVERIFY(second.ended());
    QVERIFY2(second.process.exitStatus() == QProcess::NormalExit && second.process.exitCode() == 1,
             second.output.constData());
    QVERIFY2(second.output.contains("is already running but does not answer"), second.output.constData());
    QVERIFY2(!second.output.contains("Muralis started"), second.output.constData());

    QVERIFY(::kill(pid_t(pid), SIGCONT) == 0);
    first.terminateCleanly();
}

// Preferences that are a FIFO would block the start before any window shows: the
// program starts, keeps the FIFO aside, and writes its preferences anew.
void TestProgramExit::preferencesThatAreAFifoDoNotHangTheStart()
{
    Desktop desktop;
    desktop.server.setHolding(true);
    const QString folder = desktop.folder("XDG_CONFIG_HOME") + QStringLiteral("/muralis");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::mkfifo(QFile::encodeName(folder + QStringLiteral("/preferences.json")).constData(), 0600) == 0);

    Copy program(desktop);
    QVERIFY2(program.started(), program.output.constData());
    QVERIFY2(program.output.contains("not a regular file"), program.output.constData());
    QCOMPARE(QDir(folder).entryList({QStringLiteral("preferences.json.corrupt-*")}, QDir::System).size(), 1);
    program.terminateCleanly();
    QVERIFY(QFileInfo(folder + QStringLiteral("/preferences.json")).isFile());
}

// The home folder reached through a link (as "/home" -> "/var/home" on some systems),
// with the records naming the files by the other spelling: every listed download
// stays, and the records name them as the folder is spelled now.
void TestProgramExit::downloadsSurviveAStartWithTheHomeReachedThroughALink()
{
    Desktop desktop;
    desktop.server.setHolding(true);
    const QString real = desktop.home.filePath(QStringLiteral("var-home"));
    const QString linked = desktop.home.filePath(QStringLiteral("home-link"));
    QVERIFY(QDir().mkpath(real + QStringLiteral("/xdg_data_home")));
    QVERIFY(QFile::link(real, linked));
    desktop.env.insert(QStringLiteral("HOME"), linked);
    desktop.env.insert(QStringLiteral("XDG_DATA_HOME"), linked + QStringLiteral("/xdg_data_home"));
    const QString data = real + QStringLiteral("/xdg_data_home/muralis");
    const QString downloads = data + QStringLiteral("/WallpaperDownloads");
    QVERIFY(QDir().mkpath(downloads + QStringLiteral("/Thumbnails")));

    QJsonArray records;
    QStringList files;
    for (int n = 1; n <= 2; ++n) {
        const QString name = QStringLiteral("photo_%1_large.jpg").arg(n);
        const QString thumb = QStringLiteral("thumb_photo_%1.jpg").arg(n);
        for (const QString& path :
             QStringList{downloads + u'/' + name, downloads + QStringLiteral("/Thumbnails/") + thumb}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("picture");
            files << path;
        }
        // Written when HOME was the real folder.
        WallpaperItem item;
        item.id = QStringLiteral("photo_%1").arg(n);
        item.width = 1920;
        item.height = 1080;
        item.photographer = QStringLiteral("Ana");
        item.originalUrl = QStringLiteral("https://x.invalid/%1.jpg").arg(n);
        DownloadedItem record;
        record.id = newRecordId();
        record.fileName = name;
        record.filePath = downloads + u'/' + name;
        record.thumbnailPath = downloads + QStringLiteral("/Thumbnails/") + thumb;
        record.wallpaper = item;
        record.downloadDate = QDateTime::currentDateTimeUtc();
        record.resolution = QStringLiteral("large");
        record.fileSize = 7;
        records.append(record.toJson());
    }
    QFile list(data + QStringLiteral("/downloaded_items.json"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(QJsonDocument(records).toJson());
    list.close();

    Copy program(desktop);
    QVERIFY2(program.started(), program.output.constData());
    // The lists are read and swept on a worker after the start; then the records, which
    // name their files under the real folder's spelling, are saved as they are now.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return program.output.contains(
                         "Records naming their files under another spelling of the folder: 2");
                 },
                 30'000),
             program.output.constData());
    program.terminateCleanly();
    for (const QString& path : std::as_const(files))
        QVERIFY2(QFileInfo::exists(path), qPrintable(path + u'\n' + QString::fromLocal8Bit(program.output)));
    QVERIFY2(!program.output.contains("Damaged download record"), program.output.constData());
}

// The home copied to another disk and the old one removed: the remembered video
// wallpaper, a download of the library, is found as the copy in the library now,
// checked whole, remembered there and played again; the records use the copy too.
void TestProgramExit::videoWallpaperOfACopiedHomePlaysFromItsCopy()
{
    Desktop desktop;
    desktop.server.setHolding(true);
    const QString data = desktop.folder("XDG_DATA_HOME") + QStringLiteral("/muralis");
    const QString downloads = data + QStringLiteral("/WallpaperDownloads");
    QVERIFY(QDir().mkpath(downloads));
    const QString clip = downloads + QStringLiteral("/video_7_large.mp4");
    if (!makeClip(clip,
                  {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("testsrc=size=160x120:rate=25:duration=2"), QStringLiteral("-c:v"),
                   QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")}))
        QSKIP("ffmpeg could not make the test clip");
    // Written under the old home, which is gone.
    const QString oldClip
        = QStringLiteral("/nonexistent-old-disk/me/.local/share/muralis/WallpaperDownloads/video_7_large.mp4");
    {
        WallpaperItem item;
        item.id = QStringLiteral("video_7");
        item.isVideo = true;
        item.width = 160;
        item.height = 120;
        item.originalUrl = QStringLiteral("https://x.invalid/7.mp4");
        DownloadedItem record;
        record.id = newRecordId();
        record.fileName = QStringLiteral("video_7_large.mp4");
        record.filePath = oldClip;
        record.wallpaper = item;
        record.downloadDate = QDateTime::currentDateTimeUtc();
        record.resolution = QStringLiteral("large");
        record.fileSize = QFileInfo(clip).size();
        QFile list(data + QStringLiteral("/downloaded_items.json"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(QJsonDocument(QJsonArray{record.toJson()}).toJson());
    }
    const QString preferences = desktop.folder("XDG_CONFIG_HOME") + QStringLiteral("/muralis/preferences.json");
    {
        QDir().mkpath(QFileInfo(preferences).absolutePath());
        JsonUserDefaults defaults(preferences);
        defaults.setValue(VideoWallpaperMemory::PreferenceKey,
                          VideoWallpaperMemory::encode({std::nullopt, oldClip, false, true}));
        defaults.flush();
    }

    Copy program(desktop);
    QVERIFY2(program.started(), program.output.constData());
    QVERIFY2(QTest::qWaitFor([&] { return program.output.contains("Video wallpaper restored:"); }, 30'000),
             program.output.constData());
    program.terminateCleanly();
    const QString output = QString::fromLocal8Bit(program.output);
    QVERIFY2(output.contains(QStringLiteral("is the library's \"%1\"").arg(clip)), qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("not reachable now")), qPrintable(output));
    QVERIFY2(!output.contains(QStringLiteral("it is forgotten")), qPrintable(output));
    // Started from the copy (this desktop, offscreen, has no way to show a video: the
    // start ends there, never at its file).
    const QString restored = output.section(QStringLiteral("Video wallpaper restored: "), 1).section(u'\n', 0, 0);
    QVERIFY2(restored.endsWith(QStringLiteral("(\"%1\")").arg(clip)), qPrintable(output));
    JsonUserDefaults after(preferences);
    const std::optional<RememberedVideoWallpaper> remembered
        = VideoWallpaperMemory::decode(after.value(VideoWallpaperMemory::PreferenceKey).toString());
    QVERIFY(remembered);
    QCOMPARE(remembered->filePath, clip);
    QVERIFY(remembered->muted);
    const QJsonArray records = QJsonDocument::fromJson([&] {
                                   QFile list(data + QStringLiteral("/downloaded_items.json"));
                                   return list.open(QIODevice::ReadOnly) ? list.readAll() : QByteArray();
                               }())
                                   .array();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().toObject().value(QStringLiteral("filePath")).toString(), clip);
}

MURALIS_TEST_MAIN(TestProgramExit)

} // namespace tst_programexit

#include "tst_programexit.moc"
