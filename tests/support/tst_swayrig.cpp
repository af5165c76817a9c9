/*
 * Checks the headless compositor rig the Wayland tests run in, twice: once plain, once nested with
 * removable outputs. The rig starts with two outputs, and each one is grabbed and its middle pixel
 * compared with the rig's background colour. Then an output is added, resized and removed. After
 * the rig's scope ends, the test checks that its Wayland socket is gone. The whole case is skipped
 * when the rig reports a reason it cannot run.
 */
#include "support/SwayRig.h"
#include "support/TestMain.h"

#include <QFileInfo>

namespace tst_swayrig {

using namespace muralis;
using test::SwayRig;

namespace {

// Masks off the alpha byte so the result compares with a 0xRRGGBB colour; for a 640x360 grab the
// pixel read is (320, 180).
quint32 centre(const QImage& image)
{
    return image.pixel(image.width() / 2, image.height() / 2) & 0xffffff;
}

} // namespace

// The headless compositor the Wayland tests run in: it comes up with its outputs,
// shows them, takes outputs added (and removed, nested), and leaves nothing running.
class TestSwayRig : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (const QString missing = SwayRig::unavailableReason(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
    }

    void outputsComeAndGo_data()
    {
        QTest::addColumn<bool>("nested");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("headless") << false << "HEADLESS-";
        QTest::newRow("nested, removable outputs") << true << "WL-";
    }
    void outputsComeAndGo()
    {
        QFETCH(bool, nested);
        QFETCH(QString, prefix);
        const auto name = [&](int n) -> QString { return prefix + QString::number(n); };
        // Kept outside the inner block so that, once the rig's destructor has run, the test can
        // still check that the socket path no longer exists.
        QString socket;
        {
            SwayRig sway(SwayRig::Options{2, QSize(640, 360), {}, nested});
            QVERIFY2(sway.ok(), qPrintable(sway.error()));
            socket = sway.waylandDisplay();
            QVERIFY(QFileInfo(socket).isAbsolute());
            QCOMPARE(sway.outputs(), QStringList({name(1), name(2)}));
            for (const QString& output : sway.outputs()) {
                const QImage shot = sway.grab(output);
                QCOMPARE(shot.size(), QSize(640, 360));
                QCOMPARE(centre(shot), SwayRig::kBackground);
            }

            const QString added = sway.addOutput(QSize(320, 200));
            QCOMPARE(added, name(3));
            QCOMPARE(sway.grab(added).size(), QSize(320, 200));
            QVERIFY(sway.resize(added, QSize(400, 300)));
            QCOMPARE(sway.grab(added).size(), QSize(400, 300));
            QCOMPARE(centre(sway.grab(added)), SwayRig::kBackground);

            // Removing an output must succeed when nested and return false when headless, so the
            // remaining list is checked only in the nested row.
            QCOMPARE(sway.removeOutput(name(1)), nested);
            if (nested)
                QCOMPARE(sway.outputs(), QStringList({name(2), name(3)}));
            QVERIFY(sway.grab(QStringLiteral("NO-SUCH-OUTPUT")).isNull());
            QVERIFY(!sway.command(QStringLiteral("no_such_command")).isEmpty());
        }
        QVERIFY(!QFileInfo::exists(socket)); // the compositor ended and its folder is gone
    }
};

MURALIS_TEST_MAIN(TestSwayRig)

} // namespace tst_swayrig

#include "tst_swayrig.moc"
