/*
 * Checks how LinuxDesktopIcons reads and changes whether desktop icons show. It runs against the
 * real gsettings with schemas compiled during the test, and against shell scripts put first on
 * PATH under the names xfconf-query and gnome-extensions. initTestCase sets up the process once:
 * gsettings finds no installed schemas, stores values in a key file and gets no session bus
 * address, and the temporary bin folder leads PATH. init then empties the bin folder, deletes the
 * stored key file and selects an empty schema folder, so each test row starts with no keys, no
 * tools and no saved values. Each test builds LinuxDesktopIcons from a desktop string such as
 * "GNOME-Flashback:GNOME" and checks the Result's status, visible, setting and detail.
 */
#include "support/TestMain.h"
#include "support/ToolStandIns.h"

#include "platform/LinuxDesktopIcons.h"

#include <QStandardPaths>

namespace tst_linuxdesktopicons {

using namespace muralis;
using test::runTool;
using Status = DesktopIcons::Status;

namespace {

// One key of a test schema: "schema-id key type default", e.g. "org.mate.background show-desktop-icons b true".
QString schemaFile(const QStringList& keys)
{
    // Keys are grouped by schema id so each schema element holds all of its keys; QMap also writes
    // the schemas sorted by id. Each line must split on single spaces into at least four fields,
    // so a default can hold no space.
    QMap<QString, QString> bySchema;
    for (const QString& line : keys) {
        const QStringList p = line.split(QLatin1Char(' '));
        // toHtmlEscaped keeps a default containing <, >, & or a double quote valid inside the XML;
        // single quotes, as in 'false::true', pass through unchanged.
        bySchema[p[0]] += QStringLiteral("    <key name=\"%1\" type=\"%2\"><default>%3</default></key>\n")
                              .arg(p[1], p[2], p[3].toHtmlEscaped());
    }
    QString xml = QStringLiteral("<schemalist>\n");
    for (auto it = bySchema.cbegin(); it != bySchema.cend(); ++it) {
        // The path is built from the id, e.g. "org.nemo.desktop" becomes "/org/nemo/desktop/",
        // with the leading and trailing slash gsettings requires of a schema path.
        const QString path
            = QLatin1Char('/') + QString(it.key()).replace(QLatin1Char('.'), QLatin1Char('/')) + QLatin1Char('/');
        xml += QStringLiteral("  <schema id=\"%1\" path=\"%2\">\n%3  </schema>\n").arg(it.key(), path, it.value());
    }
    return xml + QStringLiteral("</schemalist>\n");
}

// Stands in for xfconf-query: keeps the one property in a file beside itself and
// logs each write's arguments.
const char fakeXfconfQuery[] = R"(#!/bin/sh
here=$(dirname "$0")
echo "$*" >> "$here/calls"
value=""; set=0
while [ $# -gt 0 ]; do
  if [ "$1" = "-s" ]; then set=1; value="$2"; shift; fi
  shift
done
if [ $set = 1 ]; then echo "$value" > "$here/style"; exit 0; fi
if [ -f "$here/style" ]; then cat "$here/style"; exit 0; fi
echo 'Property "/desktop-icons/style" does not exist on channel "xfce4-desktop".' >&2
exit 1
)";

// Stands in for gnome-extensions with one desktop-icons extension, DING, whose
// on/off state is kept in a file; @UUID@ is the extension it knows and @STATE@ how
// `info` prints the state.
const char fakeGnomeExtensions[] = R"sh(#!/bin/sh
here=$(dirname "$0")
[ "$2" = "@UUID@" ] || { echo "Extension $2 does not exist" >&2; exit 2; }
case "$1" in
  info)
    enabled=$(cat "$here/ding-enabled" 2>/dev/null || echo Yes)
    echo "$2"
    echo "  Name: Desktop Icons NG (DING)"
    @STATE@
    ;;
  enable) echo Yes > "$here/ding-enabled" ;;
  disable) echo No > "$here/ding-enabled" ;;
  *) exit 1 ;;
esac
)sh";
// Replaces @STATE@ in the gnome-extensions script: prints an "Enabled:" line and then "State:
// ACTIVE" or "State: INACTIVE".
const char newStateLines[]
    = R"(echo "  Enabled: $enabled"; [ "$enabled" = Yes ] && echo "  State: ACTIVE" || echo "  State: INACTIVE")";
// The other form of @STATE@: no "Enabled:" line, only "State: ENABLED" or "State: DISABLED". Both
// forms read $enabled, which is "Yes" until the first disable.
const char oldStateLines[] = R"([ "$enabled" = Yes ] && echo "  State: ENABLED" || echo "  State: DISABLED")";

} // namespace

class TestLinuxDesktopIcons : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void gsettingsKeysHideAndShow_data();
    void gsettingsKeysHideAndShow();
    void desktopsWithoutSettingAreUnsupported_data();
    void desktopsWithoutSettingAreUnsupported();
    void xfceStyleIsHiddenAndRestored();
    void gnomeIconExtensionIsSwitchedOnAndOff_data();
    void gnomeIconExtensionIsSwitchedOnAndOff();

private:
    // Puts an executable stand-in for `name` first on PATH.
    void installTool(const QString& name, const QByteArray& content);
    // Also names the files the scripts keep beside themselves ("style", "calls", "ding-enabled"),
    // because those scripts write next to dirname "$0", which is this bin folder.
    QString toolFile(const QString& name) const { return m_dir.filePath(QStringLiteral("bin/") + name); }
    // Compiles `keys` into a fresh schema folder that gsettings uses from now on.
    void installSchemas(const QStringList& keys);
    // One temporary folder for the whole test case. It holds bin, the empty data folder and every
    // numbered schema folder.
    QTemporaryDir m_dir;
    // Numbers the schema folders. It is never reset, so every installSchemas call in the run gets
    // a folder no earlier call has used.
    int m_schemaCount = 0;
};

void TestLinuxDesktopIcons::initTestCase()
{
    // Without these two tools no gsettings case can run, so the whole test case is skipped rather
    // than failed.
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas")).isEmpty())
        QSKIP("gsettings and glib-compile-schemas are needed (libglib2.0-bin)");
    // Only the schemas compiled here exist, and values go to a key file in the test home.
    const QString noData = m_dir.filePath(QStringLiteral("no-data"));
    // XDG_DATA_DIRS points at this empty folder, so no schema installed on the machine is visible;
    // only GSETTINGS_SCHEMA_DIR, set by installSchemas, supplies any.
    QDir().mkpath(noData);
    qputenv("XDG_DATA_DIRS", noData.toUtf8());
    qputenv("GSETTINGS_BACKEND", "keyfile");
    // With the bus address removed and the keyfile backend chosen, every value written by a test
    // lands in the key file that init deletes.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The bin folder is prepended, so a script installed there is found before any real tool of
    // the same name. The folder itself is created by init.
    qputenv("PATH", m_dir.filePath(QStringLiteral("bin")).toUtf8() + ':' + qgetenv("PATH"));
}

void TestLinuxDesktopIcons::init()
{
    // Removing and recreating bin drops the scripts an earlier test installed. A test that
    // installs none then finds only the real tools, or none, under those names.
    QDir(m_dir.filePath(QStringLiteral("bin"))).removeRecursively();
    QDir().mkpath(m_dir.filePath(QStringLiteral("bin")));
    // Deleting the key file discards values written by the previous row, so the next row reads the
    // schema defaults again.
    QFile::remove(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("glib-2.0/settings/keyfile")));
    // An empty schema folder: a test that installs no keys sees no schemas at all.
    installSchemas({});
}

void TestLinuxDesktopIcons::installSchemas(const QStringList& keys)
{
    // Pre-increment: the first call uses schemas-1. A new folder each time means keys from an
    // earlier call are never present.
    const QString dir = m_dir.filePath(QStringLiteral("schemas-%1").arg(++m_schemaCount));
    QDir().mkpath(dir);
    // An empty key list leaves the folder empty and skips compiling; GSETTINGS_SCHEMA_DIR still
    // moves to it.
    if (!keys.isEmpty()) {
        QFile file(dir + QStringLiteral("/test.gschema.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(schemaFile(keys).toUtf8());
        file.close();
        // The compiler must print nothing, so any warning or error about the generated XML fails
        // the test.
        QCOMPARE(runTool(QStringLiteral("glib-compile-schemas"), {dir}), QString());
    }
    qputenv("GSETTINGS_SCHEMA_DIR", dir.toUtf8());
}

void TestLinuxDesktopIcons::installTool(const QString& name, const QByteArray& content)
{
    QVERIFY(test::installExecutable(toolFile(name), content));
}

void TestLinuxDesktopIcons::gsettingsKeysHideAndShow_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("setting");     // "schema key" expected in use
    QTest::addColumn<QString>("hiddenValue"); // what gsettings reads after a hide
    QTest::addColumn<QString>("shownValue");  // and after showing again

    // This key is listed alongside Flashback's own key, so the row shows the Flashback key is
    // chosen even when this one also exists.
    const QString background = QStringLiteral("org.gnome.desktop.background show-desktop-icons b true");
    QTest::newRow("GNOME Flashback prefers its own desktop")
        << "GNOME-Flashback:GNOME"
        << QStringList{QStringLiteral("org.gnome.gnome-flashback.desktop show-icons b true"), background}
        << "org.gnome.gnome-flashback.desktop show-icons"
        << "false"
        << "true";
    // Both Nemo keys exist and desktop-layout is the one used. Hiding stores 'false::false', and
    // showing restores the earlier 'false::true' instead of writing a fixed value.
    QTest::newRow("Cinnamon's layout, user's own layout restored")
        << "X-Cinnamon"
        << QStringList{QStringLiteral("org.nemo.desktop desktop-layout s 'false::true'"),
                       QStringLiteral("org.nemo.desktop show-desktop-icons b true")}
        << "org.nemo.desktop desktop-layout"
        << "'false::false'"
        << "'false::true'";
    // With only show-desktop-icons in the schema, that key is the one used.
    QTest::newRow("older Nemo") << "X-Cinnamon"
                                << QStringList{QStringLiteral("org.nemo.desktop show-desktop-icons b true")}
                                << "org.nemo.desktop show-desktop-icons"
                                << "false"
                                << "true";
    QTest::newRow("MATE") << "MATE" << QStringList{QStringLiteral("org.mate.background show-desktop-icons b true")}
                          << "org.mate.background show-desktop-icons"
                          << "false"
                          << "true";
}

void TestLinuxDesktopIcons::gsettingsKeysHideAndShow()
{
    QFETCH(QString, desktop);
    QFETCH(QStringList, keys);
    QFETCH(QString, setting);
    QFETCH(QString, hiddenValue);
    QFETCH(QString, shownValue);
    installSchemas(keys);
    // setting is "schema key", e.g. "org.mate.background show-desktop-icons", split into the two
    // gsettings arguments.
    const QStringList schemaKey = setting.split(QLatin1Char(' '));
    // Reads through the gsettings tool, so the stored value is checked independently of what the
    // class reports. The output is compared exactly as printed, quotes included.
    const auto current = [&] {
        return runTool(QStringLiteral("gsettings"), {QStringLiteral("get"), schemaKey[0], schemaKey[1]});
    };

    LinuxDesktopIcons icons(desktop);
    DesktopIcons::Result r = icons.readVisible();
    QCOMPARE(r.status, Status::Done);
    QVERIFY(r.visible);
    // The reported setting is "gsettings " followed by the schema and key the class chose.
    QCOMPARE(r.setting, QStringLiteral("gsettings ") + setting);

    r = icons.writeVisible(false);
    QCOMPARE(r.status, Status::Done);
    QCOMPARE(current(), hiddenValue);
    r = icons.readVisible();
    QCOMPARE(r.status, Status::Done);
    QVERIFY(!r.visible);

    // Hiding twice keeps what the first hide replaced.
    QCOMPARE(icons.writeVisible(false).status, Status::Done);
    // Showing after two hides must bring back shownValue. That holds only if the second hide did
    // not replace the remembered value with the hidden one.
    QCOMPARE(icons.writeVisible(true).status, Status::Done);
    QCOMPARE(current(), shownValue);
    QVERIFY(icons.readVisible().visible);
}

void TestLinuxDesktopIcons::desktopsWithoutSettingAreUnsupported_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QStringList>("keys");
    // A gsettings key is present here, yet KDE is still unsupported, so the desktop name and not
    // only the keys decides.
    QTest::newRow("KDE") << "KDE"
                         << QStringList{QStringLiteral("org.gnome.desktop.background show-desktop-icons b true")};
    // An empty desktop string with no schemas.
    QTest::newRow("no desktop named") << "" << QStringList{};
    QTest::newRow("GNOME without the schema") << "GNOME" << QStringList{};
    // GNOME Shell keeps the old key, which nobody reads: no icons to hide.
    QTest::newRow("GNOME Shell without an icon extension")
        << "ubuntu:GNOME"
        << QStringList{QStringLiteral("org.gnome.shell.extensions.ding show-home b true"),
                       QStringLiteral("org.gnome.desktop.background show-desktop-icons b true")};
    // Nemo's schema exists but lacks both of the icon keys used in the gsettings rows.
    QTest::newRow("Cinnamon without Nemo's key")
        << "X-Cinnamon" << QStringList{QStringLiteral("org.nemo.desktop font s 'Sans'")};
}

void TestLinuxDesktopIcons::desktopsWithoutSettingAreUnsupported()
{
    QFETCH(QString, desktop);
    QFETCH(QStringList, keys);
    installSchemas(keys);
    LinuxDesktopIcons icons(desktop);
    // Asked again, the answer stays the same.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(icons.writeVisible(false).status, Status::Unsupported);
        const DesktopIcons::Result r = icons.readVisible();
        QCOMPARE(r.status, Status::Unsupported);
        // An Unsupported result must still carry a non-empty detail text.
        QVERIFY(!r.detail.isEmpty());
    }
}

void TestLinuxDesktopIcons::xfceStyleIsHiddenAndRestored()
{
    installTool(QStringLiteral("xfconf-query"), fakeXfconfQuery);
    // Returns the value the script last stored, trimmed of its newline, or an empty string while
    // no "style" file exists.
    const auto stored = [&] {
        QFile f(toolFile(QStringLiteral("style")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    };

    {
        // Never set: XFCE's default draws icons; showing again gives file and launcher icons.
        LinuxDesktopIcons icons(QStringLiteral("XFCE"));
        // With no "style" file the script exits 1 and prints that the property does not exist; the
        // class reads this as icons shown.
        DesktopIcons::Result r = icons.readVisible();
        QCOMPARE(r.status, Status::Done);
        QVERIFY(r.visible);
        QCOMPARE(icons.writeVisible(false).status, Status::Done);
        QCOMPARE(stored(), QStringLiteral("0"));
        QVERIFY(!icons.readVisible().visible);
        QCOMPARE(icons.writeVisible(true).status, Status::Done);
        // Nothing was read before the hide to restore, so showing writes 2.
        QCOMPARE(stored(), QStringLiteral("2"));
    }
    {
        // The user's own style (1: minimised applications) comes back after a hide.
        QFile f(toolFile(QStringLiteral("style")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("1\n");
        f.close();
        LinuxDesktopIcons icons(QStringLiteral("XFCE"));
        // A second object that reads 1 and is asked to show writes nothing: the file still holds
        // 1.
        QCOMPARE(icons.writeVisible(true).status, Status::Done); // already shown: left alone
        QCOMPARE(stored(), QStringLiteral("1"));
        QCOMPARE(icons.writeVisible(false).status, Status::Done);
        QCOMPARE(stored(), QStringLiteral("0"));
        QCOMPARE(icons.writeVisible(true).status, Status::Done);
        // The 1 seen before the hide is restored, not 2.
        QCOMPARE(stored(), QStringLiteral("1"));
    }
    QFile calls(toolFile(QStringLiteral("calls")));
    QVERIFY(calls.open(QIODevice::ReadOnly));
    // The script logs every call's arguments, so this checks that the hide was written with
    // exactly this channel, property, type and value.
    QVERIFY(calls.readAll().contains("-c xfce4-desktop -p /desktop-icons/style -n -t int -s 0"));
}

void TestLinuxDesktopIcons::gnomeIconExtensionIsSwitchedOnAndOff_data()
{
    // The rows differ only in stateLines, so both ways the tool prints state must lead to the same
    // results.
    QTest::addColumn<QByteArray>("stateLines");
    // The one UUID the script answers for; any other UUID makes it exit 2 with "does not exist".
    QTest::addColumn<QString>("knownUuid");
    QTest::addColumn<QString>("setting");
    QTest::newRow("GNOME 45 and later") << QByteArray(newStateLines) << "ding@rastersoft.com"
                                        << "gnome-extensions ding@rastersoft.com";
    QTest::newRow("older GNOME") << QByteArray(oldStateLines) << "ding@rastersoft.com"
                                 << "gnome-extensions ding@rastersoft.com";
}

void TestLinuxDesktopIcons::gnomeIconExtensionIsSwitchedOnAndOff()
{
    QFETCH(QByteArray, stateLines);
    QFETCH(QString, knownUuid);
    QFETCH(QString, setting);
    // These keys match the unsupported "GNOME Shell without an icon extension" row. Here a
    // gnome-extensions script is on PATH, and that alone turns the answer into Done.
    installSchemas({QStringLiteral("org.gnome.shell.extensions.ding show-home b true"),
                    QStringLiteral("org.gnome.desktop.background show-desktop-icons b true")});
    QByteArray script(fakeGnomeExtensions);
    // Both placeholders are filled before installing. The script then reports the extension
    // enabled until the first disable writes "No" to ding-enabled.
    script.replace("@UUID@", knownUuid.toUtf8()).replace("@STATE@", stateLines);
    installTool(QStringLiteral("gnome-extensions"), script);

    LinuxDesktopIcons icons(QStringLiteral("ubuntu:GNOME"));
    DesktopIcons::Result r = icons.readVisible();
    QCOMPARE(r.status, Status::Done);
    // The setting names the tool and the extension's UUID instead of a gsettings key.
    QCOMPARE(r.setting, setting);
    QVERIFY(r.visible);
    // Hiding runs "gnome-extensions disable", and the next read sees the state the script printed
    // for "No".
    QCOMPARE(icons.writeVisible(false).status, Status::Done);
    QVERIFY(!icons.readVisible().visible);
    QCOMPARE(icons.writeVisible(true).status, Status::Done);
    QVERIFY(icons.readVisible().visible);
}

MURALIS_TEST_MAIN(TestLinuxDesktopIcons)

} // namespace tst_linuxdesktopicons

#include "tst_linuxdesktopicons.moc"
