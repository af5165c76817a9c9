// The main window closed to the tray on a Wayland compositor (the headless sway
// these tests run in): it lets go of its surface and the buffers drawn into it, and
// shows again as it was.

#include "app/AppDelegateTestKit.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "support/TestMain.h"

#include <QBackingStore>

namespace tst_sway_hiddenwindow {

using namespace muralis;
using namespace muralis::test;

class TestSwayHiddenWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            QSKIP("needs a Wayland compositor");
    }

    void hiddenWindowLetsGoOfItsBuffers()
    {
        FakeProgram program;
        MainWindow* window = program.addPagedMainWindow(true);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->backingStore());

        window->hide();
        program.scheduler.advance(ContentView::MemoryReleaseDelay);
        QVERIFY(!window->windowHandle());
        QVERIFY(!window->backingStore());

        // Shown again: a window of its own again, painted.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->windowHandle() && window->backingStore());
        QVERIFY(!window->grab().isNull());
    }
};

MURALIS_TEST_MAIN(TestSwayHiddenWindow)

} // namespace tst_sway_hiddenwindow

#include "tst_sway_hiddenwindow.moc"
