#include "support/TestMain.h"

#include "app/ContentView.h"
#include "app/ContentViewWithLaunchScreen.h"
#include "app/GradientAnimationBackground.h"
#include "app/LaunchScreenView.h"
#include "app/PageRegistry.h"
#include "app/components/Motion.h"
#include "platform/fake/FakeScheduler.h"
#include "support/TestPageContext.h"

using namespace muralis;
using namespace std::chrono_literals;

// The launch wrapper's timeline and the drifting background, on the virtual clock.
class TestLaunchScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void launchScreenGivesWayAfterOneSecond();
    void pageAskedForDuringLaunchIsShown();
    void launchAnimationsFollowTheirTimeline();
    void backgroundStartsDriftingAfterHalfASecond();
    void backgroundLeftEarlyNeverStarts();
    void backgroundDriftsAgainWhenShownAgain();

private:
    PageRegistry m_noPages;
    test::NullPageContext m_context;
};

void TestLaunchScreen::initTestCase()
{
    Motion::setEnabled(false);
}

void TestLaunchScreen::launchScreenGivesWayAfterOneSecond()
{
    FakeScheduler scheduler;
    ContentViewWithLaunchScreen wrapper(true, MenuItem::wallpapers, m_noPages, m_context, scheduler);
    wrapper.resize(1280, 854);
    // Nothing is timed before the wrapper comes on screen.
    scheduler.advance(5000ms);
    QVERIFY(wrapper.showLaunchScreen());
    wrapper.show();
    QSignalSpy shown(&wrapper, &ContentViewWithLaunchScreen::contentShown);
    scheduler.advance(999ms);
    QVERIFY(!wrapper.contentView());
    QVERIFY(wrapper.launchScreen());
    scheduler.advance(1ms);
    QVERIFY(!wrapper.showLaunchScreen());
    QVERIFY(wrapper.contentView());
    QCOMPARE(wrapper.contentView()->selectedMenuItem(), MenuItem::wallpapers);
    QCOMPARE(wrapper.contentView()->geometry(), wrapper.rect());
    QCOMPARE(shown.size(), 1);
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!wrapper.launchScreen());

    // A second dismissal changes nothing.
    ContentView* content = wrapper.contentView();
    wrapper.dismissLaunchScreen();
    QCOMPARE(wrapper.contentView(), content);
    QCOMPARE(shown.size(), 1);
}

void TestLaunchScreen::pageAskedForDuringLaunchIsShown()
{
    FakeScheduler scheduler;
    ContentViewWithLaunchScreen wrapper(true, MenuItem::wallpapers, m_noPages, m_context, scheduler);
    wrapper.show();
    wrapper.showPage(MenuItem::donate);
    scheduler.advance(1000ms);
    QCOMPARE(wrapper.contentView()->selectedMenuItem(), MenuItem::donate);
    wrapper.showPage(MenuItem::about);
    QCOMPARE(wrapper.contentView()->selectedMenuItem(), MenuItem::about);
}

void TestLaunchScreen::launchAnimationsFollowTheirTimeline()
{
    FakeScheduler scheduler;
    LaunchScreenView view(scheduler);
    QCOMPARE(view.logoScale(), 0.8);
    QCOMPARE(view.logoOpacity(), 0.0);
    view.show();
    QCOMPARE(view.logoScale(), 1.0);
    QCOMPARE(view.logoOpacity(), 1.0);
    scheduler.advance(299ms);
    QCOMPARE(view.titleOpacity(), 0.0);
    scheduler.advance(1ms);
    QCOMPARE(view.titleOpacity(), 1.0);
    scheduler.advance(1199ms);
    QVERIFY(view.isLoading());
    scheduler.advance(1ms);
    QVERIFY(!view.isLoading());
}

void TestLaunchScreen::backgroundStartsDriftingAfterHalfASecond()
{
    FakeScheduler scheduler;
    GradientAnimationBackground background(scheduler);
    QCOMPARE(background.currentStartPoint(), QPointF(0, 0));
    QCOMPARE(background.currentEndPoint(), QPointF(1, 1));
    background.show();
    QVERIFY(background.isInitialized());
    scheduler.advance(499ms);
    QVERIFY(!background.isTimerRunning());
    QCOMPARE(background.currentStartPoint(), QPointF(0, 0));
    scheduler.advance(1ms);
    QVERIFY(background.isTimerRunning());
    const QList<QPointF>& anchors = GradientAnimationBackground::gradientPoints();
    QCOMPARE(anchors.size(), 9);
    QVERIFY(anchors.contains(background.currentStartPoint()));
    QVERIFY(anchors.contains(background.currentEndPoint()));
    // Further moves every 20 s; exactly one task is waiting at any time.
    scheduler.advance(20'000ms);
    QCOMPARE(scheduler.pendingCount(), 1);
}

void TestLaunchScreen::backgroundLeftEarlyNeverStarts()
{
    FakeScheduler scheduler;
    GradientAnimationBackground background(scheduler);
    background.show();
    scheduler.advance(200ms);
    background.hide();
    scheduler.advance(60'000ms);
    QVERIFY(!background.isTimerRunning());
    QCOMPARE(background.currentStartPoint(), QPointF(0, 0));
    QCOMPARE(scheduler.pendingCount(), 0);
}

// Closed to the tray and opened again: the drift stops while hidden and starts
// again half a second after the window is back, from where it stood.
void TestLaunchScreen::backgroundDriftsAgainWhenShownAgain()
{
    FakeScheduler scheduler;
    GradientAnimationBackground background(scheduler);
    background.show();
    scheduler.advance(500ms);
    QVERIFY(background.isTimerRunning());
    background.hide();
    QVERIFY(!background.isTimerRunning());
    QCOMPARE(scheduler.pendingCount(), 0);
    scheduler.advance(60'000ms);
    background.show();
    background.show();   // shown twice: still one start
    scheduler.advance(499ms);
    QVERIFY(!background.isTimerRunning());
    scheduler.advance(1ms);
    QVERIFY(background.isTimerRunning());
    QCOMPARE(scheduler.pendingCount(), 1);
    scheduler.advance(20'000ms);
    QVERIFY(background.isTimerRunning());
    QCOMPARE(scheduler.pendingCount(), 1);
}

MURALIS_TEST_MAIN(TestLaunchScreen)
#include "tst_launchscreen.moc"
