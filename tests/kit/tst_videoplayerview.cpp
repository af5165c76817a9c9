/*
 * Drives VideoPlayerView with frames pushed into a VideoPlayer's sink, running its conversions on
 * a FakeScheduler that the test pumps by hand. ViewRig places the view on a grey window 40 pixels
 * larger, so grey shows wherever the view paints nothing. stripedFrame makes a frame whose middle
 * colour reaches the view's edges when the view crops, and whose bars show when it fits. The tests
 * cover cropping with rounded corners, swapping players in one view, one media player shared by
 * two views, hidden views, the empty state, and a real looping clip made with ffmpeg.
 */
#include "kit/VideoPlayer.h"
#include "kit/VideoPlayerView.h"
#include "platform/fake/FakeScheduler.h"
#include "support/CatalogueFixtures.h"
#include "support/PumpUntil.h"
#include "support/TestMain.h"

#include <QVideoFrameFormat>
#include <QVideoSink>

namespace tst_videoplayerview {

using namespace muralis;
using namespace muralis::test;

namespace {

// A 16:9 frame: magenta in its outer fifths, `middle` between them. A view that
// fills a square with it crops the magenta away; one that fits it shows bars.
QVideoFrame stripedFrame(QColor middle, QSize size = QSize(320, 180))
{
    // The stripes are drawn into an ARGB32 image, then copied row by row into a BGRA8888 frame.
    // With the default width of 320, the middle spans x 64 to 255.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 5; x < size.width() * 4 / 5; ++x)
            image.setPixelColor(x, y, middle);
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    frame.map(QVideoFrame::WriteOnly);
    for (int y = 0; y < size.height(); ++y)
        memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y), size.width() * 4);
    frame.unmap();
    return frame;
}

// The tolerance is looser than in the conversion test: each channel must be within 40.
bool near(QColor actual, QColor expected)
{
    return qAbs(actual.red() - expected.red()) < 40 && qAbs(actual.green() - expected.green()) < 40
        && qAbs(actual.blue() - expected.blue()) < 40;
}

// A view on a plain grey window.
struct ViewRig {
    // The fake scheduler runs queued work only when the test pumps it.
    FakeScheduler scheduler;
    QWidget window;
    // The view is created with the window as its Qt parent, which deletes it.
    VideoPlayerView* view;

    explicit ViewRig(QSize size = QSize(200, 200))
    {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(128, 128, 128));
        window.setPalette(palette);
        // The window leaves a 20-pixel grey border on every side of the view.
        window.resize(size + QSize(40, 40));
        view = new VideoPlayerView(scheduler, &window);
        view->setGeometry(20, 20, size.width(), size.height());
        window.show();
        // The lambda gives QVERIFY its own function to return from, so a failed wait is recorded
        // and the constructor still finishes.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(&window)); }();
    }
    // This grabs the view alone, so points are in the view's own coordinates, 0 to 199 by default.
    QImage shot() { return view->grab().toImage(); }
};

} // namespace

class TestVideoPlayerView : public QObject {
    Q_OBJECT
private slots:
    void fillsTheViewCroppedWithRoundedCorners();
    void secondPlayerReplacesThePictureInTheSameView();
    void onePlayerFeedsTwoViews();
    void hiddenViewConvertsNothing();
    void showsNothingUntilTheFirstFrame();
    void playsARealClipMutedAndLooping();
};

void TestVideoPlayerView::fillsTheViewCroppedWithRoundedCorners()
{
    ViewRig rig;
    // An 18-pixel radius rounds the view's corners.
    rig.view->setCornerRadius(18);
    auto player = std::make_shared<VideoPlayer>(QUrl());
    rig.view->setPlayer(player);
    player->videoSink()->setVideoFrame(stripedFrame(Qt::green));
    // pumpUntil runs the fake scheduler until the view holds a converted frame.
    QVERIFY(pumpUntil(rig.scheduler, [&] { return rig.view->hasFrame(); }));
    // Filling 200 by 200 scales the 320 by 180 frame by 200/180 to about 356 wide. That cuts about
    // 78 view pixels from each side, which is 70 source columns, so the view shows source x 70 to
    // 250, all inside the green band from 64 to 255.
    const QImage shot = rig.shot();
    // The shot is saved to the test's output folder so the result can be looked at.
    shot.save(outputFolder() + QStringLiteral("/videoplayerview-square.png"));
    // Cropped, not fitted: the edges' middles show the video's middle, no bars, no magenta.
    for (const QPoint p : {QPoint(100, 1), QPoint(100, 198), QPoint(1, 100), QPoint(198, 100), QPoint(30, 30)})
        QVERIFY2(near(shot.pixelColor(p), Qt::green),
                 qPrintable(QStringLiteral("%1,%2: %3").arg(p.x()).arg(p.y()).arg(shot.pixelColor(p).name())));
    // The rounded clip leaves the corner to the window behind.
    QVERIFY2(near(rig.window.grab().toImage().pixelColor(21, 21), QColor(128, 128, 128)),
             qPrintable(rig.window.grab().toImage().pixelColor(21, 21).name()));
}

void TestVideoPlayerView::secondPlayerReplacesThePictureInTheSameView()
{
    ViewRig rig;
    auto first = std::make_shared<VideoPlayer>(QUrl());
    auto second = std::make_shared<VideoPlayer>(QUrl());
    // The second player receives its frame before it is attached, so the view must pick up the
    // sink's current frame when it is handed the player.
    second->videoSink()->setVideoFrame(stripedFrame(Qt::blue));
    rig.view->setPlayer(first);
    first->videoSink()->setVideoFrame(stripedFrame(Qt::green));
    QVERIFY(pumpUntil(rig.scheduler, [&] { return rig.view->hasFrame(); }));
    QVERIFY(near(rig.shot().pixelColor(100, 100), Qt::green));

    // The pointer is kept to check that setPlayer swaps players inside the same view object.
    VideoPlayerView* same = rig.view;
    rig.view->setPlayer(second);
    // The second player's current frame is shown at once; the first one's later frames are not.
    first->videoSink()->setVideoFrame(stripedFrame(Qt::red));
    QVERIFY(pumpUntil(rig.scheduler, [&] { return rig.view->hasFrame(); }));
    // runPending drains anything still queued, so a late red conversion would already have run
    // before the shot.
    rig.scheduler.runPending();
    QCOMPARE(rig.view, same);
    QCOMPARE(rig.view->player(), second);
    QVERIFY(near(rig.shot().pixelColor(100, 100), Qt::blue));
    // The view keeps the player alive while it holds it.
    std::weak_ptr<VideoPlayer> held = second;
    // With the test's own reference dropped, only the view's reference remains.
    second.reset();
    QVERIFY(!held.expired());
    rig.view->setPlayer(nullptr);
    QVERIFY(held.expired());
    // Clearing the player also drops the frame the view held.
    QVERIFY(!rig.view->hasFrame());
}

void TestVideoPlayerView::onePlayerFeedsTwoViews()
{
    ViewRig rig;
    // A second view, 40 by 30 at the window's top-left, uses the same scheduler.
    auto* other = new VideoPlayerView(rig.scheduler, &rig.window);
    other->setGeometry(0, 0, 40, 30);
    other->show();
    auto player = std::make_shared<VideoPlayer>(QUrl());
    // Two wrappers of one media player share its sink.
    auto wrapper = std::make_shared<VideoPlayer>(player->sharedPlayer());
    QCOMPARE(wrapper->videoSink(), player->videoSink());
    rig.view->setPlayer(player);
    other->setPlayer(wrapper);
    player->videoSink()->setVideoFrame(stripedFrame(Qt::green));
    // One frame set on the shared sink must reach both views.
    QVERIFY(pumpUntil(rig.scheduler, [&] { return rig.view->hasFrame() && other->hasFrame(); }));
    // Each view makes its picture at its own size from the same frame.
    QCOMPARE(rig.view->currentImage().size(), QSize(200, 200));
    QCOMPARE(other->currentImage().size(), QSize(40, 30));
}

void TestVideoPlayerView::hiddenViewConvertsNothing()
{
    ViewRig rig;
    // The view is hidden before it is given a player.
    rig.view->hide();
    auto player = std::make_shared<VideoPlayer>(QUrl());
    rig.view->setPlayer(player);
    player->videoSink()->setVideoFrame(stripedFrame(Qt::green));
    // After everything queued has run, the view has no frame and the queue is empty, so the hidden
    // view scheduled no conversion.
    rig.scheduler.runPending();
    QVERIFY(!rig.view->hasFrame());
    QCOMPARE(rig.scheduler.pendingCount(), 0);
    // Shown again, it pictures the newest frame.
    rig.view->show();
    QVERIFY(pumpUntil(rig.scheduler, [&] { return rig.view->hasFrame(); }));
}

void TestVideoPlayerView::showsNothingUntilTheFirstFrame()
{
    ViewRig rig;
    rig.view->setPlayer(std::make_shared<VideoPlayer>(QUrl()));
    // There is no frame yet. Window point 120,120 is the view's centre at 100,100, where the grey
    // window must show through.
    QVERIFY(!rig.view->hasFrame());
    // What lies under the view stays visible.
    QVERIFY(near(rig.window.grab().toImage().pixelColor(120, 120), QColor(128, 128, 128)));
}

void TestVideoPlayerView::playsARealClipMutedAndLooping()
{
    QTemporaryDir folder;
    // A 160 by 90 clip of 0.4 seconds; an empty path means it could not be made.
    const QString clip = CatalogueFixtures::makeMp4(folder.path(), QSize(160, 90), 0.4);
    if (clip.isEmpty())
        QSKIP("ffmpeg is not available");
    // The clip is shown in a 90 by 90 view.
    ViewRig rig(QSize(90, 90));
    auto player = std::make_shared<VideoPlayer>(QUrl::fromLocalFile(clip));
    // The player has no audio output, so it plays muted.
    QVERIFY(!player->mediaPlayer().audioOutput());
    // The player loops without end.
    QCOMPARE(player->mediaPlayer().loops(), int(QMediaPlayer::Infinite));
    rig.view->setPlayer(player);
    player->play();
    // At least one frame must be painted before the position is watched.
    QVERIFY(pumpUntil(rig.scheduler, [&] { return rig.view->paintedFrames() > 0; }));
    // Past the clip's end it still plays: its position comes round to the start.
    qint64 furthest = 0;
    QVERIFY(pumpUntil(rig.scheduler, [&] {
        const qint64 at = player->mediaPlayer().position();
        furthest = std::max(furthest, at);
        // The condition holds once the position has reached at least 200 ms and then dropped more
        // than 100 ms below the furthest position seen, for example furthest 380 then 20, as a
        // jump back to the start gives.
        return furthest >= 200 && at < furthest - 100;
    }));
    QVERIFY(player->isPlaying());
    QCOMPARE(player->mediaPlayer().error(), QMediaPlayer::NoError);
    // After a pause and a rewind, the position must come back under 100 ms.
    player->pause();
    player->rewind();
    QVERIFY(pumpUntil(rig.scheduler, [&] { return player->mediaPlayer().position() < 100; }));
}

MURALIS_TEST_MAIN(TestVideoPlayerView)

} // namespace tst_videoplayerview

#include "tst_videoplayerview.moc"
