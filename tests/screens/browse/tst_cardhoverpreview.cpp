#include "catalog/CatalogueRenditions.h"
#include "catalog/PexelsPhoto.h"
#include "catalog/PexelsVideo.h"
#include "kit/Motion.h"
#include "kit/VideoPlayerView.h"
#include "screens/browse/BrowseServices.h"
#include "screens/browse/WallpaperGridItem.h"
#include "support/CatalogueFixtures.h"
#include "support/ServicesRig.h"
#include "support/TestMain.h"

namespace tst_cardhoverpreview {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

// A card of the online grid over every real service, the catalogue's media served
// by the local server.
struct CardRig : ServicesRig {
    WallpaperGridItem* card = nullptr;

    CardRig() { CatalogueFixtures::serveMedia(server); }

    WallpaperItem video(qint64 id)
    {
        return WallpaperItem::fromVideo(*PexelsVideo::fromJson(CatalogueFixtures::video(id, server.url())));
    }
    WallpaperItem photo(qint64 id)
    {
        return WallpaperItem::fromPhoto(*PexelsPhoto::fromJson(CatalogueFixtures::photo(id, server.url())));
    }
    WallpaperGridItem& showCard(const WallpaperItem& item)
    {
        card = new WallpaperGridItem(item, WallpaperOrientation::allOrientations, 1100, 3,
                                     BrowseServices::from(pageServices()));
        auto* holder = new QWidget;
        auto* layout = new QHBoxLayout(holder);
        layout->addWidget(card, 0, Qt::AlignCenter);
        show(holder, QSize(420, 270));
        [&] { QVERIFY(pumpUntil([&] { return card->hasThumbnail(); })); }();
        return *card;
    }
    int videoRequests() const
    {
        int count = 0;
        for (const HttpRequest& request : server.requests())
            count += request.path.endsWith(QLatin1String(".mp4"));
        return count;
    }
    bool playingOnShow()
    {
        // Loading a clip may take long on a busy machine.
        const bool ok = pumpUntil(
            [&] {
                scheduler.advance(20ms);
                return card->player() && card->player()->isPlaying() && card->isVideoPreviewShown();
            },
            30000);
        if (!ok && card->player())
            qWarning() << "not playing on show:" << card->player()->mediaPlayer().playbackState()
                       << card->player()->mediaPlayer().mediaStatus() << card->player()->mediaPlayer().error()
                       << card->player()->mediaPlayer().errorString() << card->isVideoPreviewShown();
        else if (!ok)
            qWarning() << "no player; loading:" << card->isVideoLoading();
        return ok;
    }
};

} // namespace

class TestCardHoverPreview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void restingPointerPlaysPausesAndPlaysAgain();
    void pointerCrossingQuicklyFetchesNothing();
    void photoCardNeverAsksForAVideo();
    void previewReadyAfterThePointerLeftWaitsPaused();
    void failedFetchStreamsNothing();
    void refusedAddressFetchesNothing();
};

void TestCardHoverPreview::restingPointerPlaysPausesAndPlaysAgain()
{
    CardRig rig;
    WallpaperGridItem& card = rig.showCard(rig.video(5));
    const QString rendition = CatalogueRenditions::hoverPreviewAddress(card.wallpaper());
    QVERIFY(rendition.endsWith(QStringLiteral("/media/videos/5/52.mp4"))); // 960 x 540, nearest to 120000

    card.handleHover(true);
    rig.scheduler.advance(299ms);
    QVERIFY(!card.isVideoLoading());
    QCOMPARE(rig.videoRequests(), 0);
    rig.scheduler.advance(1ms);
    QVERIFY(card.isVideoLoading());
    QVERIFY(card.isVideoLoadingLayerShown());
    QVERIFY(rig.pumpUntil([&] { return rig.videoRequests() == 1; }));
    QCOMPARE(rig.server.requests().last().path, QUrl(rendition).path());

    QVERIFY(rig.playingOnShow());
    QVERIFY(!card.isVideoLoading());
    QVERIFY(!card.player()->mediaPlayer().audioOutput());
    QVERIFY(card.grab().save(outputFolder() + QStringLiteral("/card_hover_preview.png")));
    QVERIFY(rig.host->grab().save(outputFolder() + QStringLiteral("/card_hover_preview_in_window.png")));
    const QImage frame = card.videoView()->currentImage();
    QCOMPARE(frame.size(), card.videoView()->size());

    // Away: paused at its start, the thumbnail back.
    card.handleHover(false);
    QVERIFY(!card.player()->isPlaying());
    QVERIFY(!card.isVideoPreviewShown());
    // At its start: the first frame (the pipeline reports where that frame begins).
    QVERIFY2(rig.pumpUntil([&] { return card.player()->mediaPlayer().position() < 100; }),
             qPrintable(QString::number(card.player()->mediaPlayer().position())));

    // Back again: the same player plays, nothing is fetched.
    const VideoPlayerPtr first = card.player();
    card.handleHover(true);
    rig.scheduler.advance(300ms);
    QVERIFY(rig.playingOnShow());
    QCOMPARE(card.player(), first);
    QCOMPARE(rig.videoRequests(), 1);
    // It keeps looping past the clip's end (1 s): its position comes round to the start.
    qint64 furthest = 0;
    QVERIFY(rig.pumpUntil([&] {
        const qint64 at = card.player()->mediaPlayer().position();
        furthest = std::max(furthest, at);
        return furthest >= 500 && at < furthest - 300;
    }));
    QVERIFY(card.player()->isPlaying());

    // The card goes: its player stops.
    std::shared_ptr<QMediaPlayer> media = first->sharedPlayer();
    card.hide();
    QVERIFY(media->playbackState() != QMediaPlayer::PlayingState);
}

void TestCardHoverPreview::pointerCrossingQuicklyFetchesNothing()
{
    CardRig rig;
    WallpaperGridItem& card = rig.showCard(rig.video(6));
    card.handleHover(true);
    rig.scheduler.advance(200ms);
    card.handleHover(false);
    rig.scheduler.advance(1000ms);
    card.handleHover(true);
    rig.scheduler.advance(250ms);
    card.handleHover(false);
    // The checks of the first visit and of the second find the pointer gone.
    rig.scheduler.advance(1000ms);
    QCOMPARE(rig.videoRequests(), 0);
    QVERIFY(!card.player());
    QVERIFY(!card.isVideoLoading());
}

void TestCardHoverPreview::photoCardNeverAsksForAVideo()
{
    CardRig rig;
    WallpaperGridItem& card = rig.showCard(rig.photo(7));
    card.handleHover(true);
    rig.scheduler.advance(2000ms);
    card.startVideoPreview();
    rig.scheduler.advance(1000ms);
    QCOMPARE(rig.videoRequests(), 0);
    QVERIFY(!card.player());
    QVERIFY(!card.videoView());
    QVERIFY(!card.isVideoLoadingLayerShown());
}

void TestCardHoverPreview::previewReadyAfterThePointerLeftWaitsPaused()
{
    CardRig rig;
    WallpaperGridItem& card = rig.showCard(rig.video(8));
    rig.server.setHolding(true);
    card.handleHover(true);
    rig.scheduler.advance(300ms);
    QVERIFY(rig.pumpUntil([&] { return rig.server.heldCount() == 1; }));
    card.handleHover(false);
    QVERIFY(!card.isVideoLoading());
    // Back while the fetch still runs: the loading layer again, no second fetch.
    card.handleHover(true);
    rig.scheduler.advance(300ms);
    QVERIFY(card.isVideoLoadingLayerShown());
    card.handleHover(false);

    rig.server.releaseAll();
    rig.server.setHolding(false);
    QVERIFY(rig.pumpUntil([&] { return card.player() != nullptr; }));
    // Kept, not played out of sight.
    rig.scheduler.advance(500ms);
    QVERIFY(!card.player()->isPlaying());
    QVERIFY(!card.isVideoPreviewShown());
    QCOMPARE(rig.videoRequests(), 1);

    card.handleHover(true);
    rig.scheduler.advance(300ms);
    QVERIFY(rig.playingOnShow());
    QCOMPARE(rig.videoRequests(), 1);
}

// The cache's download fails (or the fetch refuses it): the card keeps its picture.
// No player is handed the address, which would fetch it again around the program's
// rules (its redirects, its size limit).
void TestCardHoverPreview::failedFetchStreamsNothing()
{
    CardRig rig;
    WallpaperGridItem& card = rig.showCard(rig.video(9));
    const QString rendition = CatalogueRenditions::hoverPreviewAddress(card.wallpaper());
    rig.server.route("GET", QUrl(rendition).path(), HttpResponse::notFound());
    card.handleHover(true);
    rig.scheduler.advance(300ms);
    QVERIFY(rig.pumpUntil([&] { return !card.isVideoLoading(); }));
    QTest::qWait(300); // a player streaming the address would ask now
    QVERIFY(!card.player());
    QCOMPARE(rig.videoRequests(), 1);
}

void TestCardHoverPreview::refusedAddressFetchesNothing()
{
    CardRig rig;
    WallpaperItem item = rig.video(10);
    for (PexelsVideoFile& f : *item.videoFiles)
        f.link = QStringLiteral("ftp://example.com/%1.mp4").arg(f.id);
    WallpaperGridItem& card = rig.showCard(item);
    card.handleHover(true);
    rig.scheduler.advance(300ms);
    QVERIFY(!card.isVideoLoading());
    QVERIFY(!card.player());
    rig.scheduler.advance(1000ms);
    QCOMPARE(rig.videoRequests(), 0);
}

MURALIS_TEST_MAIN(TestCardHoverPreview)

} // namespace tst_cardhoverpreview

#include "tst_cardhoverpreview.moc"
