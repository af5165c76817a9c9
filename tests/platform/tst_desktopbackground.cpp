/*
 * Checks the desktop-background backends. It tests which backend DesktopBackground::forDesktop
 * picks from the desktop name, the Qt platform, the sway socket and the Wayland display, and what
 * each backend writes. The GNOME tests talk to the real gsettings tool through its keyfile backend
 * and skip when the background schema is absent. They cover file URIs, GVariant quoting, pictures
 * composed to span several monitors, recomposition when monitors change, and stills of a playing
 * video. XFCE runs against a shell script placed first on PATH that logs its arguments. Plasma is
 * checked through the D-Bus message it builds and from a worker thread, and screen numbering with
 * the main screen first is checked on its own. Every test works in one shared temporary folder.
 */
#include "base/FileNames.h"
#include "platform/DesktopBackground.h"
#include "platform/GnomeDesktopBackground.h"
#include "platform/PlasmaDesktopBackground.h"
#include "platform/QtDisplays.h"
#include "platform/SwayDesktopBackground.h"
#include "platform/SwaybgDesktopBackground.h"
#include "platform/X11RootBackground.h"
#include "platform/XfceDesktopBackground.h"
#include "support/TestMain.h"
#include "support/ToolStandIns.h"

#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

namespace tst_desktopbackground {

using namespace muralis;
using test::runTool;

namespace {

// Reads back a GVariant string as gsettings prints it ('...' or "...").
QString unquoteGVariant(const QString& printed)
{
    // Text shorter than a pair of quotes is returned unchanged.
    if (printed.size() < 2)
        return printed;
    QString out;
    // The outer quotes are dropped, and each backslash is skipped so the character after it is
    // kept, so 'a\'b' gives a'b. A backslash at the very end of the body has nothing after it and
    // is kept.
    const QString body = printed.mid(1, printed.size() - 2);
    for (int i = 0; i < body.size(); ++i) {
        if (body.at(i) == QLatin1Char('\\') && i + 1 < body.size())
            ++i;
        out += body.at(i);
    }
    return out;
}

// Stands in for xfconf-query: lists the properties named in "props" beside it and
// logs every other call's arguments, one per line.
const char fakeXfconfQuery[] = R"(#!/bin/sh
here=$(dirname "$0")
for a in "$@"; do [ "$a" = "-l" ] && { cat "$here/props" 2>/dev/null; exit 0; }; done
for a in "$@"; do printf '%s\n' "$a"; done >> "$here/calls"
echo "--" >> "$here/calls"
)";

// Returns a screen named `name`, numbered 7, at 1920 by 1080 from the origin; tests change the
// number and geometry where they matter.
Displays::Screen output(const QString& name)
{
    Displays::Screen s;
    s.number = 7;
    s.outputName = name;
    s.geometry = QRect(0, 0, 1920, 1080);
    return s;
}

} // namespace

class TestDesktopBackground : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every file in these tests goes into this one temporary folder.
        QVERIFY(m_dir.isValid());
        // gsettings writes into a key file under the test's own config folder.
        qputenv("GSETTINGS_BACKEND", "keyfile");
    }

    // Each row gives the desktop name, the Qt platform, the sway socket, the Wayland display and
    // the expected backend kind.
    void choosesByDesktop_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("swaySocket");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<QString>("expected");
        const QString sock = QStringLiteral("/run/user/1000/sway-ipc.1000.42.sock");
        const QString wl = QStringLiteral("wayland-1");
        QTest::newRow("GNOME") << "GNOME"
                               << "wayland"
                               << "" << wl << "gnome";
        // A name with a colon-separated prefix still picks GNOME.
        QTest::newRow("Ubuntu's GNOME") << "ubuntu:GNOME"
                                        << "xcb"
                                        << ""
                                        << ""
                                        << "gnome";
        QTest::newRow("Plasma on Wayland") << "KDE"
                                           << "wayland"
                                           << "" << wl << "plasma";
        QTest::newRow("Plasma") << "KDE"
                                << "xcb"
                                << ""
                                << ""
                                << "plasma";
        // An upper-case XFCE name still picks XFCE.
        QTest::newRow("XFCE, any case") << "XFCE"
                                        << "xcb"
                                        << ""
                                        << ""
                                        << "xfce";
        // On xcb with no Wayland display, any other window manager, or no desktop name, gets the
        // X11 root backend.
        QTest::newRow("window manager on X11") << "i3"
                                               << "xcb"
                                               << ""
                                               << ""
                                               << "x11";
        QTest::newRow("no desktop name on X11") << ""
                                                << "xcb"
                                                << ""
                                                << ""
                                                << "x11";
        // A sway socket with the desktop named sway picks the sway backend, even when the window
        // runs through XWayland.
        QTest::newRow("sway") << "sway"
                              << "wayland" << sock << wl << "sway";
        QTest::newRow("sway, window through XWayland") << "sway"
                                                       << "xcb" << sock << wl << "sway";
        QTest::newRow("sway socket, no desktop name") << ""
                                                      << "wayland" << sock << wl << "sway";
        // Other Wayland compositors get swaybg, also through XWayland, because a Wayland display
        // is set.
        QTest::newRow("other compositor") << "Hyprland"
                                          << "wayland"
                                          << "" << wl << "swaybg";
        QTest::newRow("other compositor, window through XWayland") << "labwc:wlroots"
                                                                   << "xcb"
                                                                   << "" << wl << "swaybg";
        // A sway socket alone does not pick sway when the desktop name belongs to another
        // compositor.
        QTest::newRow("sway socket left over in another compositor") << "Hyprland"
                                                                     << "wayland" << sock << wl << "swaybg";
        // With no Wayland display known, a Wayland desktop gets no working backend.
        QTest::newRow("Wayland desktop, no display known") << "sway"
                                                           << "wayland"
                                                           << ""
                                                           << ""
                                                           << "none";
    }
    void choosesByDesktop()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, platform);
        QFETCH(QString, swaySocket);
        QFETCH(QString, waylandDisplay);
        QFETCH(QString, expected);
        const auto background = DesktopBackground::forDesktop(desktop, platform, swaySocket, waylandDisplay);
        QString kind = QStringLiteral("none");
        // The casts are tried in a fixed order to map the object's class to a short name; anything
        // else stays "none".
        if (dynamic_cast<GnomeDesktopBackground*>(background.get()))
            kind = QStringLiteral("gnome");
        else if (dynamic_cast<PlasmaDesktopBackground*>(background.get()))
            kind = QStringLiteral("plasma");
        else if (dynamic_cast<XfceDesktopBackground*>(background.get()))
            kind = QStringLiteral("xfce");
        else if (dynamic_cast<X11RootBackground*>(background.get()))
            kind = QStringLiteral("x11");
        else if (dynamic_cast<SwayDesktopBackground*>(background.get()))
            kind = QStringLiteral("sway");
        else if (dynamic_cast<SwaybgDesktopBackground*>(background.get()))
            kind = QStringLiteral("swaybg");
        QCOMPARE(kind, expected);
        // For "none" the test still expects an object, whose setImage fails with an error that
        // names the desktop.
        if (expected == QLatin1String("none")) {
            const auto error
                = background->setImage(m_dir.filePath(QStringLiteral("a.png")), output(QStringLiteral("X")));
            QVERIFY(error.has_value());
            QVERIFY(error->contains(desktop));
        }
    }

    // Both the light and the dark picture take the file's URI, which must survive
    // spaces, quotes and backslashes.
    void gnomeStoresFileUris_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "photo_1.jpg";
        QTest::newRow("spaces and quotes") << "it's a \"quoted\" name.jpg";
        QTest::newRow("backslash and percent") << "back\\slash 100%.png";
        QTest::newRow("non-Latin") << "壁纸 été.png";
        // Bytes that are not valid UTF-8 are made into a file name by FileNames::decodeName.
        QTest::newRow("not UTF-8") << FileNames::decodeName("\xff\xfe caf\xe9.png");
    }
    void gnomeStoresFileUris()
    {
        // The test skips unless gsettings lists the GNOME background schema.
        if (runTool(QStringLiteral("gsettings"), {QStringLiteral("list-schemas")})
                .split(u'\n')
                .contains(QStringLiteral("org.gnome.desktop.background"))
            == false)
            QSKIP("org.gnome.desktop.background is not installed");
        QFETCH(QString, name);
        const QString path = m_dir.filePath(name);
        GnomeDesktopBackground background;
        // The file itself is never created; setImage succeeds on the path alone.
        QCOMPARE(background.setImage(path, output(QStringLiteral("HDMI-1"))), std::nullopt);
        for (const QString& key : {QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark")}) {
            const QString printed
                = runTool(QStringLiteral("gsettings"),
                          {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), key});
            // StrictMode refuses malformed URIs, so an unescaped space or percent sign would fail
            // the isValid check.
            const QUrl uri(unquoteGVariant(printed), QUrl::StrictMode);
            QVERIFY2(uri.isValid(), qPrintable(printed));
            QCOMPARE(uri.scheme(), QStringLiteral("file"));
            // The path's bytes, as GIO reads them back from the URI.
            QCOMPARE(FileNames::decodeName(QByteArray::fromPercentEncoding(uri.path(QUrl::FullyEncoded).toLatin1())),
                     path);
        }
    }

    void gvariantQuoting()
    {
        // gvariantString wraps the text in single quotes and backslash-escapes quotes and
        // backslashes, so a'b\c becomes 'a\'b\\c'.
        QCOMPARE(GnomeDesktopBackground::gvariantString(QStringLiteral("a'b\\c")), QStringLiteral("'a\\'b\\\\c'"));
        // Quoting and then parsing gives back the same text, the empty string included.
        for (const QString& text : {QStringLiteral("a'b\\c"), QStringLiteral("file:///x%20y"), QString()})
            QCOMPARE(GnomeDesktopBackground::parseGVariantString(GnomeDesktopBackground::gvariantString(text)), text);
        // A double-quoted value followed by gsettings' trailing newline also parses.
        QCOMPARE(GnomeDesktopBackground::parseGVariantString(QStringLiteral("\"it's\"\n")), QStringLiteral("it's"));
        // An empty typed array, printed as "@as []", parses as empty text.
        QCOMPARE(GnomeDesktopBackground::parseGVariantString(QStringLiteral("@as []")), QString());
    }

    // GNOME has one picture for all monitors. A picture for one screen of two is
    // composed into one picture spanning both, the other screen keeping what it
    // showed; the same picture on every screen is one zoomed picture again.
    void gnomeSpansAPictureForOneScreen()
    {
        if (!runTool(QStringLiteral("gsettings"), {QStringLiteral("list-schemas")})
                 .split(u'\n')
                 .contains(QStringLiteral("org.gnome.desktop.background")))
            QSKIP("org.gnome.desktop.background is not installed");
        // Reads a key of the background schema and strips its GVariant quotes.
        const auto get = [](const char* key) {
            return unquoteGVariant(runTool(
                QStringLiteral("gsettings"),
                {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), QString::fromLatin1(key)}));
        };
        // Loads the file that picture-uri points to.
        const auto shown = [&] { return QImage(QUrl(get("picture-uri")).toLocalFile()); };
        // Saves a 40 by 30 picture of one colour into the shared folder and returns its path.
        const auto picture = [&](const char* name, QColor colour) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(colour);
            const QString path = m_dir.filePath(QString::fromLatin1(name));
            image.save(path);
            return path;
        };
        const QString blue = picture("blue.png", Qt::blue);
        const QString red = picture("red.png", Qt::red);
        const QString green = picture("green.png", Qt::green);
        Displays::Screen left = output(QStringLiteral("DP-1"));
        left.number = 1;
        left.geometry = QRect(0, 0, 200, 100);
        Displays::Screen right = output(QStringLiteral("DP-2"));
        right.number = 2;
        // Together the two screens bound a 300 by 100 area, and the top 20 rows above the right
        // screen belong to no screen.
        right.geometry = QRect(200, 20, 100, 80);
        const QList<Displays::Screen> both{left, right};
        const QString folder = m_dir.filePath(QStringLiteral("spanned"));
        // Composed pictures are the files named spanned-* in `folder`.
        const auto composedFiles = [&] { return QDir(folder).entryList({QStringLiteral("spanned-*")}, QDir::Files); };

        GnomeDesktopBackground background(folder);
        QCOMPARE(background.setImage(blue, left), std::nullopt); // one screen only: plain
        QCOMPARE(get("picture-options"), QStringLiteral("zoom"));
        QCOMPARE(QUrl(get("picture-uri")).toLocalFile(), blue);

        // Red on the left among both screens gives a spanned composition in which the right screen
        // keeps the blue it showed before.
        QCOMPARE(background.setImageAmong(red, left, both), std::nullopt);
        QCOMPARE(get("picture-options"), QStringLiteral("spanned"));
        // The dark picture points at the same composition as the light one.
        QCOMPARE(get("picture-uri-dark"), get("picture-uri"));
        QImage image = shown();
        QCOMPARE(image.size(), QSize(300, 100));
        // Point 100,50 lies on the left screen and 250,60 on the right.
        QCOMPARE(QColor(image.pixel(100, 50)), QColor(Qt::red));
        QCOMPARE(QColor(image.pixel(250, 60)), QColor(Qt::blue));
        QCOMPARE(QColor(image.pixel(250, 5)), QColor(Qt::black)); // outside every screen

        QCOMPARE(background.setImageAmong(green, right, both), std::nullopt);
        image = shown();
        QCOMPARE(QColor(image.pixel(100, 50)), QColor(Qt::red));
        QCOMPARE(QColor(image.pixel(250, 60)), QColor(Qt::green));
        QCOMPARE(composedFiles().size(), 1); // the earlier composition is gone

        // After a restart the picture of each screen is still known.
        GnomeDesktopBackground restarted(folder);
        // The new object uses the same folder and still knows that the right screen shows green.
        QCOMPARE(restarted.setImageAmong(blue, left, both), std::nullopt);
        image = shown();
        QCOMPARE(QColor(image.pixel(100, 50)), QColor(Qt::blue));
        QCOMPARE(QColor(image.pixel(250, 60)), QColor(Qt::green));

        // Green on the left while the right already shows green puts one picture on every screen,
        // so the plain file is zoomed and the compositions are removed.
        QCOMPARE(restarted.setImageAmong(green, left, both), std::nullopt);
        QCOMPARE(get("picture-options"), QStringLiteral("zoom"));
        QCOMPARE(QUrl(get("picture-uri")).toLocalFile(), green);
        QVERIFY(composedFiles().isEmpty());

        // A picture chosen elsewhere: its parts are taken from the picture shown.
        QCOMPARE(restarted.setImageAmong(red, left, both), std::nullopt);
        // picture-uri is set to the plain blue file outside the backend.
        runTool(QStringLiteral("gsettings"),
                {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-uri"),
                 QUrl::fromLocalFile(blue).toString()});
        // Composing for the right screen takes the left part from the blue picture now shown, not
        // from the remembered red.
        QCOMPARE(restarted.setImageAmong(green, right, both), std::nullopt);
        image = shown();
        QCOMPARE(QColor(image.pixel(100, 50)), QColor(Qt::blue));
        QCOMPARE(QColor(image.pixel(250, 60)), QColor(Qt::green));
    }

    // A composition for several monitors is made again when a monitor goes, comes
    // back or changes its size, from the picture chosen for each monitor attached.
    void gnomeComposesAgainWhenMonitorsChange()
    {
        if (!runTool(QStringLiteral("gsettings"), {QStringLiteral("list-schemas")})
                 .split(u'\n')
                 .contains(QStringLiteral("org.gnome.desktop.background")))
            QSKIP("org.gnome.desktop.background is not installed");
        const auto get = [](const char* key) {
            return unquoteGVariant(runTool(
                QStringLiteral("gsettings"),
                {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), QString::fromLatin1(key)}));
        };
        const auto shown = [&] { return QImage(QUrl(get("picture-uri")).toLocalFile()); };
        const auto picture = [&](const char* name, QColor colour) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(colour);
            const QString path = m_dir.filePath(QString::fromLatin1(name));
            image.save(path);
            return path;
        };
        const QString blue = picture("one-blue.png", Qt::blue);
        const QString green = picture("one-green.png", Qt::green);
        Displays::Screen left = output(QStringLiteral("DP-1"));
        left.number = 1;
        left.geometry = QRect(0, 0, 200, 100);
        Displays::Screen right = output(QStringLiteral("DP-2"));
        right.number = 2;
        // Two 200 by 100 screens side by side make a 400 by 100 composition.
        right.geometry = QRect(200, 0, 200, 100);
        const QList<Displays::Screen> both{left, right};

        GnomeDesktopBackground background(m_dir.filePath(QStringLiteral("follows")));
        QCOMPARE(background.setImageAmong(blue, left, both), std::nullopt);
        QCOMPARE(background.setImageAmong(blue, right, both), std::nullopt);
        // The right screen, first given blue, ends with green, so the two screens differ and stay
        // spanned.
        QCOMPARE(background.setImageAmong(green, right, both), std::nullopt);
        QCOMPARE(shown().size(), QSize(400, 100));

        // The second monitor goes: the first shows its own picture whole, not half of each.
        QCOMPARE(background.followScreens({left}), std::nullopt);
        QCOMPARE(get("picture-options"), QStringLiteral("zoom"));
        QCOMPARE(QUrl(get("picture-uri")).toLocalFile(), blue);

        // It comes back, larger: its own picture again.
        right.geometry = QRect(200, 0, 300, 100);
        // The right screen is now 300 wide at x 200, so the composition is 500 by 100 and x 400
        // falls on green.
        QCOMPARE(background.followScreens({left, right}), std::nullopt);
        QCOMPARE(get("picture-options"), QStringLiteral("spanned"));
        QImage image = shown();
        QCOMPARE(image.size(), QSize(500, 100));
        QCOMPARE(QColor(image.pixel(100, 50)), QColor(Qt::blue));
        QCOMPARE(QColor(image.pixel(400, 50)), QColor(Qt::green));

        // A picture chosen elsewhere since is left as it is.
        runTool(QStringLiteral("gsettings"),
                {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-uri"),
                 QUrl::fromLocalFile(green).toString()});
        // With a picture chosen outside the backend, following one screen leaves picture-uri on
        // that choice.
        QCOMPARE(background.followScreens({left}), std::nullopt);
        QCOMPARE(QUrl(get("picture-uri")).toLocalFile(), green);
    }

    // While a video plays, GNOME's picture is a still of it on the video's monitors;
    // after it, the picture from before comes back whole (both URIs and the way of
    // showing), unless another was chosen meanwhile.
    void gnomeShowsAStillOfTheVideo()
    {
        if (!runTool(QStringLiteral("gsettings"), {QStringLiteral("list-schemas")})
                 .split(u'\n')
                 .contains(QStringLiteral("org.gnome.desktop.background")))
            QSKIP("org.gnome.desktop.background is not installed");
        const QString schema = QStringLiteral("org.gnome.desktop.background");
        const auto get = [&](const char* key) {
            return unquoteGVariant(
                runTool(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, QString::fromLatin1(key)}));
        };
        const auto set = [&](const char* key, const QString& value) {
            runTool(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, QString::fromLatin1(key), value});
        };
        // picture-uri-dark is set and checked only when the schema lists it.
        const bool hasDark = runTool(QStringLiteral("gsettings"), {QStringLiteral("list-keys"), schema})
                                 .contains(QStringLiteral("picture-uri-dark"));
        const auto picture = [&](const char* name, QColor colour) {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(colour);
            const QString path = m_dir.filePath(QString::fromLatin1(name));
            image.save(path);
            return path;
        };
        const QString light = picture("own-light.png", Qt::white);
        const QString dark = picture("own-dark.png", Qt::darkGray);
        const QString frame = picture("frame.png", Qt::red);
        const QString mine = picture("mine.png", Qt::yellow);
        Displays::Screen left = output(QStringLiteral("DP-1"));
        left.number = 1;
        left.geometry = QRect(0, 0, 200, 100);
        Displays::Screen right = output(QStringLiteral("DP-2"));
        right.number = 2;
        right.geometry = QRect(200, 0, 200, 100);
        const QList<Displays::Screen> both{left, right};
        set("picture-options", QStringLiteral("scaled"));
        set("picture-uri", QUrl::fromLocalFile(light).toString());
        if (hasDark)
            set("picture-uri-dark", QUrl::fromLocalFile(dark).toString());
        const QString stills = m_dir.filePath(QStringLiteral("stills"));
        // The first folder holds the compositions and the second holds the stills.
        GnomeDesktopBackground background(m_dir.filePath(QStringLiteral("stillspans")), stills);
        QVERIFY(background.showsPictureBeyondTheDesktop());
        // The picture read before any still is what endVideoStill is later handed.
        const QString kept = background.currentPicture();
        QVERIFY(!kept.isEmpty());

        // A video on one monitor: the still there, the person's picture on the other.
        QCOMPARE(background.showVideoStill(frame, {left}, both), std::nullopt);
        QCOMPARE(get("picture-options"), QStringLiteral("spanned"));
        QImage image(QUrl(get("picture-uri")).toLocalFile());
        QCOMPARE(QColor(image.pixel(100, 50)), QColor(Qt::red));
        // x 300 lies on the right screen, from 200 to 400, which shows the light picture.
        QCOMPARE(QColor(image.pixel(300, 50)), QColor(Qt::white));
        // On both: the still alone.
        QCOMPARE(background.showVideoStill(frame, both, both), std::nullopt);
        QCOMPARE(get("picture-options"), QStringLiteral("zoom"));
        // With the video on every screen, the frame's own file is shown, not a composition.
        QCOMPARE(QUrl(get("picture-uri")).toLocalFile(), frame);

        // The video ends, also after a restart: the picture from before, whole.
        GnomeDesktopBackground restarted(m_dir.filePath(QStringLiteral("stillspans")), stills);
        QCOMPARE(restarted.endVideoStill(kept, both), std::nullopt);
        QCOMPARE(get("picture-options"), QStringLiteral("scaled"));
        QCOMPARE(QUrl(get("picture-uri")).toLocalFile(), light);
        if (hasDark)
            QCOMPARE(QUrl(get("picture-uri-dark")).toLocalFile(), dark);
        // No composed still is left in the stills folder.
        QVERIFY(QDir(stills).entryList({QStringLiteral("spanned-*")}, QDir::Files).isEmpty());

        // A picture chosen while the video played stays after it.
        QCOMPARE(restarted.showVideoStill(frame, both, both), std::nullopt);
        // mine is chosen while the still shows, through setImageAmong on a one-screen list.
        QCOMPARE(restarted.setImageAmong(mine, left, {left}), std::nullopt);
        QCOMPARE(restarted.endVideoStill(kept, both), std::nullopt);
        QCOMPARE(QUrl(get("picture-uri")).toLocalFile(), mine);
    }

    // Desktops handed the path as text (xfconf's values, swaybg's arguments) cannot take a
    // name that is not valid UTF-8: it is refused up front, with the reason.
    void textOnlyDesktopsRefuseNamesThatAreNotUtf8()
    {
        // `raw` is a name whose bytes are not valid UTF-8; `valid` is an accented name that is
        // valid UTF-8.
        const QString raw = m_dir.filePath(FileNames::decodeName("caf\xe9.png"));
        const QString valid = m_dir.filePath(QStringLiteral("café.png"));
        XfceDesktopBackground xfce;
        SwaybgDesktopBackground swaybg(QStringLiteral("wayland-9"), m_dir.filePath(QStringLiteral("state.json")));
        // Both backends are checked through the DesktopBackground interface.
        for (const DesktopBackground* background :
             {static_cast<const DesktopBackground*>(&xfce), static_cast<const DesktopBackground*>(&swaybg)}) {
            const std::optional<QString> refused = background->refusesFile(raw);
            QVERIFY(refused);
            QVERIFY2(refused->contains(QStringLiteral("not valid UTF-8")), qPrintable(*refused));
            QCOMPARE(background->refusesFile(valid), std::nullopt);
        }
    }

    // Every workspace of the screen's own monitor gets the file; another monitor's
    // entries are left alone; an unseen monitor gets its first entry made.
    void xfceSetsEveryWorkspaceOfTheMonitor()
    {
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        // The fake is installed as xfconf-query in its own bin folder, beside the props and calls
        // files it uses.
        QVERIFY(test::installExecutable(bin + QStringLiteral("/xfconf-query"), fakeXfconfQuery));
        QFile props(bin + QStringLiteral("/props"));
        QVERIFY(props.open(QIODevice::WriteOnly));
        // HDMI-1 has two workspaces and an image-style entry; HDMI-10 and eDP-1 have names that
        // share parts with other monitors.
        props.write("/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                    "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\n"
                    "/backdrop/screen0/monitorHDMI-1/workspace1/last-image\n"
                    "/backdrop/screen0/monitorHDMI-10/workspace0/last-image\n"
                    "/backdrop/screen0/monitoreDP-1/workspace0/last-image\n");
        props.close();
        const QByteArray oldPath = qgetenv("PATH");
        // The fake's folder is put first on PATH, and PATH is restored after both calls.
        qputenv("PATH", bin.toUtf8() + ':' + oldPath);

        XfceDesktopBackground background;
        const QString image = m_dir.filePath(QStringLiteral("my photo.jpg"));
        // HDMI-1 has existing entries.
        QCOMPARE(background.setImage(image, output(QStringLiteral("HDMI-1"))), std::nullopt);
        // DP-2 has no entries yet.
        QCOMPARE(background.setImage(image, output(QStringLiteral("DP-2"))), std::nullopt);
        qputenv("PATH", oldPath);

        QFile calls(bin + QStringLiteral("/calls"));
        QVERIFY(calls.open(QIODevice::ReadOnly));
        // The log is split on the "--" lines. Listing calls exit before logging, so only the calls
        // that set values appear.
        const QStringList runs = QString::fromUtf8(calls.readAll()).split(QStringLiteral("--\n"), Qt::SkipEmptyParts);
        // There are three runs: one for each of HDMI-1's last-image properties and one for DP-2.
        // monitorHDMI-10 shares the HDMI-1 prefix but is left alone, and image-style is never set.
        QCOMPARE(runs.size(), 3);
        QCOMPARE(runs[0].split(u'\n', Qt::SkipEmptyParts),
                 QStringList({QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                              QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/last-image"),
                              QStringLiteral("-s"), image}));
        QCOMPARE(runs[1].split(u'\n', Qt::SkipEmptyParts),
                 QStringList({QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                              QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace1/last-image"),
                              QStringLiteral("-s"), image}));
        // For the unseen monitor, -n creates the property with type string.
        QCOMPARE(
            runs[2].split(u'\n', Qt::SkipEmptyParts),
            QStringList({QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                         QStringLiteral("/backdrop/screen0/monitorDP-2/workspace0/last-image"), QStringLiteral("-n"),
                         QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"), image}));
    }

    // Desktops such as Plasma count screens with the main one first.
    void screensAreNumberedMainFirst_data()
    {
        // Entry i is the number given to screen i, with the main screen numbered 0.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("mainIndex");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("main screen first already") << 3 << 0 << QList<int>{0, 1, 2};
        // With main index 1, screen 1 is numbered 0 and screen 0 is numbered 1.
        QTest::newRow("main screen in the middle") << 3 << 1 << QList<int>{1, 0, 2};
        // With the main screen last, screens 0 and 1 move up to 1 and 2, and screen 2 becomes 0.
        QTest::newRow("main screen last") << 3 << 2 << QList<int>{1, 2, 0};
        QTest::newRow("no main screen") << 2 << -1 << QList<int>{0, 1};
        // No screens give an empty list.
        QTest::newRow("no screens") << 0 << -1 << QList<int>{};
    }
    void screensAreNumberedMainFirst()
    {
        QFETCH(int, count);
        QFETCH(int, mainIndex);
        QFETCH(QList<int>, expected);
        QCOMPARE(QtDisplays::mainFirstIndexes(count, mainIndex), expected);
    }

    void plasmaCallNamesTheScreenAndTheFile()
    {
        Displays::Screen second = output(QStringLiteral("HDMI-1"));
        // mainFirstIndex is 2 while the number stays 7, so the call must carry the main-first
        // index.
        second.mainFirstIndex = 2;
        const QString path = m_dir.filePath(QStringLiteral("my photo.jpg"));
        const QDBusMessage call = PlasmaDesktopBackground::setWallpaperCall(path, second);
        QCOMPARE(call.member(), QStringLiteral("setWallpaper"));
        const QList<QVariant> args = call.arguments();
        QCOMPARE(args.size(), 3);
        QCOMPARE(args.at(0).toString(), QStringLiteral("org.kde.image"));
        QCOMPARE(QUrl(args.at(1).toMap().value(QStringLiteral("Image")).toString()).toLocalFile(), path);
        // The screen argument must be an unsigned integer, not a plain int.
        QCOMPARE(args.at(2).typeId(), QMetaType::UInt);
        QCOMPARE(args.at(2).toUInt(), 2u);
    }

    // Wallpapers are set from a worker: Plasma's backend must not wait on the main
    // thread, which may itself be waiting (as here) or quitting.
    void plasmaSetsFromAWorkerWithoutTheMainThread()
    {
        PlasmaDesktopBackground background;
        bool returned = false;
        // The result of setImage is ignored; the test checks only that the call returns while the
        // main thread runs no events.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            background.setImage(m_dir.filePath(QStringLiteral("a.png")), output(QStringLiteral("HDMI-1")));
            returned = true;
        }));
        worker->start();
        worker->wait(); // the main thread runs no events meanwhile
        QVERIFY(returned);
    }

private:
    // One folder serves every test of this object and is removed with it.
    QTemporaryDir m_dir;
};

MURALIS_TEST_MAIN(TestDesktopBackground)

} // namespace tst_desktopbackground

#include "tst_desktopbackground.moc"
