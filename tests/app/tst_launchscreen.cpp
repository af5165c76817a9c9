#include "support/TestMain.h"

#include "app/ContentView.h"
#include "app/ContentViewWithLaunchScreen.h"
#include "app/GradientAnimationBackground.h"
#include "app/LaunchScreenView.h"
#include "app/PageRegistry.h"
#include "app/RoundedPanel.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "platform/fake/FakeMotionPreference.h"
#include "platform/fake/FakeScheduler.h"
#include "support/ServicesRig.h"

#include <QLinearGradient>
#include <QPainter>

namespace tst_launchscreen {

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
    void backgroundStandsStillWhereTheDesktopAsks();
    void backgroundDriftsAgainWhenShownAgain();
    void gradientPixelsMatchQtsGradient_data();
    void gradientPixelsMatchQtsGradient();
    void driftFrameRepaintsOnlyWhereTheBackgroundShows();
    void panelsFollowTheDriftOnceItShows();

private:
    PageRegistry m_noPages;
    test::ServicesRig m_rig; // its page context holds the notification centre the content listens on
    PageContext& m_context = m_rig.context;
};

namespace {

// Counts its paint events; stands for a page inside a panel.
class CountingPage final : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Counts the paint events of the widget it watches.
class CountingFilter final : public QObject {
public:
    explicit CountingFilter(int* count) : m_count(count) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++*m_count;
        return false;
    }

private:
    int* m_count;
};

// A window with the drifting background and one panel holding a page.
struct PanelWindow {
    explicit PanelWindow(FakeScheduler& scheduler)
    {
        window.resize(400, 300);
        background = new GradientAnimationBackground(scheduler, &window);
        background->setGeometry(window.rect());
        panel = new RoundedPanel(20, Material::Thin, background, &window);
        panel->setGeometry(20, 20, 360, 260);
        page = new CountingPage;
        panel->setContent(page);
        window.show();
    }
    QWidget window;
    GradientAnimationBackground* background = nullptr;
    RoundedPanel* panel = nullptr;
    CountingPage* page = nullptr;
};

} // namespace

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
// The desktop asks for less animation: the colours stay where they are, shown
// again or not; asked for motion again while on screen, they drift half a second
// later; asked for less once more, they stop where they are, at once.
void TestLaunchScreen::backgroundStandsStillWhereTheDesktopAsks()
{
    FakeMotionPreference desktop;
    desktop.setReducesMotion(true);
    GradientAnimationBackground::followDesktop(desktop);
    const auto restore = qScopeGuard([] { Motion::setReduced(false); });
    FakeScheduler scheduler;
    GradientAnimationBackground background(scheduler);
    GradientAnimationBackground hidden(scheduler);
    background.show();
    scheduler.advance(60'000ms);
    QVERIFY(!background.isTimerRunning());
    QCOMPARE(background.currentStartPoint(), QPointF(0, 0));
    QCOMPARE(background.currentEndPoint(), QPointF(1, 1));
    background.hide();
    background.show();
    scheduler.advance(60'000ms);
    QVERIFY(!background.isTimerRunning());

    // The desktop's switch turned while the program runs: no new showing needed.
    desktop.setReducesMotion(false);
    QVERIFY(!Motion::isReduced());
    scheduler.advance(499ms);
    QVERIFY(!background.isTimerRunning());
    scheduler.advance(1ms);
    QVERIFY(background.isTimerRunning());
    QVERIFY(!hidden.isTimerRunning()); // one off screen stays still until it comes on
    scheduler.advance(30'000ms);

    desktop.setReducesMotion(true);
    QVERIFY(Motion::isReduced());
    QVERIFY(!background.isTimerRunning());
    QCOMPARE(scheduler.pendingCount(), 0);
    const QPointF stoodAt = background.currentStartPoint();
    scheduler.advance(60'000ms);
    QCOMPARE(background.currentStartPoint(), stoodAt);
    hidden.show();
    scheduler.advance(1000ms);
    QVERIFY(!hidden.isTimerRunning());
}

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
    background.show(); // shown twice: still one start
    scheduler.advance(499ms);
    QVERIFY(!background.isTimerRunning());
    scheduler.advance(1ms);
    QVERIFY(background.isTimerRunning());
    QCOMPARE(scheduler.pendingCount(), 1);
    scheduler.advance(20'000ms);
    QVERIFY(background.isTimerRunning());
    QCOMPARE(scheduler.pendingCount(), 1);
}

void TestLaunchScreen::gradientPixelsMatchQtsGradient_data()
{
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::newRow("diagonal") << QPointF(0, 0) << QPointF(1, 1);
    QTest::newRow("downwards from the middle of the top") << QPointF(0.5, 0) << QPointF(0.5, 1);
    QTest::newRow("leftwards") << QPointF(1, 0.5) << QPointF(0, 0.5);
    QTest::newRow("short, padded on both sides") << QPointF(0.4, 0.4) << QPointF(0.6, 0.5);
    QTest::newRow("start and end equal") << QPointF(0.5, 0.5) << QPointF(0.5, 0.5);
}

// The background computes its own pixels; they are the gradient Qt would draw.
void TestLaunchScreen::gradientPixelsMatchQtsGradient()
{
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    const QSize canvas(200, 120);
    QImage expected(canvas, QImage::Format_RGB32);
    {
        QPainter painter(&expected);
        painter.fillRect(expected.rect(), QColor(0xF5, 0xF5, 0xF7));
        const QPointF a(start.x() * canvas.width(), start.y() * canvas.height());
        const QPointF b(end.x() * canvas.width(), end.y() * canvas.height());
        const QList<QColor> colours{Palette::blue(), Palette::purple(), Palette::pink(), Palette::orange(),
                                    Palette::cyan()};
        if (a == b) {
            painter.fillRect(expected.rect(), Palette::withOpacity(colours.last(), 0.25));
        } else {
            QLinearGradient gradient(a, b);
            for (int i = 0; i < colours.size(); ++i)
                gradient.setColorAt(i / 4.0, Palette::withOpacity(colours.at(i), 0.25));
            painter.fillRect(expected.rect(), gradient);
        }
    }
    const QImage drawn = GradientAnimationBackground::renderGradient(canvas, QRect(QPoint(0, 0), canvas), start, end);
    int worst = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const QRgb e = expected.pixel(x, y);
            const QRgb d = drawn.pixel(x, y);
            worst = std::max(
                {worst, std::abs(qRed(e) - qRed(d)), std::abs(qGreen(e) - qGreen(d)), std::abs(qBlue(e) - qBlue(d))});
        }
    }
    QVERIFY2(worst <= 3, qPrintable(QString::number(worst)));
    // A part is the same pixels as the whole has there.
    const QRect part(37, 11, 50, 70);
    QCOMPARE(GradientAnimationBackground::renderGradient(canvas, part, start, end), drawn.copy(part));
}

// A frame of the glide repaints around the panels only: the page inside a panel is
// left alone while the change beneath it is too small to see.
void TestLaunchScreen::driftFrameRepaintsOnlyWhereTheBackgroundShows()
{
    Motion::setEnabled(true);
    FakeScheduler scheduler;
    PanelWindow w(scheduler);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QCoreApplication::processEvents();
    int backgroundPaints = 0;
    CountingFilter counter(&backgroundPaints);
    w.background->installEventFilter(&counter);
    const int before = w.page->paints;
    const QPointF backdrop = w.background->backdropStartPoint();
    scheduler.advance(500ms);
    QVERIFY(w.background->isTimerRunning());
    QTRY_VERIFY(backgroundPaints >= 2);
    Motion::setEnabled(false);
    w.background->stopAnimation();
    QCOMPARE(w.background->backdropStartPoint(), backdrop);
    QCOMPARE(w.page->paints, before);
}

// Once the gradient has moved far enough to show through a panel, the panel takes
// it on and repaints what it holds.
void TestLaunchScreen::panelsFollowTheDriftOnceItShows()
{
    FakeScheduler scheduler;
    PanelWindow w(scheduler);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    scheduler.advance(500ms); // without motion the points jump at once
    for (int i = 0; i < 20 && w.background->currentStartPoint() == QPointF(0, 0)
         && w.background->currentEndPoint() == QPointF(1, 1);
         ++i)
        scheduler.advance(20'000ms);
    const int before = w.page->paints;
    QCOMPARE(w.background->backdropStartPoint(), w.background->currentStartPoint());
    QCOMPARE(w.background->backdropEndPoint(), w.background->currentEndPoint());
    QTRY_VERIFY(w.page->paints > before);
}

MURALIS_TEST_MAIN(TestLaunchScreen)

} // namespace tst_launchscreen

#include "tst_launchscreen.moc"
