#include "kit/Motion.h"
#include "kit/Palette.h"
#include "screens/library/LibraryCircleButton.h"
#include "screens/library/LocalWallpaperItemView.h"
#include "support/MediaFixtures.h"
#include "support/ServicesRig.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QHBoxLayout>
#include <QPainter>

namespace tst_localwallpaperitemview {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

using Status = LocalWallpaperItemView::iCloudStatus;

namespace {

// One card on its own in the rig's window, with what its callbacks were asked.
struct CardRig {
    ServicesRig rig;
    QTemporaryDir folder;
    QStringList calls;    // "tap", "delete", "set"
    QStringList messages; // what the card told the page
    LocalWallpaperItemView* card = nullptr;

    LocalWallpaperItem item(const QString& name, bool video = false)
    {
        return {QStringLiteral("0"), QFileInfo(name).completeBaseName(), folder.filePath(name), video, 1920, 1080};
    }

    LocalWallpaperItemView& show(const LocalWallpaperItem& wallpaper, qreal width = 360)
    {
        card = new LocalWallpaperItemView(
            LibraryServices::from(rig.pageServices()), wallpaper, [this] { calls << QStringLiteral("tap"); },
            [this] { calls << QStringLiteral("delete"); }, [this] { calls << QStringLiteral("set"); },
            [this](const QString& message) { messages << message; });
        card->setCardWidth(width);
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->addWidget(card);
        layout->addStretch(1);
        rig.show(box, QSize(int(width) + 80, int(width * 9 / 16) + 80));
        return *card;
    }
};

} // namespace

// One card of the local page: what it shows for each state of its file, what a
// click does in each, and the checks that follow a cloud download.
class TestLocalWallpaperItemView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void decidesStatus_data();
    void decidesStatus();
    void tapsByStatus_data();
    void tapsByStatus();
    void downloadIsCheckedUntilTheFileIsHere();
    void atMostOneStatusTimer();
    void loadsPictureAtCardSize();
    void loadsVideoFrameAtOneSecond();
    void undecodablePictureStopsLoading();
    void hoverShowsSetButtonOnlyForUsableFiles();
    void buttonsTakeTheirOwnClicks();
    void screenshots();
};

void TestLocalWallpaperItemView::decidesStatus_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<Status>("status");
    QTest::newRow("file here") << "file" << Status::available;
    QTest::newRow("cloud placeholder") << "placeholder" << Status::notDownloaded;
    QTest::newRow("missing, not a cloud item") << "missing" << Status::unknown;
    QTest::newRow("missing, status unreadable") << "unreadable" << Status::unknown;
    QTest::newRow("a folder where the file was") << "folder" << Status::unknown;
}

void TestLocalWallpaperItemView::decidesStatus()
{
    QFETCH(QString, setup);
    QFETCH(Status, status);
    CardRig r;
    const LocalWallpaperItem wallpaper = r.item(QStringLiteral("a.png"));
    if (setup == QStringLiteral("file"))
        QVERIFY(MediaFixtures::picture(wallpaper.imagePath, QSize(64, 36)));
    else if (setup == QStringLiteral("placeholder"))
        r.rig.cloudFiles.addPlaceholder(wallpaper.imagePath);
    else if (setup == QStringLiteral("unreadable"))
        r.rig.cloudFiles.setStatusUnreadable(wallpaper.imagePath);
    else if (setup == QStringLiteral("folder"))
        QVERIFY(QDir().mkpath(wallpaper.imagePath));
    LocalWallpaperItemView& card = r.show(wallpaper);
    QCOMPARE(card.currentiCloudStatus(), status);
    // Only a file a cloud provider keeps is checked again: without one, nothing polls.
    QCOMPARE(card.hasStatusTimer(), status == Status::notDownloaded);
}

void TestLocalWallpaperItemView::tapsByStatus_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("taps");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<Status>("after");
    QTest::addColumn<int>("downloadRequests");
    const QString started = LocalWallpaperItemView::startedMessage();
    QTest::newRow("usable file opens the preview")
        << "file" << 1 << QStringList{QStringLiteral("tap")} << QStringList{} << Status::available << 0;
    QTest::newRow("in the cloud: the download starts")
        << "placeholder" << 1 << QStringList{} << QStringList{started} << Status::downloading << 1;
    QTest::newRow("second tap while downloading starts nothing")
        << "placeholder" << 2 << QStringList{} << QStringList{started, LocalWallpaperItemView::busyMessage()}
        << Status::downloading << 1;
    QTest::newRow("provider refuses the download")
        << "refused" << 1 << QStringList{}
        << QStringList{LocalWallpaperItemView::startFailedMessage(QStringLiteral("offline"))} << Status::notDownloaded
        << 1;
    QTest::newRow("unusable file") << "missing" << 1 << QStringList{}
                                   << QStringList{LocalWallpaperItemView::unavailableMessage()} << Status::unknown << 0;
}

void TestLocalWallpaperItemView::tapsByStatus()
{
    QFETCH(QString, setup);
    QFETCH(int, taps);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, messages);
    QFETCH(Status, after);
    QFETCH(int, downloadRequests);
    CardRig r;
    const LocalWallpaperItem wallpaper = r.item(QStringLiteral("a.png"));
    if (setup == QStringLiteral("file"))
        QVERIFY(MediaFixtures::picture(wallpaper.imagePath, QSize(64, 36)));
    if (setup == QStringLiteral("placeholder") || setup == QStringLiteral("refused"))
        r.rig.cloudFiles.addPlaceholder(wallpaper.imagePath);
    if (setup == QStringLiteral("refused")) {
        r.rig.cloudFiles.refuseDownload(wallpaper.imagePath, QStringLiteral("offline"));
        QTest::ignoreMessage(QtWarningMsg, "The cloud file did not start downloading: offline");
    }
    LocalWallpaperItemView& card = r.show(wallpaper);
    for (int i = 0; i < taps; ++i)
        QTest::mouseClick(&card, Qt::LeftButton, {}, card.cardRect().center().toPoint());
    QCOMPARE(r.calls, calls);
    QCOMPARE(r.messages, messages);
    QCOMPARE(card.currentiCloudStatus(), after);
    QCOMPARE(r.rig.cloudFiles.downloadRequests().size(), downloadRequests);
}

void TestLocalWallpaperItemView::downloadIsCheckedUntilTheFileIsHere()
{
    CardRig r;
    const LocalWallpaperItem wallpaper = r.item(QStringLiteral("a.png"));
    r.rig.cloudFiles.addPlaceholder(wallpaper.imagePath);
    LocalWallpaperItemView& card = r.show(wallpaper);
    card.tap();
    QCOMPARE(card.currentiCloudStatus(), Status::downloading);
    QCOMPARE(card.downloadProgress(), 0.0);

    // Still on its way: the next check shows the cloud state again.
    r.rig.scheduler.advance(1999ms);
    QCOMPARE(card.currentiCloudStatus(), Status::downloading);
    r.rig.scheduler.advance(1ms);
    QCOMPARE(card.currentiCloudStatus(), Status::notDownloaded);
    QVERIFY(card.hasStatusTimer());

    // Here at last: the picture loads and the checks stop.
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    picture.save(&buffer, "PNG");
    r.rig.cloudFiles.finishDownload(wallpaper.imagePath, png);
    r.rig.scheduler.advance(2000ms);
    QCOMPARE(card.currentiCloudStatus(), Status::available);
    QVERIFY(!card.hasStatusTimer());
    r.rig.scheduler.runPending();
    QVERIFY(card.hasThumbnail());
    const int reads = r.rig.cloudFiles.statusReads();
    r.rig.scheduler.advance(10000ms);
    QCOMPARE(r.rig.cloudFiles.statusReads(), reads);
}

void TestLocalWallpaperItemView::atMostOneStatusTimer()
{
    CardRig r;
    const LocalWallpaperItem wallpaper = r.item(QStringLiteral("a.png"));
    r.rig.cloudFiles.addPlaceholder(wallpaper.imagePath);
    LocalWallpaperItemView& card = r.show(wallpaper);
    r.rig.scheduler.advance(500ms);
    card.tap(); // downloading, the timer replaced
    r.rig.scheduler.advance(2000ms);
    QCOMPARE(card.currentiCloudStatus(), Status::notDownloaded);
    card.tap(); // again, after the check showed the cloud state
    QCOMPARE(r.rig.cloudFiles.downloadRequests().size(), 2);
    // One check per 2 s, however often the download was started.
    int reads = r.rig.cloudFiles.statusReads();
    r.rig.scheduler.advance(6000ms);
    QCOMPARE(r.rig.cloudFiles.statusReads(), reads + 3);

    // Gone from the screen: no check runs any more.
    card.hide();
    QVERIFY(!card.hasStatusTimer());
    reads = r.rig.cloudFiles.statusReads();
    r.rig.scheduler.advance(10000ms);
    QCOMPARE(r.rig.cloudFiles.statusReads(), reads);
}

void TestLocalWallpaperItemView::loadsPictureAtCardSize()
{
    CardRig r;
    const LocalWallpaperItem wallpaper = r.item(QStringLiteral("big.jpg"));
    QVERIFY(MediaFixtures::picture(wallpaper.imagePath, QSize(4000, 3000), Qt::darkBlue, "JPEG"));
    LocalWallpaperItemView& card = r.show(wallpaper, 320);
    QVERIFY(card.isThumbnailLoading());
    r.rig.scheduler.runPending();
    QVERIFY(!card.isThumbnailLoading());
    QVERIFY(card.hasThumbnail());
    const QColor centre = card.grab().toImage().pixelColor(card.cardRect().center().toPoint());
    QVERIFY2(std::abs(centre.blue() - 128) < 6 && centre.red() < 6 && centre.green() < 6, qPrintable(centre.name()));
}

void TestLocalWallpaperItemView::loadsVideoFrameAtOneSecond()
{
    CardRig r;
    const LocalWallpaperItem wallpaper = r.item(QStringLiteral("clip.mp4"), true);
    QVERIFY(MediaFixtures::file(wallpaper.imagePath, "video"));
    QImage frame(640, 360, QImage::Format_RGB32);
    frame.fill(Qt::darkRed);
    r.rig.mediaProbe.setVideo(wallpaper.imagePath, frame.size(), 5000, frame);
    LocalWallpaperItemView& card = r.show(wallpaper, 320);
    r.rig.scheduler.runPending();
    QVERIFY(card.hasThumbnail());
    QCOMPARE(r.rig.mediaProbe.frameRequests().size(), 1);
    QCOMPARE(r.rig.mediaProbe.frameRequests().first().positionMs, 1000);
}

void TestLocalWallpaperItemView::undecodablePictureStopsLoading()
{
    CardRig r;
    const LocalWallpaperItem wallpaper = r.item(QStringLiteral("broken.jpg"));
    QVERIFY(MediaFixtures::file(wallpaper.imagePath, "no picture here"));
    LocalWallpaperItemView& card = r.show(wallpaper);
    r.rig.scheduler.runPending();
    QCOMPARE(card.currentiCloudStatus(), Status::available);
    QVERIFY(!card.hasThumbnail());
    QVERIFY(!card.isThumbnailLoading()); // no spinner left turning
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

    CardRig cloud;
    const LocalWallpaperItem away = cloud.item(QStringLiteral("b.png"));
    cloud.rig.cloudFiles.addPlaceholder(away.imagePath);
    LocalWallpaperItemView& cloudCard = cloud.show(away);
    cloudCard.setHovered(true);
    QVERIFY(!cloudCard.isActionButtonShown());
    QVERIFY(cloudCard.deleteButton()->isVisible());
}

void TestLocalWallpaperItemView::buttonsTakeTheirOwnClicks()
{
    CardRig r;
    const LocalWallpaperItem wallpaper = r.item(QStringLiteral("a.png"));
    QVERIFY(MediaFixtures::picture(wallpaper.imagePath, QSize(64, 36)));
    LocalWallpaperItemView& card = r.show(wallpaper);
    card.setHovered(true);
    auto* remove = card.deleteButton();
    QTest::mouseMove(remove, remove->rect().center());
    QTRY_COMPARE(remove->shownSymbolColor(), LibraryCircleButton::deleteLook().hoverSymbolColor);
    QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
    QTest::mouseClick(card.actionButton(), Qt::LeftButton, {}, card.actionButton()->rect().center());
    QCOMPARE(r.calls, (QStringList{QStringLiteral("delete"), QStringLiteral("set")}));
}

void TestLocalWallpaperItemView::screenshots()
{
    const QString out = outputFolder();
    QCursor::setPos(QPoint(-100, -100)); // no card under the pointer but where asked
    {
        CardRig r;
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
        QVERIFY(picture.save(wallpaper.imagePath, "JPEG"));
        LocalWallpaperItemView& card = r.show(wallpaper);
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
    for (const QString& state :
         {QStringLiteral("in_cloud"), QStringLiteral("downloading"), QStringLiteral("unavailable")}) {
        CardRig r;
        const LocalWallpaperItem wallpaper = r.item(QStringLiteral("a.png"));
        if (state != QStringLiteral("unavailable"))
            r.rig.cloudFiles.addPlaceholder(wallpaper.imagePath);
        LocalWallpaperItemView& card = r.show(wallpaper);
        if (state == QStringLiteral("downloading"))
            card.tap();
        QVERIFY(card.grab().save(out + QStringLiteral("/local_card_") + state + QStringLiteral(".png")));
    }
}

MURALIS_TEST_MAIN(TestLocalWallpaperItemView)

} // namespace tst_localwallpaperitemview

#include "tst_localwallpaperitemview.moc"
