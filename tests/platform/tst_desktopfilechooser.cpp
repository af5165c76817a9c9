/*
 * Checks which Qt platform theme DesktopFileChooser::platformTheme returns for a user's chosen
 * theme, a Qt platform name, a plugin folder, an ordered list of data folders and a desktop name.
 * Each data row starts from a working GNOME setup and changes one condition. The test function
 * then builds a fresh temporary tree that holds, as the row asks, the portal theme plugin, the
 * portal's D-Bus service file and one back end description. It compares the returned name with
 * "xdgdesktopportal", where an empty byte array means that no theme is set.
 */
#include "support/TestMain.h"

#include "platform/DesktopFileChooser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tst_desktopfilechooser {

using namespace muralis;

// Whether the program asks Qt for the XDG desktop portal's theme, whose file dialogs
// are the desktop's own chooser: only where the portal and a back end with a file
// chooser for this desktop are installed, Qt has the theme, and the user chose no
// theme; Qt's own dialog everywhere else.
class TestDesktopFileChooser : public QObject {
    Q_OBJECT
private slots:
    void portalThemeOnlyWhereAPortalCanShowAChooser_data();
    void portalThemeOnlyWhereAPortalCanShowAChooser();
};

namespace {

void write(const QString& path, const QByteArray& content)
{
    // The temporary root starts empty, so the nested folders must be made before the file can be
    // opened for writing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray backEnd(const char* name, const char* interfaces, const char* desktops)
{
    // Builds a back end description in INI form with the lists passed as they are. For example,
    // backEnd("a", "X;", "KDE") gives "[portal]\nDBusName=a\nInterfaces=X;\nUseIn=KDE\n".
    return QByteArray("[portal]\nDBusName=") + name + "\nInterfaces=" + interfaces + "\nUseIn=" + desktops + "\n";
}

} // namespace

void TestDesktopFileChooser::portalThemeOnlyWhereAPortalCanShowAChooser_data()
{
    QTest::addColumn<QByteArray>("chosenTheme");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<bool>("plugin");
    QTest::addColumn<bool>("service");
    QTest::addColumn<QByteArray>("portalFile"); // a back end's description, if any
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray gnome
        = backEnd("org.freedesktop.impl.portal.desktop.gnome",
                  "org.freedesktop.impl.portal.FileChooser;org.freedesktop.impl.portal.Screenshot;", "gnome");
    const QByteArray kde
        = backEnd("org.freedesktop.impl.portal.desktop.kde", "org.freedesktop.impl.portal.FileChooser;", "KDE");
    const QByteArray gtk
        = backEnd("org.freedesktop.impl.portal.desktop.gtk", "org.freedesktop.impl.portal.FileChooser;", "gnome");
    // This back end lists screenshot and screencast interfaces but no FileChooser, so a sway
    // desktop that has only this back end gets no portal theme.
    const QByteArray wlr
        = backEnd("org.freedesktop.impl.portal.desktop.wlr",
                  "org.freedesktop.impl.portal.Screenshot;org.freedesktop.impl.portal.ScreenCast;", "wlroots;sway;");
    const QByteArray portal = "xdgdesktopportal";
    // The desktop name is a colon-separated list in mixed case, yet the back end says "gnome".
    // This row therefore requires a match on any element of the list, ignoring case.
    QTest::newRow("GNOME with its portal")
        << QByteArray() << QByteArray("xcb") << true << true << gnome << "ubuntu:GNOME" << portal;
    QTest::newRow("Plasma, desktop named in capitals")
        << QByteArray() << QByteArray("wayland") << true << true << kde << "KDE" << portal;
    // The GTK back end names only "gnome" in UseIn, but sway still expects the portal. The XFCE
    // row below shows that a KDE back end does not stand in for another desktop in the same way.
    QTest::newRow("sway: the GTK back end stands in")
        << QByteArray() << QByteArray("wayland") << true << true << gtk << "sway" << portal;
    QTest::newRow("sway with a back end without a chooser")
        << QByteArray() << QByteArray("wayland") << true << true << wlr << "sway" << QByteArray();
    QTest::newRow("a back end for another desktop only")
        << QByteArray() << QByteArray("xcb") << true << true << kde << "XFCE" << QByteArray();
    QTest::newRow("no portal service") << QByteArray() << QByteArray("xcb") << true << false << gnome << "GNOME"
                                       << QByteArray();
    QTest::newRow("Qt without the portal theme")
        << QByteArray() << QByteArray("xcb") << false << true << gnome << "GNOME" << QByteArray();
    QTest::newRow("the user's own theme")
        << QByteArray("qt6ct") << QByteArray("xcb") << true << true << gnome << "GNOME" << QByteArray();
    // Even with the plugin, the service and a matching back end all present, the offscreen
    // platform gets no portal theme.
    QTest::newRow("no desktop at all") << QByteArray() << QByteArray("offscreen") << true << true << gnome << "GNOME"
                                       << QByteArray();
}

void TestDesktopFileChooser::portalThemeOnlyWhereAPortalCanShowAChooser()
{
    QFETCH(QByteArray, chosenTheme);
    QFETCH(QByteArray, platform);
    QFETCH(bool, plugin);
    QFETCH(bool, service);
    QFETCH(QByteArray, portalFile);
    QFETCH(QString, desktop);
    QFETCH(QByteArray, expected);
    // Each row gets its own root, which is removed when the function returns, so one row's files
    // never reach another row.
    QTemporaryDir root;
    const QString plugins = root.filePath(QStringLiteral("plugins"));
    // The home data folder stays empty and is passed before the system one, so every file the
    // function finds comes from the system folder.
    const QString home = root.filePath(QStringLiteral("home-share"));
    const QString system = root.filePath(QStringLiteral("share"));
    if (plugin)
        write(plugins + QStringLiteral("/platformthemes/libqxdgdesktopportal.so"), "plugin");
    if (service)
        write(system + QStringLiteral("/dbus-1/services/org.freedesktop.portal.Desktop.service"), "[D-BUS Service]\n");
    write(system + QStringLiteral("/xdg-desktop-portal/portals/backend.portal"), portalFile);
    QCOMPARE(DesktopFileChooser::platformTheme(chosenTheme, platform, plugins, {home, system}, desktop), expected);
}

MURALIS_TEST_MAIN(TestDesktopFileChooser)

} // namespace tst_desktopfilechooser

#include "tst_desktopfilechooser.moc"
