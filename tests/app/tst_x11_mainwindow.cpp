/*
 * Runs the app on a real X server with a fake clock and checks three things: that the main window
 * opens at 1280 by 854, centred across the available area within 2 px, and that a click on the
 * downloads row selects that page. The result is saved as a screenshot in the test output folder.
 * The window shows only after the scheduler moves, so the clock is advanced before each wait.
 */
#include "support/TestMain.h"

#include "app/ContentView.h"
#include "app/ContentViewWithLaunchScreen.h"
#include "app/MainWindow.h"
#include "app/MenuItemRow.h"
#include "app/MuralisApp.h"
#include "app/PageRegistry.h"
#include "app/SidebarView.h"
#include "core/LocalizationManager.h"
#include "kit/Motion.h"
#include "support/ServicesRig.h"

#include <QScreen>

namespace tst_x11_mainwindow {

using namespace muralis;
using namespace std::chrono_literals;

// The main window on a real X server: its size, its place and the page switch.
class TestX11MainWindow : public QObject {
    Q_OBJECT
private slots:
    void windowOpensCentredAtItsSizeAndSwitchesPages();
};

void TestX11MainWindow::windowOpensCentredAtItsSizeAndSwitchesPages()
{
    // Motion is turned off before the app is made, so nothing in the window is still moving when
    // the test looks at it.
    Motion::setEnabled(false);
    LocalizationManager::shared().setLanguage(SupportedLanguage::english);
    QTemporaryDir data;
    test::ServicesRig rig;
    FakeScheduler& scheduler = rig.scheduler;
    PageRegistry pages;
    MuralisApp app({QStringLiteral("muralis")}, rig.app(), pages);
    MainWindow* window = app.createMainWindow();
    scheduler.advance(100ms);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->size(), QSize(1280, 854));
    const QRect area = window->screen()->availableGeometry();
    // Only the horizontal centre is compared; the 2 px leave room for rounding.
    QVERIFY(qAbs(window->geometry().center().x() - area.center().x()) <= 2);

    // The content view is read only after a further second on the fake clock.
    scheduler.advance(1000ms);
    ContentView* content = window->content()->contentView();
    QVERIFY(content);
    MenuItemRow* downloads = content->sidebar()->row(MenuItem::downloads);
    // The click lands at the centre of the row's label, in the row's own coordinates.
    QTest::mouseClick(downloads, Qt::LeftButton, {}, downloads->labelRect().center().toPoint());
    QCOMPARE(content->selectedMenuItem(), MenuItem::downloads);

    QCoreApplication::processEvents(); // the new page is painted; the X server takes it before the grab
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    QVERIFY(shot.save(QDir(muralis::test::outputFolder()).filePath(QStringLiteral("x11-main-window.png"))));
}

MURALIS_TEST_MAIN(TestX11MainWindow)

} // namespace tst_x11_mainwindow

#include "tst_x11_mainwindow.moc"
