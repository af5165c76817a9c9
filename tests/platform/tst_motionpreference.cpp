// The desktop's animation setting, read where GNOME and KDE keep it: a stand-in
// gsettings for GNOME, a kdeglobals file for KDE.
#include "support/TestMain.h"

#include "platform/DesktopMotionPreference.h"
#include "support/ToolStandIns.h"

#include <QFile>
#include <QTemporaryDir>

namespace tst_motionpreference {

using namespace muralis;
using namespace muralis::test;

class TestMotionPreference : public QObject {
    Q_OBJECT
private slots:
    void readsTheDesktopsOwnSetting_data();
    void readsTheDesktopsOwnSetting();
};

void TestMotionPreference::readsTheDesktopsOwnSetting_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QByteArray>("kdeglobals");    // none when empty
    QTest::addColumn<QByteArray>("gsettingsSays"); // what the stand-in prints; "fail" exits 1
    QTest::addColumn<bool>("reduces");
    QTest::newRow("GNOME, animations off") << "GNOME" << QByteArray() << QByteArray("false") << true;
    QTest::newRow("Ubuntu's GNOME, animations on") << "ubuntu:GNOME" << QByteArray() << QByteArray("true") << false;
    QTest::newRow("GNOME, no such key") << "GNOME" << QByteArray() << QByteArray("fail") << false;
    QTest::newRow("KDE at Instant") << "KDE"
                                    << QByteArray(
                                           "[General]\nAnimationDurationFactor=1\n[KDE]\nAnimationDurationFactor=0\n")
                                    << QByteArray("false") << true;
    QTest::newRow("KDE slowed down") << "KDE" << QByteArray("[KDE]\nAnimationDurationFactor=0.5\n")
                                     << QByteArray("false") << false;
    QTest::newRow("KDE without the key") << "KDE" << QByteArray("[KDE]\nSingleClick=false\n") << QByteArray("false")
                                         << false;
    QTest::newRow("KDE without kdeglobals") << "KDE" << QByteArray() << QByteArray("false") << false;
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
    const QByteArray answer
        = gsettingsSays == "fail" ? QByteArray("echo 'No such key' >&2\nexit 1\n") : "echo " + gsettingsSays + "\n";
    const QString gsettings = folder.filePath(QStringLiteral("bin/gsettings"));
    QVERIFY(installExecutable(gsettings, "#!/bin/sh\necho \"$@\" >> '" + asked.toUtf8() + "'\n" + answer));
    if (!kdeglobals.isEmpty()) {
        QFile file(folder.filePath(QStringLiteral("kdeglobals")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kdeglobals);
    }
    const DesktopMotionPreference preference({desktop, folder.path(), gsettings});
    QCOMPARE(preference.reducesMotion(), reduces);
    QFile calls(asked);
    const bool gnome = desktop.contains(QLatin1String("GNOME"));
    QCOMPARE(calls.exists(), gnome);
    if (gnome) {
        QVERIFY(calls.open(QIODevice::ReadOnly));
        QCOMPARE(calls.readAll().trimmed(), QByteArray("get org.gnome.desktop.interface enable-animations"));
    }
}

MURALIS_TEST_MAIN(TestMotionPreference)

} // namespace tst_motionpreference

#include "tst_motionpreference.moc"
