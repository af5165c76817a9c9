// What a person sees of a download: one notice while it runs, none after it, and
// an error notice for a failure only where no request to set the wallpaper waits
// for it. The program's services over the stand-in catalogue, on the virtual clock.

#include "app/DownloadNotices.h"
#include "catalog/PreviewVideos.h"
#include "engine/WallpaperManager.h"
#include "kit/Motion.h"
#include "screens/library/DownloadedItemPreviewView.h"
#include "screens/library/DownloadsRig.h"
#include "screens/library/LibraryServices.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QPointer>

namespace tst_downloadnotices {

using namespace muralis;
using namespace muralis::test;

namespace {

// The notices that tell downloads and settings, by key.
QStringList progressNotices(const GlobalNotificationManager& notices)
{
    QStringList keys;
    for (const NotificationEntry& entry : notices.activeNotifications())
        if (entry.key.startsWith(u"download_") || entry.key == u"setting_wallpaper")
            keys << entry.key;
    return keys;
}

QStringList errorNoticeTexts(const GlobalNotificationManager& notices)
{
    QStringList texts;
    for (const NotificationEntry& entry : notices.activeNotifications())
        if (entry.item.type == NotificationType::error)
            texts << entry.item.message;
    return texts;
}

} // namespace

class TestDownloadNotices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void oneNoticePerDownload_data();
    void oneNoticePerDownload();
};

void TestDownloadNotices::oneNoticePerDownload_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("noticeKey");
    QTest::addColumn<int>("errorNotices");
    const struct {
        const char* name;
        const char* kind;
        const char* key;
        bool toldWhenFailing;
    } kinds[] = {
        {"library download", "download", "download_photo_2_large2x", true},
        {"download again from the sheet", "again", "download_photo_1_large2x", true},
        // The request tells its own caller.
        {"a set request waits for it", "set", "setting_wallpaper", false},
        {"preview video", "preview", "download_preview_video_video_4_small", false},
    };
    for (const auto& k : kinds) {
        QTest::addRow("%s", k.name) << k.kind << false << k.key << 0;
        QTest::addRow("%s, failing", k.name) << k.kind << true << k.key << (k.toldWhenFailing ? 1 : 0);
    }
}

// The stand-in catalogue sends its pictures and clips in small pieces, so each
// download is seen while it runs; every change of the notices is looked at.
void TestDownloadNotices::oneNoticePerDownload()
{
    QFETCH(QString, kind);
    QFETCH(bool, fails);
    QFETCH(QString, noticeKey);
    QFETCH(int, errorNotices);
    // The library holds photo 1 as a broken file, which the sheet offers to download again.
    DownloadsRig d([](const DownloadFolders& f) {
        DownloadedItem record = f.record(1, false);
        MediaFixtures::file(record.filePath, {});
        return QList<DownloadedItem>{record};
    });
    HttpResponse answer = fails ? HttpResponse::bytes("gone", "text/plain")
                                : HttpResponse::bytes(CatalogueFixtures::jpeg(QSize(640, 360)), "image/jpeg");
    if (fails)
        answer.status = 404;
    answer.pieceSize = 2048;
    answer.pieceDelayMs = 20;
    d.catalogue.route("GET", QStringLiteral("/photos/*"), answer);
    d.catalogue.route("HEAD", QStringLiteral("/photos/*"), answer);
    HttpResponse clip
        = fails ? answer : HttpResponse::bytes(CatalogueFixtures::mp4Bytes(QByteArray(20'000, 'v')), "video/mp4");
    clip.pieceSize = 2048;
    clip.pieceDelayMs = 20;
    d.catalogue.route("GET", QStringLiteral("/videos/*"), clip);

    GlobalNotificationManager& notices = d.app().notices();
    QStringList seen;   // every key that told this download
    int mostAtOnce = 0; // the most such notices up at one moment
    QObject::connect(&notices, &GlobalNotificationManager::activeNotificationsChanged, [&] {
        const QStringList keys = progressNotices(notices);
        mostAtOnce = std::max(mostAtOnce, int(keys.size()));
        for (const QString& key : keys)
            if (!seen.contains(key))
                seen << key;
    });

    bool ended = false;
    QObject context;
    QPointer<DownloadedItemPreviewView> sheet;
    if (kind == u"download") {
        QObject::connect(&d.downloads(), &DownloadQueue::downloadFinished, &context, [&] { ended = true; });
        d.downloads().downloadWallpaper(d.folders().record(2, false).wallpaper, QStringLiteral("large2x"));
    } else if (kind == u"again") {
        QObject::connect(&d.downloads(), &DownloadQueue::downloadFinished, &context, [&] { ended = true; });
        d.rig.show(new QWidget);
        sheet = new DownloadedItemPreviewView(LibraryServices::from(d.pageServices()), d.stocked.first());
        d.rig.context.presentSheet(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QVERIFY(d.rig.pumpUntil([&] { return sheet && !sheet->isLoading(); }));
        QTest::mouseClick(sheet->redownloadButton(), Qt::LeftButton);
    } else if (kind == u"set") {
        d.app().wallpapers().setWallpaper(d.folders().record(3, false).wallpaper, DisplayTarget::all(),
                                          [&](const WallpaperManager::Result&) { ended = true; });
    } else {
        const WallpaperItem video = d.folders().record(4, true).wallpaper;
        d.app().previewVideos().loadVideoPreview(d.catalogue.url(QStringLiteral("/videos/4/small.mp4")), video,
                                                 QStringLiteral("small"), &context,
                                                 [&](PreviewVideos::PlayerPtr) { ended = true; });
    }
    QVERIFY(d.rig.pumpUntil([&] { return ended; }, 20'000));
    d.settle();

    QCOMPARE(seen, QStringList{noticeKey});
    QCOMPARE(mostAtOnce, 1);
    // Gone with the download; the ring never counted a second download for it.
    QVERIFY(progressNotices(notices).isEmpty());
    QCOMPARE(errorNoticeTexts(notices).size(), errorNotices);
    QVERIFY(!notices.downloadTaskPosition());
}

MURALIS_TEST_MAIN(TestDownloadNotices)

} // namespace tst_downloadnotices

#include "tst_downloadnotices.moc"
