// The name a display is shown with: its connector, the monitor's maker and model
// where known, and its size, so two monitors of one model, or three headless
// outputs, are told apart; on an X server too, by its RandR output.

#include "platform/QtDisplays.h"
#include "support/TestMain.h"

#include <QScreen>

namespace tst_x11_displaynames {

using namespace muralis;

// Naming is checked twice: shownName as a pure formatter against fixed text, and live screens on X
// only by their start and end, since the middle depends on the monitors attached.
class TestX11DisplayNames : public QObject {
    Q_OBJECT
private slots:
    void nameSaysConnectorModelAndSize_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QString>("expected");
        QTest::newRow("monitor with its model")
            << "DP-1"
            << "Dell"
            << "U2720Q" << QSize(2560, 1440) << QString::fromUtf8("DP-1 · Dell U2720Q · 2560 × 1440");
        // Same maker, model and size as the first row: only the connector tells the two monitors
        // apart.
        QTest::newRow("same model on another connector")
            << "HDMI-A-1"
            << "Dell"
            << "U2720Q" << QSize(2560, 1440) << QString::fromUtf8("HDMI-A-1 · Dell U2720Q · 2560 × 1440");
        // wlroots names a headless output's maker and model "headless".
        QTest::newRow("headless output") << "HEADLESS-2"
                                         << "headless"
                                         << "headless" << QSize(1280, 720)
                                         << QString::fromUtf8("HEADLESS-2 · 1280 × 720");
        // Empty maker and model drop the middle part, leaving connector and size joined by one
        // separator.
        QTest::newRow("no model known") << "eDP-1"
                                        << ""
                                        << "" << QSize(1920, 1200) << QString::fromUtf8("eDP-1 · 1920 × 1200");
        // A model that already begins with the maker is shown once, with no maker put before it
        // again.
        QTest::newRow("maker repeated in the model")
            << "DP-2"
            << "LG"
            << "LG ULTRAFINE" << QSize(3840, 2160) << QString::fromUtf8("DP-2 · LG ULTRAFINE · 3840 × 2160");
        // An empty connector makes shownName return an empty QString whatever the other values, so
        // the caller must pick a name itself.
        QTest::newRow("no connector: the caller's fallback names it") << ""
                                                                      << "Dell"
                                                                      << "U2720Q" << QSize(1, 1) << QString();
    }
    void nameSaysConnectorModelAndSize()
    {
        QFETCH(QString, output);
        QFETCH(QString, maker);
        QFETCH(QString, model);
        QFETCH(QSize, pixels);
        QFETCH(QString, expected);
        QCOMPARE(QtDisplays::shownName(output, maker, model, pixels), expected);
    }

    void screensOfTheXServerAreNamedByOutputAndSize()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        // Reads the displays Qt reports on this X server, so the check depends on at least one
        // output being present.
        const QList<Displays::Screen> screens = QtDisplays().screens();
        QVERIFY(!screens.isEmpty());
        for (const Displays::Screen& screen : screens) {
            QVERIFY(!screen.outputName.isEmpty());
            // The live name must begin with the output's own name, the same first part the
            // formatter rows expect.
            QVERIFY2(screen.name.startsWith(screen.outputName), qPrintable(screen.name));
            // Built with the formatter's separator, so a 1920 by 1080 screen must end in "1920 ×
            // 1080".
            const QString size = QString::number(screen.geometry.width()) + QString::fromUtf8(" × ")
                + QString::number(screen.geometry.height());
            QVERIFY2(screen.name.endsWith(size), qPrintable(screen.name));
        }
    }
};

MURALIS_TEST_MAIN(TestX11DisplayNames)

} // namespace tst_x11_displaynames

#include "tst_x11_displaynames.moc"
