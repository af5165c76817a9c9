// The desktop's own picture (GNOME's overview and lock screen) while a video
// wallpaper plays: a still of the video, and the person's picture again after it.

#include "engine/DisplayManager.h"
#include "engine/VideoStillPicture.h"
#include "engine/VideoWallpaperMemory.h"
#include "platform/fake/FakeDesktopBackground.h"
#include "platform/fake/FakeDisplays.h"
#include "platform/fake/FakeMediaProbe.h"
#include "platform/fake/FakeScheduler.h"
#include "support/TestMain.h"
#include "support/VideoRig.h"

#include <QDir>
#include <QTemporaryDir>

namespace tst_videostillpicture {

using namespace muralis;
using Status = WallpaperPlayer::Status;

namespace {

constexpr quint32 kLeft = 11;
constexpr quint32 kRight = 22;

// Two screens showing the person's picture, a desktop whose picture shows beyond it
// (unless told otherwise), a video whose frames are red, and the still's follower.
struct Fixture {
    explicit Fixture(bool beyond = true)
    {
        displays.setScreens({FakeDisplays::screen(kLeft, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                             FakeDisplays::screen(kRight, QStringLiteral("Right"), {1920, 0, 1280, 1024})});
        background.setShowsPictureBeyondTheDesktop(beyond);
        background.showImage(kLeft, QStringLiteral("/home/me/mine.jpg"));
        background.showImage(kRight, QStringLiteral("/home/me/mine.jpg"));
        clip = dir.filePath(QStringLiteral("sea.mp4"));
        QFile file(clip);
        if (file.open(QIODevice::WriteOnly))
            file.write("video");
        QImage frame(32, 18, QImage::Format_RGB32);
        frame.fill(Qt::red);
        probe.setVideo(clip, QSize(32, 18), 5000, frame);
        scheduler.runPending();
    }
    ~Fixture()
    {
        scheduler.finishBackgroundWork();
        follower.reset();
        scheduler.finishBackgroundWork();
    }
    void makeFollower()
    {
        follower = std::make_unique<VideoStillPicture>(*video.manager, displayManager, background, probe,
                                                       video.preferences, scheduler, stills());
        scheduler.runPending();
    }
    QString stills() const { return dir.filePath(QStringLiteral("VideoStills")); }
    QStringList stillFiles() const { return QDir(stills()).entryList(QDir::Files); }
    void play(const DisplayTarget& target = DisplayTarget::all())
    {
        video.manager->startVideoWallpaper(clip, target, [](bool, std::optional<QString>) {});
        scheduler.runPending();
        for (const auto& player : video.backend.players)
            if (player->status() == Status::notReady)
                player->setStatus(Status::ready);
        scheduler.runPending();
    }
    void stop()
    {
        video.manager->stopVideoWallpaper();
        scheduler.advance(VideoStillPicture::EndDelay);
    }
    bool kept() const { return video.preferences.contains(VideoStillPicture::PreferenceKey); }

    QTemporaryDir dir;
    FakeDisplays displays;
    FakeScheduler scheduler{FakeScheduler::BackgroundWork::onWorkerThread};
    DisplayManager displayManager{displays, scheduler};
    test::VideoRig video{displayManager, scheduler};
    FakeDesktopBackground background;
    FakeMediaProbe probe;
    QString clip;
    std::unique_ptr<VideoStillPicture> follower;
};

} // namespace

class TestVideoStillPicture : public QObject {
    Q_OBJECT

private slots:
    // While the video plays, the desktop's picture of its displays is a still of it
    // (the person's picture kept first); when it ends, the person's picture is back.
    void stillWhileTheVideoPlays()
    {
        Fixture f;
        f.makeFollower();
        f.play();
        QCOMPARE(f.background.stills().size(), 1);
        const QString still = f.background.stills().constFirst();
        QCOMPARE(QImage(still).pixelColor(4, 4), QColor(Qt::red));
        QCOMPARE(f.background.image(kLeft), still);
        QCOMPARE(f.background.image(kRight), still);
        QVERIFY(f.kept());
        QCOMPARE(f.stillFiles().size(), 1);

        // Pausing changes nothing; the video leaving a display shows it there no more.
        f.video.manager->pauseVideoWallpaper();
        f.scheduler.runPending();
        QCOMPARE(f.background.stills().size(), 1);
        f.video.manager->stillPictureShown({kRight}, false);
        f.scheduler.runPending();
        QCOMPARE(f.background.stills().size(), 2);
        QCOMPARE(f.stillFiles().size(), 1); // the first still is gone

        // Another video in its place leaves the desktop's picture to the new still.
        f.play();
        QCOMPARE(f.background.videoEnds(), 0);
        QCOMPARE(f.background.stills().size(), 3);

        f.stop();
        QCOMPARE(f.background.image(kLeft), QStringLiteral("/home/me/mine.jpg"));
        QCOMPARE(f.background.image(kRight), QStringLiteral("/home/me/mine.jpg"));
        QVERIFY(!f.kept());
        QVERIFY(f.stillFiles().isEmpty());
    }

    // A picture the person chose while the video played (it took the still's place)
    // stays when the video ends.
    void pictureChosenMeanwhileStays()
    {
        Fixture f;
        f.makeFollower();
        f.play();
        f.background.showImage(kLeft, QStringLiteral("/home/me/new.jpg"));
        f.background.showImage(kRight, QStringLiteral("/home/me/new.jpg"));
        f.stop();
        QCOMPARE(f.background.videoEnds(), 1);
        QCOMPARE(f.background.image(kLeft), QStringLiteral("/home/me/new.jpg"));
        QVERIFY(!f.kept());
    }

    // After a crash the kept picture comes back at the next start when no video is
    // remembered to play over it; a remembered video keeps the still.
    void keptPictureOutlivesACrash_data()
    {
        QTest::addColumn<bool>("videoRemembered");
        QTest::newRow("no video to play again") << false;
        QTest::newRow("the video plays again") << true;
    }
    void keptPictureOutlivesACrash()
    {
        QFETCH(bool, videoRemembered);
        Fixture f;
        f.makeFollower();
        f.play();
        const QString still = f.background.stills().constFirst();
        f.follower.reset(); // the program ends without the video's end

        if (!videoRemembered)
            f.video.preferences.remove(VideoWallpaperMemory::PreferenceKey);
        f.makeFollower();
        QCOMPARE(f.background.image(kLeft), videoRemembered ? still : QStringLiteral("/home/me/mine.jpg"));
        QCOMPARE(f.kept(), videoRemembered);
    }

    // A desktop whose picture shows nowhere but under the video is left alone, and so
    // is one whose picture cannot be read (it could not come back).
    void desktopLeftAlone_data()
    {
        QTest::addColumn<bool>("beyond");
        QTest::newRow("the picture shows only on the desktop") << false;
        QTest::newRow("the picture cannot be read") << true;
    }
    void desktopLeftAlone()
    {
        QFETCH(bool, beyond);
        Fixture f(beyond);
        if (beyond) {
            f.background.showImage(kLeft, {});
            f.background.showImage(kRight, {});
        }
        f.makeFollower();
        f.play();
        QVERIFY(f.background.stills().isEmpty());
        QVERIFY(!f.kept());
        QVERIFY(f.stillFiles().isEmpty());
    }
};

MURALIS_TEST_MAIN(TestVideoStillPicture)

} // namespace tst_videostillpicture

#include "tst_videostillpicture.moc"
