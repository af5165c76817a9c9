/*
 * Tests one local-wallpaper card on its own in the rig's window. CardRig builds a
 * LocalWallpaperItem whose path lies in a temporary folder, creates the card with three callbacks
 * that append "tap", "delete" or "set" to a list, and shows it beside a stretch. Each test first
 * prepares the file (present, absent, a folder, unreadable, undecodable or a probed video) and
 * only then shows the card, because showing is when the card looks for its file. It then runs the
 * rig's scheduler so the thumbnail load finishes, and checks the card's status, thumbnail, hover
 * buttons or recorded callbacks.
 */
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "screens/library/LibraryCircleButton.h"
#include "screens/library/LocalWallpaperItemView.h"
#include "support/MediaFixtures.h"
#include "support/ServicesRig.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace tst_localwallpaperitemview {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

// One card on its own in the rig's window, with what its callbacks were asked.
struct CardRig {
    // Services the card is built over; the tests drive its scheduler and media probe directly.
    ServicesRig rig;
    // Every path from item() lies here, but no file is written unless a test writes one, so a bare
    // item() names a file that does not exist.
    QTemporaryDir folder;
    QStringList calls; // "tap", "delete", "set"
    LocalWallpaperItemView* card = nullptr;

    // The name is the file name without its last extension, so "clip.mp4" gives "clip". The id is
    // always "0" and the size always 1920x1080, whatever is on disk.
    LocalWallpaperItem item(const QString& name, bool video = false)
    {
        return {QStringLiteral("0"), QFileInfo(name).completeBaseName(), folder.filePath(name), video, 1920, 1080};
    }

    // The width is set before the card is laid out. The trailing stretch keeps the box from
    // widening the card past that width.
    LocalWallpaperItemView& show(const LocalWallpaperItem& wallpaper, qreal width = 360)
    {
        card = new LocalWallpaperItemView(
            LibraryServices::from(rig.pageServices()), wallpaper, [this] { calls << QStringLiteral("tap"); },
            [this] { calls << QStringLiteral("delete"); }, [this] { calls << QStringLiteral("set"); });
        card->setCardWidth(width);
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->addWidget(card);
        layout->addStretch(1);
        // The window is 80 px wider and taller than a 16:9 card of this width. For width 360:
        // int(360 * 9 / 16) = int(202.5) = 202, so the window is 440x282.
        rig.show(box, QSize(int(width) + 80, int(width * 9 / 16) + 80));
        return *card;
    }
};

} // namespace

// One card of the local page: what it shows for each state of its file, what a
// click does in each, and its picture.
class TestLocalWallpaperItemView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void decidesStatus_data();
    void decidesStatus();
    void fileIsLookedForAgainWhenShown();
    void loadsPictureAtCardSize();
    void loadsVideoFrameAtOneSecond();
    void undecodablePictureStopsLoading();
    void hoverShowsSetButtonOnlyForUsableFiles();
    void buttonsTakeTheirOwnClicks();
    void screenshots();
};

// Only a readable regular file counts as available. An absent path, a directory in its place, and
// a file that exists but cannot be read all count as unavailable.
void TestLocalWallpaperItemView::decidesStatus_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("available");
    QTest::newRow("file here") << "file" << true;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("a folder where the file was") << "folder" << false;
    QTest::newRow("not readable") << "unreadable" << false;
}

// A usable file opens the preview on a click; any other is dimmed and a click does nothing.
void TestLocalWallpaperItemView::decidesStatus()
{
    QFETCH(QString, setup);
    QFETCH(bool, available);
    CardRig r;
    const LocalWallpaperItem wallpaper = r.item(QStringLiteral("a.png"));
    // The unreadable row also needs a real picture on disk, so that only its permissions differ
    // from the "file" row.
    if (setup == QStringLiteral("file") || setup == QStringLiteral("unreadable"))
        QVERIFY(MediaFixtures::picture(wallpaper.imagePath, QSize(64, 36)));
    if (setup == QStringLiteral("unreadable")) {
        // Leaves only the owner's write permission, so the file exists but cannot be opened for
        // reading.
        QVERIFY(QFile::setPermissions(wallpaper.imagePath, QFileDevice::WriteOwner));
        // Without this check, a process that reads files whatever their permissions would turn the
        // row into a second "file here" case.
        if (QFileInfo(wallpaper.imagePath).isReadable())
            QSKIP("Files are readable whatever their permissions (running as root)");
    }
    if (setup == QStringLiteral("folder"))
        QVERIFY(QDir().mkpath(wallpaper.imagePath));
    LocalWallpaperItemView& card = r.show(wallpaper);
    QCOMPARE(card.isFileAvailable(), available);
    // The click lands in the middle of the drawn card. Only an available card passes it on to the
    // tap callback; otherwise the list stays empty.
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.cardRect().center().toPoint());
    QCOMPARE(r.calls, available ? QStringList{QStringLiteral("tap")} : QStringList{});
}

void TestLocalWallpaperItemView::fileIsLookedForAgainWhenShown()
{
    CardRig r;
    const LocalWallpaperItem wallpaper = r.item(QStringLiteral("a.png"));
    LocalWallpaperItemView& card = r.show(wallpaper);
    // The card was shown before its file existed, so it starts unavailable.
    QVERIFY(!card.isFileAvailable());

    // Back in its folder: the next showing finds it and reads its picture.
    QVERIFY(MediaFixtures::picture(wallpaper.imagePath, QSize(64, 36)));
    // Hiding and showing again makes the card look for its file anew. runPending then runs the
    // thumbnail read that this second showing queued.
    card.hide();
    card.show();
    QVERIFY(card.isFileAvailable());
    r.rig.scheduler.runPending();
    QVERIFY(card.hasThumbnail());
}

void TestLocalWallpaperItemView::loadsPictureAtCardSize()
{
    CardRig r;
    const LocalWallpaperItem wallpaper = r.item(QStringLiteral("big.jpg"));
    // A picture far larger than the card, so the load has to scale it down to card size.
    QVERIFY(MediaFixtures::picture(wallpaper.imagePath, QSize(4000, 3000), Qt::darkBlue, "JPEG"));
    LocalWallpaperItemView& card = r.show(wallpaper, 320);
    // The load stays pending until the scheduler runs it, so right after show the card reports
    // loading.
    QVERIFY(card.isThumbnailLoading());
    r.rig.scheduler.runPending();
    QVERIFY(!card.isThumbnailLoading());
    QVERIFY(card.hasThumbnail());
    const QColor centre = card.grab().toImage().pixelColor(card.cardRect().center().toPoint());
    // Qt::darkBlue is (0, 0, 128). JPEG coding may move each channel a little, so every channel
    // gets a tolerance of under 6 around the expected value.
    QVERIFY2(std::abs(centre.blue() - 128) < 6 && centre.red() < 6 && centre.green() < 6, qPrintable(centre.name()));
}

void TestLocalWallpaperItemView::loadsVideoFrameAtOneSecond()
{
    CardRig r;
    const LocalWallpaperItem wallpaper = r.item(QStringLiteral("clip.mp4"), true);
    QVERIFY(MediaFixtures::file(wallpaper.imagePath, "video"));
    QImage frame(640, 360, QImage::Format_RGB32);
    frame.fill(Qt::darkRed);
    // The fake probe answers for this path with a 640x360 dark red frame.
    r.rig.mediaProbe.setVideo(wallpaper.imagePath, frame.size(), 5000, frame);
    LocalWallpaperItemView& card = r.show(wallpaper, 320);
    r.rig.scheduler.runPending();
    QVERIFY(card.hasThumbnail());
    // The card asks the probe for exactly one frame, at position 1000 ms, instead of the first
    // frame of the clip.
    QCOMPARE(r.rig.mediaProbe.frameRequests().size(), 1);
    QCOMPARE(r.rig.mediaProbe.frameRequests().first().positionMs, 1000);
}

void TestLocalWallpaperItemView::undecodablePictureStopsLoading()
{
    CardRig r;
    const LocalWallpaperItem wallpaper = r.item(QStringLiteral("broken.jpg"));
    // The file holds text, not image data, so decoding fails while the file itself still exists.
    QVERIFY(MediaFixtures::file(wallpaper.imagePath, "no picture here"));
    LocalWallpaperItemView& card = r.show(wallpaper);
    r.rig.scheduler.runPending();
    QVERIFY(card.isFileAvailable());
    QVERIFY(!card.hasThumbnail());
    // A decode failure must end the loading state, not only leave the thumbnail empty.
    QVERIFY(!card.isThumbnailLoading()); // no spinner left turning
    // A card without a thumbnail still reports a tap, because its file is there.
    card.tap();
    QCOMPARE(r.calls, QStringList{QStringLiteral("tap")});
}

void TestLocalWallpaperItemView::hoverShowsSetButtonOnlyForUsableFiles()
{
    CardRig r;
    const LocalWallpaperItem here = r.item(QStringLiteral("a.png"));
    QVERIFY(MediaFixtures::picture(here.imagePath, QSize(64, 36)));
    LocalWallpaperItemView& card = r.show(here);
    QVERIFY(!card.isActionButtonShown());
    card.setHovered(true);
    QVERIFY(card.isActionButtonShown());
    card.setHovered(false);
    QVERIFY(!card.isActionButtonShown());

    // A second rig with its own folder, where b.png is never written.
    CardRig gone;
    const LocalWallpaperItem away = gone.item(QStringLiteral("b.png"));
    LocalWallpaperItemView& goneCard = gone.show(away);
    goneCard.setHovered(true);
    // An unavailable file never shows the set button, even on hover, but its delete button stays
    // visible.
    QVERIFY(!goneCard.isActionButtonShown());
    QVERIFY(goneCard.deleteButton()->isVisible());
}

void TestLocalWallpaperItemView::buttonsTakeTheirOwnClicks()
{
    CardRig r;
    const LocalWallpaperItem wallpaper = r.item(QStringLiteral("a.png"));
    QVERIFY(MediaFixtures::picture(wallpaper.imagePath, QSize(64, 36)));
    LocalWallpaperItemView& card = r.show(wallpaper);
    card.setHovered(true);
    auto* remove = card.deleteButton();
    // QTRY polls until the delete button draws its hover symbol colour from deleteLook, which
    // shows that it has the pointer before the click.
    QTest::mouseMove(remove, remove->rect().center());
    QTRY_COMPARE(remove->shownSymbolColor(), LibraryCircleButton::deleteLook().hoverSymbolColor);
    QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
    QTest::mouseClick(card.actionButton(), Qt::LeftButton, {}, card.actionButton()->rect().center());
    // Each button reaches only its own callback. Neither click is recorded as a tap on the card.
    QCOMPARE(r.calls, (QStringList{QStringLiteral("delete"), QStringLiteral("set")}));
}

void TestLocalWallpaperItemView::screenshots()
{
    const QString out = outputFolder();
    QCursor::setPos(QPoint(-100, -100)); // no card under the pointer but where asked
    {
        CardRig r;
        // Built by hand instead of with item(), to give a long name and a 3840x2160 record size.
        // The picture actually saved is only 1280x720.
        const LocalWallpaperItem wallpaper{
            QStringLiteral("0"),
            QStringLiteral("A long name for a picture of the mountains at dawn, seen from the lake"),
            r.folder.filePath(QStringLiteral("a.jpg")),
            false,
            3840,
            2160};
        QImage picture(1280, 720, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient sky(0, 0, 0, 720);
        sky.setColorAt(0, QColor(0x3a, 0x6e, 0xa5));
        sky.setColorAt(1, QColor(0xf2, 0xa6, 0x5a));
        painter.fillRect(picture.rect(), sky);
        painter.end();
        // The picture is saved at the record's path before the card is shown, so the card finds it
        // on showing.
        QVERIFY(picture.save(wallpaper.imagePath, "JPEG"));
        LocalWallpaperItemView& card = r.show(wallpaper);
        // Lets the thumbnail load finish before the first grab.
        r.rig.scheduler.runPending();
        QVERIFY(card.grab().save(out + QStringLiteral("/local_card.png")));
        card.setHovered(true);
        QVERIFY(card.grab().save(out + QStringLiteral("/local_card_hovered.png")));
    }
    {
        CardRig r;
        const LocalWallpaperItem wallpaper = r.item(QStringLiteral("clip.mp4"), true);
        QVERIFY(MediaFixtures::file(wallpaper.imagePath, "video"));
        QImage frame(640, 360, QImage::Format_RGB32);
        frame.fill(QColor(0x2f, 0x6b, 0x4f));
        r.rig.mediaProbe.setVideo(wallpaper.imagePath, frame.size(), 5000, frame);
        LocalWallpaperItemView& card = r.show(wallpaper);
        r.rig.scheduler.runPending();
        QVERIFY(card.grab().save(out + QStringLiteral("/local_card_video.png")));
    }
    {
        CardRig r;
        // No file is written for this item, so the grab shows the unavailable look.
        LocalWallpaperItemView& card = r.show(r.item(QStringLiteral("a.png")));
        QVERIFY(card.grab().save(out + QStringLiteral("/local_card_unavailable.png")));
    }
}

MURALIS_TEST_MAIN(TestLocalWallpaperItemView)

} // namespace tst_localwallpaperitemview

#include "tst_localwallpaperitemview.moc"
