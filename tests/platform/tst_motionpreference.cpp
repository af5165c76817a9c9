// The desktop's animation setting, read where GNOME and KDE keep it and followed
// there while the program runs: a stand-in gsettings for GNOME, a kdeglobals file
// for KDE.
#include "support/TestMain.h"

#include "platform/DesktopMotionPreference.h"
#include "support/ToolStandIns.h"

#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>

namespace tst_motionpreference {

using namespace muralis;
using namespace muralis::test;

// Each test builds its own DesktopMotionPreference from a desktop name, a folder that may hold
// kdeglobals, and the path of a gsettings script in that folder.
class TestMotionPreference : public QObject {
    Q_OBJECT
private slots:
    void readsTheDesktopsOwnSetting_data();
    void readsTheDesktopsOwnSetting();
    void followsAChange_data();
    void followsAChange();
};

void TestMotionPreference::readsTheDesktopsOwnSetting_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QByteArray>("kdeglobals");    // none when empty
    QTest::addColumn<QByteArray>("gsettingsSays"); // what the stand-in prints; "fail" exits 1
    QTest::addColumn<bool>("reduces");
    // The GNOME key holds whether animations are enabled, so "false" means motion is reduced.
    QTest::newRow("GNOME, animations off") << "GNOME" << QByteArray() << QByteArray("false") << true;
    QTest::newRow("Ubuntu's GNOME, animations on") << "ubuntu:GNOME" << QByteArray() << QByteArray("true") << false;
    QTest::newRow("GNOME, no such key") << "GNOME" << QByteArray() << QByteArray("fail") << false;
    // The [General] group also has AnimationDurationFactor=1, but only the value in the [KDE]
    // group decides, and that value is 0.
    QTest::newRow("KDE at Instant") << "KDE"
                                    << QByteArray(
                                           "[General]\nAnimationDurationFactor=1\n[KDE]\nAnimationDurationFactor=0\n")
                                    << QByteArray("false") << true;
    // A factor of 0.5 slows animations without stopping them, so motion is not reduced.
    QTest::newRow("KDE slowed down") << "KDE" << QByteArray("[KDE]\nAnimationDurationFactor=0.5\n")
                                     << QByteArray("false") << false;
    // A [KDE] group without the key, and then no kdeglobals at all, both fall back to not reduced.
    QTest::newRow("KDE without the key") << "KDE" << QByteArray("[KDE]\nSingleClick=false\n") << QByteArray("false")
                                         << false;
    QTest::newRow("KDE without kdeglobals") << "KDE" << QByteArray() << QByteArray("false") << false;
    // For XFCE neither gsettings nor kdeglobals is consulted, and the answer is not reduced.
    QTest::newRow("another desktop asks nothing") << "XFCE" << QByteArray() << QByteArray("false") << false;
}

// Each desktop is read where it keeps the setting, and only there: KDE never
// through gsettings, XFCE not at all.
void TestMotionPreference::readsTheDesktopsOwnSetting()
{
    QFETCH(QString, desktop);
    QFETCH(QByteArray, kdeglobals);
    QFETCH(QByteArray, gsettingsSays);
    QFETCH(bool, reduces);
    QTemporaryDir folder;
    const QString asked = folder.filePath(QStringLiteral("asked"));
    // "fail" makes the script print an error on stderr and exit 1; any other value is echoed as
    // the answer to get.
    const QByteArray answer
        = gsettingsSays == "fail" ? QByteArray("echo 'No such key' >&2\nexit 1\n") : "echo " + gsettingsSays + "\n";
    const QString gsettings = folder.filePath(QStringLiteral("bin/gsettings"));
    // Every call appends its arguments to the "asked" file. A monitor call exits at once, so it
    // records the call but sends no change.
    QVERIFY(installExecutable(
        gsettings, "#!/bin/sh\necho \"$@\" >> '" + asked.toUtf8() + "'\n[ \"$1\" = monitor ] && exit 0\n" + answer));
    if (!kdeglobals.isEmpty()) {
        QFile file(folder.filePath(QStringLiteral("kdeglobals")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kdeglobals);
    }
    // The folder path is where kdeglobals is read from, and the gsettings path is the script
    // above.
    const DesktopMotionPreference preference({desktop, folder.path(), gsettings});
    QCOMPARE(preference.reducesMotion(), reduces);
    QFile calls(asked);
    const bool gnome = desktop.contains(QLatin1String("GNOME"));
    // The "asked" file exists only if the script ran, so KDE and XFCE rows prove gsettings was
    // never called.
    QCOMPARE(calls.exists(), gnome);
    if (gnome) {
        // Read once, and followed.
        QVERIFY(QTest::qWaitFor([&] {
            QFile file(asked);
            return file.open(QIODevice::ReadOnly) && file.readAll().count('\n') == 2;
        }));
        QVERIFY(calls.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = calls.readAll().trimmed().split('\n');
        // Sorted, because the order of the get and monitor calls is not fixed.
        std::sort(lines.begin(), lines.end());
        QCOMPARE(lines,
                 QList<QByteArray>({"get org.gnome.desktop.interface enable-animations",
                                    "monitor org.gnome.desktop.interface enable-animations"}));
    }
}

void TestMotionPreference::followsAChange_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::newRow("GNOME") << "GNOME";
    QTest::newRow("KDE") << "KDE";
}

// The switch turned while the program runs is heard once per change: GNOME's
// through the lines "gsettings monitor" prints, KDE's when kdeglobals is written
// anew (KDE puts a new file in its place) or in place.
void TestMotionPreference::followsAChange()
{
    QFETCH(QString, desktop);
    QTemporaryDir folder;
    const QString changes = folder.filePath(QStringLiteral("changes"));
    const QString kdeglobals = folder.filePath(QStringLiteral("kdeglobals"));
    const QString gsettings = folder.filePath(QStringLiteral("bin/gsettings"));
    QVERIFY(installExecutable(
        gsettings, "#!/bin/sh\n[ \"$1\" = monitor ] && exec tail -n +1 -f '" + changes.toUtf8() + "'\necho true\n"));
    const auto append = [&](const QByteArray& line) {
        QFile file(changes);
        QVERIFY(file.open(QIODevice::Append));
        file.write(line + '\n');
    };
    // With replace set, QSaveFile writes a new file and renames it over kdeglobals. Otherwise the
    // existing file is truncated and rewritten in place.
    const auto writeKde = [&](const QByteArray& factor, bool replace) {
        const QByteArray text = "[General]\nColorScheme=BreezeLight\n[KDE]\nAnimationDurationFactor=" + factor + '\n';
        if (replace) {
            QSaveFile file(kdeglobals);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
            QVERIFY(file.commit());
        } else {
            QFile file(kdeglobals);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        }
    };
    // "changes" is created empty before construction, so tail has a file to follow from the start.
    QVERIFY(QFile(changes).open(QIODevice::WriteOnly));
    writeKde("1", false);
    const DesktopMotionPreference preference({desktop, folder.path(), gsettings});
    QVERIFY(!preference.reducesMotion());
    // The spy is attached after construction, so only changes made from here on are counted.
    QSignalSpy changed(&preference, &MotionPreference::reducesMotionChanged);
    const bool gnome = desktop == QLatin1String("GNOME");

    if (gnome)
        append("enable-animations: false");
    else
        writeKde("0", true);
    // The first change to reduced must arrive within five seconds.
    QVERIFY(changed.wait(5000));
    QVERIFY(preference.reducesMotion());

    // What does not change the setting is not told.
    if (gnome)
        append("enable-animations: false");
    else
        writeKde("0.0", false);
    // A repeated GNOME line, or a KDE factor of "0.0" that is still zero, must not emit; 300 ms
    // gives a wrong signal time to arrive.
    QTest::qWait(300);
    QCOMPARE(changed.count(), 1);

    if (gnome)
        append("enable-animations: true");
    else
        writeKde("0.5", false);
    // Going back to animations on emits a second time.
    QVERIFY(QTest::qWaitFor([&] { return changed.count() == 2; }, 5000));
    QVERIFY(!preference.reducesMotion());

    // Written anew once more: still followed.
    if (!gnome) {
        // A second replacement after a write in place checks that the file is still watched once
        // it has been replaced again.
        writeKde("0", true);
        QVERIFY(QTest::qWaitFor([&] { return changed.count() == 3; }, 5000));
        QVERIFY(preference.reducesMotion());
    }
}

MURALIS_TEST_MAIN(TestMotionPreference)

} // namespace tst_motionpreference

#include "tst_motionpreference.moc"
