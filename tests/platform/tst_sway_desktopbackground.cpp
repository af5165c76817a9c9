#include "base/FileNames.h"
#include "platform/Displays.h"
#include "platform/SwayDesktopBackground.h"
#include "platform/SwaybgDesktopBackground.h"
#include "support/MediaFixtures.h"
#include "support/SwayRig.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>

namespace tst_sway_desktopbackground {

using namespace muralis;
using test::MediaFixtures;
using test::SwayRig;

namespace {

constexpr int kShowTimeoutMs = 8000;

Displays::Screen screenOf(const QString& output, QRect geometry = QRect(0, 0, 1280, 720))
{
    Displays::Screen s;
    s.number = Displays::numberForOutputName(output);
    s.outputName = output;
    s.geometry = geometry;
    return s;
}

} // namespace

// Still pictures on a wlroots compositor (the headless sway these tests run in, and
// one of their own): sway's own output background through its IPC, and swaybg
// elsewhere; either stays after the program has ended.
class TestSwayDesktopBackground : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sway = SwayRig::fromEnvironment();
        if (!m_sway)
            QSKIP("needs a sway compositor (muralis-sway-run)");
        QVERIFY(!m_sway->sharedFolder().isEmpty());
        QCOMPARE(m_sway->outputs(), QStringList({QStringLiteral("HEADLESS-1"), QStringLiteral("HEADLESS-2")}));
    }

    // The program's own run: the probe sets a picture on one display, by the number
    // the program gives it, and ends; the picture stays, the other output keeps its own.
    void pictureStaysAfterTheProgramEnds_data()
    {
        QTest::addColumn<bool>("onSway");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("sway's own background") << true << qRgb(200, 30, 30);
        QTest::newRow("swaybg") << false << qRgb(30, 30, 200);
    }
    void pictureStaysAfterTheProgramEnds()
    {
        QFETCH(bool, onSway);
        QFETCH(QRgb, colour);
        SwayRig& sway = onSway ? *m_sway : swaybgCompositor();
        QVERIFY2(sway.ok(), qPrintable(sway.error()));
        const QString output = QStringLiteral("HEADLESS-2");
        const QString other = QStringLiteral("HEADLESS-1");
        const quint32 otherBefore = centre(sway, other);
        const QString file = picture(QStringLiteral("probe %1.png").arg(onSway), colour);

        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = sway.clientEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        if (!onSway)
            environment.remove(QStringLiteral("SWAYSOCK"));
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QStringLiteral(MURALIS_PROBE),
                    {QStringLiteral("set-image"), file, QStringLiteral("--display"),
                     QString::number(Displays::numberForOutputName(output))});
        QVERIFY(probe.waitForFinished(30000));
        const QString said = QString::fromUtf8(probe.readAll());
        QVERIFY2(probe.exitCode() == 0 && said.contains(QLatin1String("ok")), qPrintable(said));

        QVERIFY2(shows(sway, output, colour), qPrintable(QString::number(centre(sway, output), 16)));
        QCOMPARE(centre(sway, other), otherBefore);
        if (!onSway) {
            const QJsonObject state = readJson(QDir(home.path()).filePath(QStringLiteral("muralis/swaybg.json")));
            QCOMPARE(state.size(), 1);
            QVERIFY(SwaybgDesktopBackground::isSwaybgFor(state.begin()->toInteger(), output));
        }
    }

    // File names that read as sway syntax or as shell expansion reach sway unchanged:
    // the picture shown is that very file.
    void swayTakesAnyFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("quotes") << "it's a \"quoted\" name.png";
        QTest::newRow("command separators") << "one; exec touch two, three.png";
        QTest::newRow("command substitution") << "$(touch canary) `touch canary`.png";
        QTest::newRow("variables, home, braces, globs") << "$HOME ${X} ~ {a,b} *?[ab] #.png";
        QTest::newRow("backslashes") << "back\\slash \\n ends\\";
        QTest::newRow("runs of spaces") << "two  spaces   three.png";
        QTest::newRow("starts with a dash") << "-o HEADLESS-1.png";
        QTest::newRow("non-Latin") << "壁纸 été Ωmega.png";
        QTest::newRow("not UTF-8") << FileNames::decodeName("\xff\xfe caf\xe9.png");
    }
    void swayTakesAnyFileName()
    {
        QFETCH(QString, name);
        const QString output = QStringLiteral("HEADLESS-1");
        SwayDesktopBackground background(m_sway->swaySocket());
        const QRgb before = qRgb(20, 160, 20);
        const QRgb after = qRgb(240, 200, 0);
        QCOMPARE(background.setImage(picture(QStringLiteral("before.png"), before), screenOf(output)), std::nullopt);
        QVERIFY(shows(output, before));
        const QString shown = picture(name, after);
        const auto removeRaw = qScopeGuard([&] { MediaFixtures::remove(shown); });
        QCOMPARE(background.setImage(shown, screenOf(output)), std::nullopt);
        QVERIFY2(shows(output, after), qPrintable(QString::number(centre(output), 16)));
    }

    // A line break would end sway's command: such a name is refused and nothing changes.
    void swayRefusesControlCharacters()
    {
        const QString output = QStringLiteral("HEADLESS-1");
        SwayDesktopBackground background(m_sway->swaySocket());
        const QRgb kept = qRgb(20, 160, 20);
        QCOMPARE(background.setImage(picture(QStringLiteral("kept.png"), kept), screenOf(output)), std::nullopt);
        QVERIFY(shows(output, kept));
        for (const QString& name : {QStringLiteral("a\nexec touch b.png"), QStringLiteral("tab\there.png")}) {
            const auto error = background.setImage(picture(name, qRgb(240, 0, 240)), screenOf(output));
            QVERIFY(error.has_value());
            QVERIFY2(error->contains(QLatin1String("line break")), qPrintable(*error));
        }
        // Real time: a picture set by mistake would reach the output through sway's own
        // background program, another process; nothing tells that none comes.
        QTest::qWait(500);
        QCOMPARE(centre(output), kept & 0xffffff);
    }

    // What sway would turn down is known before anything is set, so a video that plays
    // need not stop for it: a name it cannot be given, an output it does not show, a
    // file it cannot read. Asking changes nothing.
    void swayRefusalIsKnownBeforeSetting()
    {
        const QString output = QStringLiteral("HEADLESS-1");
        SwayDesktopBackground background(m_sway->swaySocket());
        const QRgb kept = qRgb(20, 60, 160);
        QCOMPARE(background.setImage(picture(QStringLiteral("kept.png"), kept), screenOf(output)), std::nullopt);
        QVERIFY(shows(output, kept));

        const QString broken = picture(QStringLiteral("line\nbreak.png"), qRgb(240, 0, 240));
        const QString good = picture(QStringLiteral("good.png"), qRgb(240, 0, 240));
        QVERIFY(background.refusesFile(broken).has_value());
        QCOMPARE(background.refusesFile(good), std::nullopt);
        const auto name = background.refusal(broken, screenOf(output));
        QVERIFY(name.has_value());
        QVERIFY2(name->contains(QLatin1String("line break")), qPrintable(*name));
        const auto nowhere = background.refusal(good, screenOf(QStringLiteral("DP-9"), QRect(5000, 0, 800, 600)));
        QVERIFY(nowhere.has_value());
        QVERIFY2(nowhere->contains(QLatin1String("no output DP-9")), qPrintable(*nowhere));
        QVERIFY(
            background.refusal(m_sway->sharedFolder() + QStringLiteral("/missing.png"), screenOf(output)).has_value());
        QCOMPARE(background.refusal(good, screenOf(output)), std::nullopt);
        // Real time: a picture set by mistake would reach the output through sway's own
        // background program, another process; nothing tells that none comes.
        QTest::qWait(300);
        QCOMPARE(centre(output), kept & 0xffffff);
    }

    // Through XWayland the program sees outputs named XWAYLAND0 and so on: the output
    // at the screen's place is the one.
    void swayFindsTheOutputOfAnXWaylandScreen()
    {
        SwayDesktopBackground background(m_sway->swaySocket());
        const QRgb colour = qRgb(90, 0, 160);
        QCOMPARE(background.setImage(picture(QStringLiteral("xwayland.png"), colour),
                                     screenOf(QStringLiteral("XWAYLAND1"), QRect(1280, 0, 1280, 720))),
                 std::nullopt);
        QVERIFY(shows(QStringLiteral("HEADLESS-2"), colour));
    }

    void swayReportsItsErrors()
    {
        SwayDesktopBackground background(m_sway->swaySocket());
        const QString file = picture(QStringLiteral("any.png"), qRgb(1, 2, 3));
        // sway itself would answer success and keep the setting for an output to come.
        const auto nowhere = background.setImage(file, screenOf(QStringLiteral("DP-9"), QRect(5000, 0, 800, 600)));
        QVERIFY(nowhere.has_value());
        QVERIFY2(nowhere->contains(QLatin1String("no output DP-9")), qPrintable(*nowhere));
        QVERIFY(background
                    .setImage(m_sway->sharedFolder() + QStringLiteral("/missing.png"),
                              screenOf(QStringLiteral("HEADLESS-1")))
                    .has_value());
        const auto gone = SwayDesktopBackground(m_sway->sharedFolder() + QStringLiteral("/no.sock"))
                              .setImage(file, screenOf(QStringLiteral("HEADLESS-1")));
        QVERIFY(gone.has_value());
        QVERIFY2(gone->contains(QLatin1String("cannot reach sway")), qPrintable(*gone));
    }

    // A new picture's swaybg replaces the one started for that output before, and
    // only that one: other outputs keep theirs, and a process id in the state file
    // that now belongs to another program is left alone.
    void swaybgReplacesOnlyItsOwn()
    {
        SwayRig& sway = swaybgCompositor();
        QVERIFY2(sway.ok(), qPrintable(sway.error()));
        const QString first = QStringLiteral("HEADLESS-1");
        // Outputs of their own: the probe's swaybg still shows on HEADLESS-2.
        const QString second = sway.addOutput(QSize(1280, 720));
        QTemporaryDir dir;
        const QString stateFile = dir.filePath(QStringLiteral("state/swaybg.json"));
        SwaybgDesktopBackground background(sway.waylandDisplay(), stateFile);
        const auto pidFor = [&](const QString& output) {
            return readJson(stateFile).value(sway.waylandDisplay() + QLatin1Char('/') + output).toInteger();
        };
        const auto shows = [&](const QString& output, QRgb colour) { return this->shows(sway, output, colour); };

        const auto xwayland = background.setImage(picture(QStringLiteral("red.png"), qRgb(220, 0, 0)),
                                                  screenOf(QStringLiteral("XWAYLAND0")));
        QVERIFY(xwayland.has_value());
        QVERIFY2(xwayland->contains(QLatin1String("XWayland")), qPrintable(*xwayland));
        QCOMPARE(background.setImage(picture(QStringLiteral("red.png"), qRgb(220, 0, 0)), screenOf(first)),
                 std::nullopt);
        QVERIFY(shows(first, qRgb(220, 0, 0)));
        const qint64 red = pidFor(first);
        QVERIFY(SwaybgDesktopBackground::isSwaybgFor(red, first));

        QCOMPARE(background.setImage(picture(QStringLiteral("green.png"), qRgb(0, 200, 0)), screenOf(second)),
                 std::nullopt);
        QCOMPARE(background.setImage(picture(QStringLiteral("blue.png"), qRgb(0, 0, 220)), screenOf(first)),
                 std::nullopt);
        const qint64 blue = pidFor(first);
        QVERIFY(blue != red);
        QVERIFY(shows(first, qRgb(0, 0, 220)));
        QVERIFY(QTest::qWaitFor([&] { return !SwaybgDesktopBackground::isSwaybgFor(red, first); }, 5000));
        QVERIFY(shows(second, qRgb(0, 200, 0)));
        QVERIFY(SwaybgDesktopBackground::isSwaybgFor(pidFor(second), second));

        // The state file names a process that is not swaybg.
        QProcess stranger;
        stranger.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(stranger.waitForStarted());
        QFile state(stateFile);
        QVERIFY(state.open(QIODevice::WriteOnly));
        state.write(QJsonDocument(QJsonObject{{sway.waylandDisplay() + QLatin1Char('/') + first, stranger.processId()}})
                        .toJson());
        state.close();
        QCOMPARE(background.setImage(picture(QStringLiteral("white.png"), qRgb(250, 250, 250)), screenOf(first)),
                 std::nullopt);
        QVERIFY(SwaybgDesktopBackground::isSwaybgFor(pidFor(first), first));
        QVERIFY(pidFor(first) != blue);
        QVERIFY(!stranger.waitForFinished(500));
        stranger.kill();
        stranger.waitForFinished();
    }

private:
    // A picture of one colour in the folder the compositor's user can read.
    QString picture(const QString& name, QRgb colour)
    {
        QImage image(160, 90, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = QDir(m_sway->sharedFolder()).filePath(name);
        if (!MediaFixtures::picture(path, image.size(), QColor::fromRgb(colour), "PNG"))
            qWarning() << "cannot write" << path;
        return path;
    }
    static quint32 centre(const SwayRig& sway, const QString& output)
    {
        const QImage shot = sway.grab(output);
        return shot.isNull() ? 0xdeadbeef : shot.pixel(shot.width() / 2, shot.height() / 2) & 0xffffff;
    }
    static bool shows(const SwayRig& sway, const QString& output, QRgb colour)
    {
        return QTest::qWaitFor([&] { return centre(sway, output) == (colour & 0xffffff); }, kShowTimeoutMs);
    }
    quint32 centre(const QString& output) const { return centre(*m_sway, output); }
    bool shows(const QString& output, QRgb colour) const { return shows(*m_sway, output, colour); }

    // swaybg's surfaces are drawn below sway's own background: where swaybg is tried
    // out, a compositor of the test's own runs without it (as other compositors do).
    SwayRig& swaybgCompositor()
    {
        if (!m_withoutBackground)
            m_withoutBackground = std::make_unique<SwayRig>(SwayRig::Options{2, QSize(1280, 720), {}, false, false});
        return *m_withoutBackground;
    }
    static QJsonObject readJson(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    std::unique_ptr<SwayRig> m_sway;
    std::unique_ptr<SwayRig> m_withoutBackground;
};

MURALIS_TEST_MAIN(TestSwayDesktopBackground)

} // namespace tst_sway_desktopbackground

#include "tst_sway_desktopbackground.moc"
