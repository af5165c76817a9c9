/*
 * Starts a headless sway through SwayRig and checks what the other Wayland tests rely on. Its two
 * outputs come up at the asked size with the rig's background colour at their centre. A third
 * output can be added and resized, an unknown output grabs as a null image, and an unknown command
 * answers with error text. Once the rig goes out of scope, its Wayland socket no longer exists.
 * The test is skipped whenever SwayRig gives a reason it cannot run.
 */
#include "support/SwayRig.h"
#include "support/TestMain.h"

#include <QFileInfo>

using namespace muralis;
using test::SwayRig;

namespace {

quint32 centre(const QImage& image)
{
    // The centre pixel with its alpha byte masked off, so it compares equal to a plain RGB value
    // such as SwayRig::kBackground.
    return image.pixel(image.width() / 2, image.height() / 2) & 0xffffff;
}

} // namespace

// The headless compositor the Wayland tests run in: it comes up with its outputs,
// shows them, takes outputs added, and leaves nothing running.
class TestSwayRig : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (const QString missing = SwayRig::unavailableReason(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
    }

    void outputsAreAddedAndReadBack()
    {
        // Declared outside the inner block so the socket path outlives the rig and can be checked
        // after its destructor has run.
        QString socket;
        {
            SwayRig sway(SwayRig::Options{2, QSize(640, 360), {}});
            QVERIFY2(sway.ok(), qPrintable(sway.error()));
            socket = sway.waylandDisplay();
            QVERIFY(QFileInfo(socket).isAbsolute());
            QCOMPARE(sway.outputs(), QStringList({"HEADLESS-1", "HEADLESS-2"}));
            for (const QString& output : sway.outputs()) {
                const QImage shot = sway.grab(output);
                QCOMPARE(shot.size(), QSize(640, 360));
                QCOMPARE(centre(shot), SwayRig::kBackground);
            }

            const QString added = sway.addOutput(QSize(320, 200));
            QCOMPARE(added, QStringLiteral("HEADLESS-3"));
            QCOMPARE(sway.grab(added).size(), QSize(320, 200));
            QVERIFY(sway.resize(added, QSize(400, 300)));
            QCOMPARE(sway.grab(added).size(), QSize(400, 300));
            QCOMPARE(sway.outputs(), QStringList({"HEADLESS-1", "HEADLESS-2", "HEADLESS-3"}));
            QVERIFY(sway.grab(QStringLiteral("HEADLESS-9")).isNull());

            QVERIFY(!sway.command(QStringLiteral("no_such_command")).isEmpty());
        }
        QVERIFY(!QFileInfo::exists(socket)); // the compositor ended and its folder is gone
    }
};

MURALIS_TEST_MAIN(TestSwayRig)
#include "tst_swayrig.moc"
