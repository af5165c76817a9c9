/*
 * Tests the preview sheet for a local wallpaper. SheetRig shows a plain host window, builds the
 * sheet over the rig's page services for one item, presents it through the rig's context, and
 * waits until the sheet's window is exposed. The cases are a wide picture fitted whole, with its
 * title and loading state; a video played with no audio output in an endless loop and released
 * when the sheet closes; a missing video that only logs a warning; and a set button that ignores
 * presses while a set is running.
 */
#include "core/LocalizationManager.h"
#include "kit/BorderedButton.h"
#include "kit/Motion.h"
#include "kit/VideoPlayerView.h"
#include "screens/library/LocalWallpaperPreviewView.h"
#include "screens/library/PreviewVideoView.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/ServicesRig.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMediaPlayer>
#include <QPointer>
#include <QScreen>

namespace tst_localwallpaperpreview {

using namespace muralis;
using namespace muralis::test;

namespace {

struct SheetRig {
    ServicesRig rig;
    QTemporaryDir folder;
    // A QPointer turns null once the sheet is deleted, which lets tests wait for the sheet to be
    // gone after it closes.
    QPointer<LocalWallpaperPreviewView> sheet;

    LocalWallpaperPreviewView& open(const LocalWallpaperItem& item)
    {
        // A 1000x800 host window is shown first; the sheet is presented through the context as a
        // window of its own.
        rig.show(new QWidget, QSize(1000, 800));
        sheet = new LocalWallpaperPreviewView(LibraryServices::from(rig.pageServices()), item);
        rig.context.presentSheet(sheet);
        // QVERIFY returns from the function it is in on failure, which cannot happen in a function
        // returning a reference. The void lambda takes that return, and the failure is still
        // recorded.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(sheet.data())); }();
        return *sheet;
    }
};

// Each channel may differ by up to 39. For example, 0xd0 against 0xb0 differs by 32 and counts as
// close. This leaves room for the blending of scaled pixels.
bool close(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
        && std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

// The local preview sheet: a picture fitted whole, a video playing silently in a
// loop until the sheet closes, and the set button that takes one press at a time.
class TestLocalWallpaperPreview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void fitsPictureWhole();
    void playsVideoSilentlyInALoopUntilClosed();
    void missingVideoShowsNothing();
    void setButtonTakesOnePressAtATime();
};

void TestLocalWallpaperPreview::fitsPictureWhole()
{
    SheetRig r;
    const QString path = r.folder.filePath(QStringLiteral("Wide lake.png"));
    QVERIFY(MediaFixtures::picture(path, QSize(1600, 400), QColor(0xd0, 0x40, 0x30), "PNG"));
    LocalWallpaperPreviewView& sheet
        = r.open({QStringLiteral("0"), QStringLiteral("Wide lake"), path, false, 1600, 400});
    // The sheet is 900x700, capped on each side by the available size of its screen.
    QCOMPARE(sheet.size(), QSize(900, 700).boundedTo(sheet.screen()->availableGeometry().size()));
    QCOMPARE(sheet.titleLabel()->text(), QStringLiteral("Wide lake"));
    // The name once: the window's frame says what the window is.
    QCOMPARE(sheet.windowTitle(), L(QStringLiteral("preview")));
    QCOMPARE(sheet.accessibleName(), QStringLiteral("Wide lake"));
    // The picture is read by a scheduled job, so the sheet reports loading until runPending runs
    // it.
    QVERIFY(sheet.isLoading());
    r.rig.scheduler.runPending();
    QVERIFY(!sheet.isLoading());
    QVERIFY(!sheet.previewImage().isNull());

    // 4:1 in the area: the full width, bands above and below.
    const QImage shot = sheet.mediaArea()->grab().toImage();
    // The picture is 4:1, so it spans the area's full width. The middle of the centre row and a
    // pixel two from the left edge both carry its colour, while row 3 at the top falls in a band.
    const int x = shot.width() / 2;
    QVERIFY(close(shot.pixelColor(x, shot.height() / 2), QColor(0xd0, 0x40, 0x30)));
    QVERIFY(close(shot.pixelColor(2, shot.height() / 2), QColor(0xd0, 0x40, 0x30)));
    QVERIFY(!close(shot.pixelColor(x, 3), QColor(0xd0, 0x40, 0x30)));
    QVERIFY(sheet.grab().save(outputFolder() + QStringLiteral("/local_preview_photo.png")));
}

void TestLocalWallpaperPreview::playsVideoSilentlyInALoopUntilClosed()
{
    // The clip is encoded for real by colourClip, so this test runs only when ffmpeg is present.
    if (!MediaFixtures::hasFfmpeg())
        QSKIP("ffmpeg is not installed");
    SheetRig r;
    const QString path = r.folder.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(MediaFixtures::colourClip(path, {QColor(0x30, 0x70, 0xc0)}, QSize(320, 180), true));
    LocalWallpaperPreviewView& sheet = r.open({QStringLiteral("0"), QStringLiteral("clip"), path, true, 320, 180});
    PreviewVideoView* video = sheet.videoView();
    QVERIFY(video);
    // Watched through a QPointer, so its deletion after the sheet closes can be awaited.
    QPointer<QMediaPlayer> player = video->player();
    QVERIFY(player);
    QCOMPARE(player->audioOutput(), nullptr); // silent
    QCOMPARE(player->loops(), int(QMediaPlayer::Infinite));
    // A real decoder reports the video's size only once it has opened the clip, so the wait allows
    // up to 20000 ms.
    QVERIFY(r.rig.pumpUntil([&] { return !video->videoSize().isEmpty(); }, 20000));
    QVERIFY(!sheet.isLoading());
    QVERIFY(video->isPlaying());
    QCOMPARE(video->videoSize(), QSize(320, 180));
    // The picture keeps its proportions inside the area.
    const QRect fitted = PreviewVideoView::fitRect(QSize(320, 180), video->rect());
    // The fitted rectangle keeps 320:180. For example, a fitted width of 640 must give a height of
    // qRound(640 * 180 / 320) = 360.
    QCOMPARE(qRound(fitted.width() * 180.0 / 320.0), fitted.height());
    // A frame is on show for the picture taken of the sheet.
    const VideoPlayerView* surface = video->findChild<VideoPlayerView*>();
    QVERIFY(surface);
    QVERIFY(r.rig.pumpUntil([&] { return surface->hasFrame(); }, 20000));
    QVERIFY(sheet.grab().save(outputFolder() + QStringLiteral("/local_preview_video.png")));

    sheet.close();
    // The player stops at once and is gone soon after, so the file is free.
    QVERIFY(!player || player->playbackState() == QMediaPlayer::StoppedState);
    // The view lets go of its player as soon as the sheet closes, before the player object itself
    // is deleted.
    QCOMPARE(video->player(), nullptr);
    QTRY_VERIFY(!player);
    QTRY_VERIFY(!r.sheet);
}

void TestLocalWallpaperPreview::missingVideoShowsNothing()
{
    SheetRig r;
    const QString path = r.folder.filePath(QStringLiteral("gone.mp4"));
    // Captures log messages from here on. QTRY then waits until the warning for this exact path
    // has been logged once.
    const LogCapture log;
    LocalWallpaperPreviewView& sheet = r.open({QStringLiteral("0"), QStringLiteral("gone"), path, true, 320, 180});
    QTRY_COMPARE(
        log.count(QtWarningMsg, "muralis.screens", QStringLiteral("The video file does not exist: \"") + path + u'"'),
        1);
    // A missing file gets no video view at all, and the sheet does not stay in its loading state.
    QCOMPARE(sheet.videoView(), nullptr);
    QVERIFY(!sheet.isLoading());
}

void TestLocalWallpaperPreview::setButtonTakesOnePressAtATime()
{
    SheetRig r;
    const QString path = r.folder.filePath(QStringLiteral("a.png"));
    QVERIFY(MediaFixtures::picture(path, QSize(64, 36)));
    LocalWallpaperPreviewView& sheet = r.open({QStringLiteral("0"), QStringLiteral("a"), path, false, 64, 36});
    QTest::mouseClick(sheet.setButton(), Qt::LeftButton);
    QVERIFY(sheet.isSettingWallpaper());
    // While a set runs, the button is both disabled and busy.
    QVERIFY(!sheet.setButton()->isEnabled());
    QVERIFY(sheet.setButton()->isBusy());
    // A second click on the disabled button and a direct setAsWallpaper call must both be ignored,
    // so the desktop fake records one call only.
    QTest::mouseClick(sheet.setButton(), Qt::LeftButton);
    sheet.setAsWallpaper();
    QVERIFY(r.rig.pumpUntil([&] { return !sheet.isSettingWallpaper(); }));
    QCOMPARE(r.rig.desktop.calls().size(), 1);
    QCOMPARE(r.rig.desktop.image(1), path);
    QVERIFY(sheet.setButton()->isEnabled());
    QVERIFY(!sheet.setButton()->isBusy());
    // Setting the wallpaper does not close the preview.
    QVERIFY(sheet.isVisible()); // the sheet stays open
    // Escape closes the sheet, and QTRY waits until it has been deleted.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QTRY_VERIFY(!r.sheet);
}

MURALIS_TEST_MAIN(TestLocalWallpaperPreview)

} // namespace tst_localwallpaperpreview

#include "tst_localwallpaperpreview.moc"
