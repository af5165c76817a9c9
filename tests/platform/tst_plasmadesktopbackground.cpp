// Plasma's pictures against a stand-in plasmashell on a private bus of our own:
// Plasma 5.27's shell (desktop scripts only) and Plasma 6's (setWallpaper too).

#include "base/FileNames.h"
#include "platform/PlasmaDesktopBackground.h"
#include "support/PrivateSessionBus.h"
#include "support/TestMain.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

namespace tst_plasmadesktopbackground {

using namespace muralis;

namespace {

const QString kScriptHead = QStringLiteral("var muralisImage = ");

// What a stand-in shell learnt of one script: the data of its first line, and
// the rest, which must not depend on the data.
struct ReadScript {
    bool parsed = false;
    QString uri;
    int screen = -1;
    QPoint place;
    QString body;
};

// Reads the script as a JavaScript engine reads its first statement: a JSON array
// literal (JSON's strings and numbers are the script's own) up to the line's end.
ReadScript readScript(const QString& script)
{
    ReadScript read;
    const qsizetype lineEnd = script.indexOf(QLatin1Char('\n'));
    if (!script.startsWith(kScriptHead) || lineEnd < 0 || script.at(lineEnd - 1) != QLatin1Char(';'))
        return read;
    const QString literal = script.mid(kScriptHead.size(), lineEnd - 1 - kScriptHead.size());
    QJsonParseError error;
    const QJsonDocument data = QJsonDocument::fromJson(literal.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !data.isArray() || data.array().size() != 4)
        return read;
    read.parsed = true;
    read.uri = data.array().at(0).toString();
    read.screen = data.array().at(1).toInt(-1);
    read.place = QPoint(data.array().at(2).toInt(), data.array().at(3).toInt());
    read.body = script.mid(lineEnd + 1);
    return read;
}

// plasmashell of Plasma 5.27: desktop scripts, one desktop per screen, 1920 pixels
// wide side by side. As the script does, the screen at the place named wins over
// the number. A script for a screen without a desktop fails, as the real one's
// error does.
class Plasma5Shell : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")
public:
    int screenCount = 2;
    QStringList scripts;
    QMap<int, QString> images; // screen -> URI

public slots:
    Q_SCRIPTABLE void evaluateScript(const QString& script)
    {
        scripts.append(script);
        const ReadScript read = readScript(script);
        if (!read.parsed) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("SyntaxError"));
            return;
        }
        int screen = read.screen;
        if (read.place.y() == 0 && read.place.x() % 1920 == 0 && read.place.x() / 1920 < screenCount)
            screen = read.place.x() / 1920;
        if (screen < 0 || screen >= screenCount) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("Error: no desktop on screen %1").arg(screen));
            return;
        }
        images.insert(screen, read.uri);
    }
};

// plasmashell of Plasma 6: setWallpaper beside the scripts.
class Plasma6Shell : public Plasma5Shell {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")
public:
    int setWallpaperCalls = 0;

public slots:
    Q_SCRIPTABLE void setWallpaper(const QString& plugin, const QVariantMap& parameters, uint screen)
    {
        ++setWallpaperCalls;
        if (plugin != QLatin1String("org.kde.image") || int(screen) >= screenCount) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Invalid screen"));
            return;
        }
        images.insert(int(screen), parameters.value(QStringLiteral("Image")).toString());
    }
};

Displays::Screen screenNumbered(int mainFirstIndex, int place = -1)
{
    Displays::Screen s;
    s.number = 10 + mainFirstIndex;
    s.outputName = QStringLiteral("HDMI-%1").arg(mainFirstIndex);
    s.geometry = QRect(1920 * (place < 0 ? mainFirstIndex : place), 0, 1920, 1080);
    s.mainFirstIndex = mainFirstIndex;
    return s;
}

// Sets from a worker, as the program does; the stand-in answers on this thread.
std::optional<QString> setFromWorker(PlasmaDesktopBackground& background, const QString& path,
                                     const Displays::Screen& screen)
{
    std::optional<QString> result;
    std::unique_ptr<QThread> worker(QThread::create([&] { result = background.setImage(path, screen); }));
    worker->start();
    const QDeadlineTimer deadline(20000);
    while (!worker->isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker->wait();
    return result;
}

} // namespace

class TestPlasmaDesktopBackground : public QObject {
    Q_OBJECT

private:
    test::PrivateSessionBus m_bus;
    QTemporaryDir m_dir;

    // Puts `shell` on the bus as plasmashell, on a connection of its own.
    QDBusConnection serve(QObject& shell)
    {
        QDBusConnection connection = m_bus.connect(QStringLiteral("plasmashell"));
        connection.registerObject(QStringLiteral("/PlasmaShell"), &shell, QDBusConnection::ExportScriptableSlots);
        connection.registerService(QStringLiteral("org.kde.plasmashell"));
        return connection;
    }

    QString file(const QString& name) { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (test::PrivateSessionBus::daemonPath().isEmpty())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(m_bus.start());
    }

    // Each screen gets its own picture, on either shell, whichever call it offers.
    void setsEachScreensPicture_data()
    {
        QTest::addColumn<int>("plasma");
        QTest::newRow("Plasma 5.27: desktop script") << 5;
        QTest::newRow("Plasma 6: setWallpaper") << 6;
    }
    void setsEachScreensPicture()
    {
        QFETCH(int, plasma);
        std::unique_ptr<Plasma5Shell> shell
            = plasma == 5 ? std::make_unique<Plasma5Shell>() : std::make_unique<Plasma6Shell>();
        QDBusConnection server = serve(*shell);
        PlasmaDesktopBackground background(m_bus.connect(QStringLiteral("client")));

        QCOMPARE(setFromWorker(background, file(QStringLiteral("second.jpg")), screenNumbered(1)), std::nullopt);
        QCOMPARE(shell->images.keys(), QList<int>{1});
        QCOMPARE(QUrl(shell->images.value(1)).toLocalFile(), file(QStringLiteral("second.jpg")));
        // All screens: one call per screen.
        for (int screen : {0, 1})
            QCOMPARE(setFromWorker(background, file(QStringLiteral("all.png")), screenNumbered(screen)), std::nullopt);
        QCOMPARE(shell->images.size(), 2);
        for (int screen : {0, 1})
            QCOMPARE(QUrl(shell->images.value(screen)).toLocalFile(), file(QStringLiteral("all.png")));

        // Plasma counts the screens in another order than the program (its main
        // screen is not the program's): the script goes by the screen's place.
        if (plasma == 5) {
            shell->images.clear();
            QCOMPARE(setFromWorker(background, file(QStringLiteral("placed.png")), screenNumbered(0, 1)), std::nullopt);
            QCOMPARE(shell->images.keys(), QList<int>{1});
            shell->scripts.removeLast();
        }

        if (auto* six = dynamic_cast<Plasma6Shell*>(shell.get())) {
            QCOMPARE(six->setWallpaperCalls, 3);
            QVERIFY(six->scripts.isEmpty());
        } else {
            QCOMPARE(shell->scripts.size(), 3);
        }
        server.unregisterService(QStringLiteral("org.kde.plasmashell"));
        QDBusConnection::disconnectFromBus(server.name());
    }

    // Whatever the file is called, its name reaches the desktop script as data:
    // the script's only data line parses as JSON to the very URI, and the code
    // after it is the same for every name.
    void scriptKeepsTheNameAsData_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "photo.jpg";
        QTest::newRow("quotes") << "it's \"quoted\".jpg";
        QTest::newRow("backslashes") << "back\\slash\\\\ \\\".png";
        QTest::newRow("newlines") << "line\nbreak\r\n.png";
        QTest::newRow("breaking out") << "x'); evil('\"]; evil(); [\".png";
        QTest::newRow("line separators") << QString::fromUtf16(u"sep\u2028par\u2029.png");
        QTest::newRow("non-Latin") << "壁纸 été.png";
    }
    void scriptKeepsTheNameAsData()
    {
        QFETCH(QString, name);
        Plasma5Shell shell;
        QDBusConnection server = serve(shell);
        PlasmaDesktopBackground background(m_bus.connect(QStringLiteral("client")));

        const QString path = file(name);
        QCOMPARE(setFromWorker(background, path, screenNumbered(1)), std::nullopt);
        QCOMPARE(shell.scripts.size(), 1);
        const QString script = shell.scripts.first();
        const ReadScript read = readScript(script);
        QVERIFY2(read.parsed, qPrintable(script));
        QCOMPARE(read.uri, FileNames::fileUri(path));
        QCOMPARE(read.screen, 1);
        // The data line holds no raw line break a script would end a statement at.
        const QString dataLine = script.section(QLatin1Char('\n'), 0, 0);
        for (QChar c : {QChar(u'\r'), QChar(0x2028), QChar(0x2029)})
            QVERIFY(!dataLine.contains(c));
        const ReadScript plain
            = readScript(PlasmaDesktopBackground::imageScript(file(QStringLiteral("p.jpg")), screenNumbered(0)));
        QCOMPARE(read.body, plain.body);
        QVERIFY(read.body.contains(QLatin1String("writeConfig(\"Image\", muralisUri)")));

        server.unregisterService(QStringLiteral("org.kde.plasmashell"));
        QDBusConnection::disconnectFromBus(server.name());
    }

    // The desktop script itself, run by a JavaScript engine (node, where installed)
    // against a stand-in of plasmashell's scripting: Plasma's screen 0 on the right,
    // screen 1 on the left with a desktop for each of two activities.
    void scriptChoosesTheDesktopByPlaceThenNumber_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("placeX");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("written"); // Plasma's screens written; none: the script threw
        QTest::newRow("place over number") << 1 << 1920 << "a.png" << QList<int>{0};
        QTest::newRow("every activity's desktop") << 0 << 0 << "a.png" << QList<int>{1, 1};
        QTest::newRow("no screen at the place: by number") << 1 << 5000 << "a.png" << QList<int>{1, 1};
        QTest::newRow("no such screen") << 5 << 5000 << "a.png" << QList<int>{};
        QTest::newRow("name breaking out") << 1 << 1920 << "x'); evil('\"]; evil(); [\".png" << QList<int>{0};
    }
    void scriptChoosesTheDesktopByPlaceThenNumber()
    {
        QFETCH(int, index);
        QFETCH(int, placeX);
        QFETCH(QString, name);
        QFETCH(QList<int>, written);
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty())
            QSKIP("node is not installed");
        Displays::Screen screen = screenNumbered(index);
        screen.geometry.moveLeft(placeX);
        const QString path = file(name);
        QFile script(file(QStringLiteral("script.js")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(PlasmaDesktopBackground::imageScript(path, screen).toUtf8());
        script.close();
        QFile setup(file(QStringLiteral("setup.json")));
        QVERIFY(setup.open(QIODevice::WriteOnly));
        setup.write("{\"desktops\": [{\"screen\": 0}, {\"screen\": 1}, {\"screen\": 1}], \"screens\": {"
                    "\"0\": {\"x\": 1920, \"y\": 0, \"width\": 1920, \"height\": 1080}, "
                    "\"1\": {\"x\": 0, \"y\": 0, \"width\": 1920, \"height\": 1080}}}");
        setup.close();

        QProcess run;
        run.start(node,
                  {QStringLiteral(MURALIS_SOURCE_DIR "/tests/platform/data/plasma-scripting-stub.js"),
                   script.fileName(), setup.fileName()});
        QVERIFY(run.waitForFinished(20000));
        const QStringList lines = QString::fromUtf8(run.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        if (written.isEmpty()) {
            QCOMPARE(lines, QStringList{QStringLiteral("threw: no desktop on screen %1").arg(index)});
            return;
        }
        QList<int> screens;
        for (const QString& line : lines) {
            const QJsonArray w = QJsonDocument::fromJson(line.toUtf8()).array();
            screens.append(w.at(0).toInt());
            QCOMPARE(w.at(1).toString(), QStringLiteral("org.kde.image"));
            QCOMPARE(w.at(2).toString(), QStringLiteral("Wallpaper/org.kde.image/General"));
            QCOMPARE(w.at(3).toString(), QStringLiteral("Image"));
            QCOMPARE(w.at(4).toString(), FileNames::fileUri(path));
        }
        QCOMPARE(screens, written);
    }

    // The shell's own refusals are told as they come, and no other call is tried
    // for them; without a shell, the bus's answer is told.
    void refusalsAreTold()
    {
        PlasmaDesktopBackground background(m_bus.connect(QStringLiteral("client")));
        {
            Plasma5Shell five;
            QDBusConnection server = serve(five);
            const std::optional<QString> error
                = setFromWorker(background, file(QStringLiteral("a.jpg")), screenNumbered(4));
            QVERIFY(error.has_value());
            QVERIFY2(error->startsWith(QLatin1String("plasmashell: ")) && error->contains(QLatin1String("screen 4")),
                     qPrintable(*error));
            server.unregisterService(QStringLiteral("org.kde.plasmashell"));
            QDBusConnection::disconnectFromBus(server.name());
        }
        {
            // The same program meets a shell that offers setWallpaper again (an upgrade).
            Plasma6Shell six;
            QDBusConnection server = serve(six);
            const std::optional<QString> error
                = setFromWorker(background, file(QStringLiteral("a.jpg")), screenNumbered(3));
            QVERIFY(error.has_value());
            QVERIFY(error->contains(QLatin1String("no desktop on screen 3")));
            QCOMPARE(six.scripts.size(), 1);

            PlasmaDesktopBackground fresh(m_bus.connect(QStringLiteral("client")));
            const std::optional<QString> refused
                = setFromWorker(fresh, file(QStringLiteral("a.jpg")), screenNumbered(3));
            QVERIFY(refused.has_value());
            QVERIFY2(refused->contains(QLatin1String("Invalid screen")), qPrintable(*refused));
            QCOMPARE(six.setWallpaperCalls, 1);
            QCOMPARE(six.scripts.size(), 1); // no script after a refusal that is not "no such method"
            server.unregisterService(QStringLiteral("org.kde.plasmashell"));
            QDBusConnection::disconnectFromBus(server.name());
        }
        PlasmaDesktopBackground alone(m_bus.connect(QStringLiteral("client")));
        const std::optional<QString> error = setFromWorker(alone, file(QStringLiteral("a.jpg")), screenNumbered(0));
        QVERIFY(error.has_value());
        QVERIFY(error->startsWith(QLatin1String("plasmashell: ")));
    }
};

MURALIS_TEST_MAIN(TestPlasmaDesktopBackground)

} // namespace tst_plasmadesktopbackground

#include "tst_plasmadesktopbackground.moc"
