#include "LibraryTestKit.h"

#include "catalog/AnswerLimits.h"
#include "platform/GStreamerMediaProbe.h"
#include "support/CatalogueFixtures.h"
#include "support/FfmpegClip.h"
#include "support/FullDisk.h"
#include "support/TestHttpServer.h"
#include "support/TestMain.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QUrlQuery>

namespace tst_downloadqueue {

using namespace muralis;
using namespace muralis::test;

class TestDownloadQueue : public QObject {
    Q_OBJECT
private slots:
    void photoIsStoredWithThumbnailAndOneRecord();
    void bodyIsWrittenOffTheMainThread();
    void secondResolutionReplacesTheRecord();
    void videoTakesAVideoFileAtEveryKey_data();
    void videoTakesAVideoFileAtEveryKey();
    void originalVideoIsChosenForTheMainScreen_data();
    void originalVideoIsChosenForTheMainScreen();
    void failuresEndOnceAndLeaveTheLibraryAlone_data();
    void failuresEndOnceAndLeaveTheLibraryAlone();
    void refusalsAndRedirectsSayWhatHappened_data();
    void refusalsAndRedirectsSayWhatHappened();
    void oversizedAnswersAreRefused_data();
    void oversizedAnswersAreRefused();
    void cutMediaIsRefused_data();
    void cutMediaIsRefused();
    void onlyTheMediaAskedForIsKept_data();
    void onlyTheMediaAskedForIsKept();
    void unplaceableFileIsReportedInTheInterfaceLanguage();
    void meaninglessLengthIsNotTakenForTheSize();
    void badAddressesAndNamesEndWithoutATransfer_data();
    void badAddressesAndNamesEndWithoutATransfer();
    void runningOrPresentDownloadIsNotStartedAgain();
    void progressCarriesSpeedAndFeedsAWaitingSetRequest();
    void cancelledDownloadLeavesNothingBehind();
    void anotherProcessesStartSparesADownloadInFlight();
    void deletionSparesAFileDownloadedAgainMeanwhile();
    void recordThatCannotBeSavedLeavesNoFile_data();
    void recordThatCannotBeSavedLeavesNoFile();
    void downloadAgainReplacesThePresentFileOnlyWhenWhole();
    void chosenSizeArrivesWhateverIsKept_data();
    void chosenSizeArrivesWhateverIsKept();
    void stalledDownloadKeepsItsNoticeCurrent();
    void unrecordedFileOfTheDownloadsNameStays_data();
    void unrecordedFileOfTheDownloadsNameStays();
    void pictureOfTooManyPixelsSaysSo();
    void chosenSizeIsReplacedOnlyByAChoice();
};

namespace {
const QByteArray kPhotoBody = CatalogueFixtures::jpeg(QSize(640, 480));
const QByteArray kClipBody = fakeClip();
const QByteArray kWebPage
    = "<!DOCTYPE html><html><head><title>Sign in</title></head><body>Please sign in</body></html>";

QString textOf(LibraryRig& rig, const char* key)
{
    return rig.localization.localizedString(QString::fromLatin1(key));
}

void servePhoto(TestHttpServer& server, const QByteArray& body = kPhotoBody)
{
    server.route("GET", QStringLiteral("/photos/*"), HttpResponse::bytes(body, "image/jpeg"));
}

QStringList partialFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".download-*")}, QDir::Files | QDir::Hidden);
}

// The local server with the catalogue's photos, an opened library and photo 1.
struct PhotoFixture {
    PhotoFixture() { servePhoto(server); }

    // Downloads the photo at `resolution` and waits for the completion it posts.
    bool download(const QString& resolution)
    {
        const qsizetype before = rig.completions.size();
        queue.downloadWallpaper(item, resolution);
        return rig.pumpUntil([&] { return rig.completions.size() > before; });
    }

    TestHttpServer server;
    LibraryRig rig;
    LibraryStore& store = rig.open();
    DownloadQueue& queue = *rig.queue;
    const WallpaperItem item = photoItem(1, server.url());
};

// The image service: a photo of the size asked for in "w" and "h" (640 x 480 without them).
void serveSizedPhotos(TestHttpServer& server)
{
    server.route("GET", QStringLiteral("/photos/*"), [](const HttpRequest& request) {
        QSize size(request.queryValue(QStringLiteral("w")).toInt(), request.queryValue(QStringLiteral("h")).toInt());
        if (size.isEmpty())
            size = QSize(640, 480);
        return HttpResponse::bytes(CatalogueFixtures::jpeg(size), "image/jpeg");
    });
}

// Every file under the downloads folder, by its path there.
QStringList downloadedFiles(const LibraryRig& rig)
{
    QStringList files;
    QDirIterator it(rig.downloads(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(rig.downloads()).relativeFilePath(it.next());
    files.sort();
    return files;
}

QStringList requestLines(const TestHttpServer& server)
{
    QStringList lines;
    for (const HttpRequest& r : server.requests())
        lines << QString::fromLatin1(r.method) + u' ' + r.path;
    return lines;
}
} // namespace

void TestDownloadQueue::photoIsStoredWithThumbnailAndOneRecord()
{
    PhotoFixture f;

    f.queue.downloadWallpaper(f.item, QStringLiteral("large2x"));
    QVERIFY(f.queue.isDownloading(QStringLiteral("photo_1_large2x")));
    const auto downloading = f.rig.notices.notification(QStringLiteral("download_photo_1_large2x"));
    QVERIFY(downloading);
    QCOMPARE(downloading->message, textOf(f.rig, "downloading_photo"));
    QVERIFY(f.rig.pumpUntil([&] { return !f.rig.completions.isEmpty(); }));
    f.rig.settle();

    // The image service cuts the original to the key's size, here no larger than the
    // 1920×1080 photo.
    QCOMPARE(
        requestLines(f.server),
        QStringList({QStringLiteral("HEAD /photos/1/original.jpg"), QStringLiteral("GET /photos/1/original.jpg")}));
    QCOMPARE(f.server.requests().last().queryValue(QStringLiteral("w")), QStringLiteral("1920"));
    QCOMPARE(f.server.requests().last().queryValue(QStringLiteral("h")), QStringLiteral("1080"));
    QCOMPARE(f.server.requests().last().queryValue(QStringLiteral("fit")), QStringLiteral("crop"));
    QCOMPARE(f.rig.completions.size(), 1);
    const DownloadOutcome done = f.rig.completions.first();
    QCOMPARE(done.success, true);
    QCOMPARE(done.downloadId, QStringLiteral("photo_1_large2x"));
    QCOMPARE(done.resolution, QStringLiteral("large2x"));
    QCOMPARE(done.item, f.item);
    QVERIFY(!done.error.has_value());

    const QString file = f.rig.downloads() + QStringLiteral("/photo_1_large2x.jpg");
    QCOMPARE(done.filePath, file); // the end names the finished file
    QCOMPARE(LibraryRig::readBytes(file), kPhotoBody);
    const QString thumbnail = f.rig.thumbnails() + QStringLiteral("/thumb_photo_1.jpg");
    QImageReader reader(thumbnail);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), QSize(300, 200));

    QCOMPARE(f.store.downloadedItems().size(), 1);
    const DownloadedItem record = f.store.downloadedItems().first();
    QCOMPARE(record.fileName, QStringLiteral("photo_1_large2x.jpg"));
    QCOMPARE(record.filePath, file);
    QCOMPARE(record.thumbnailPath, std::optional<QString>(thumbnail));
    QCOMPARE(record.fileSize, qint64(kPhotoBody.size()));
    QCOMPARE(record.resolution, QStringLiteral("large2x"));
    QCOMPARE(record.wallpaper, f.item);
    QCOMPARE(record.id, record.id.toUpper());
    // The record was on disk before the success was announced.
    const QJsonArray onDisk = LibraryRig::readArray(f.rig.downloadsFile());
    QCOMPARE(onDisk.size(), 1);
    QCOMPARE(onDisk.at(0).toObject(), record.toJson());

    QCOMPARE(f.queue.isDownloading(QStringLiteral("photo_1_large2x")), false);
    QVERIFY(!f.rig.notices.notification(QStringLiteral("download_photo_1_large2x")));
    QCOMPARE(f.rig.progressReports.last().progress, 1.0);
    QVERIFY(partialFiles(f.rig.downloads()).isEmpty());
    // The thumbnail was made under a noted name too, which left with it.
    QVERIFY(partialFiles(f.rig.thumbnails()).isEmpty());
    f.rig.settle();
    QVERIFY(LibraryRig::journalNames(f.rig.journalFile()).isEmpty());
}

// The pieces of the body arrive on the main thread and are written by a worker
// (the fake scheduler's worker thread here): the download ends only after the last
// write. What the worker has done by a given moment is its own affair, so the files
// it holds open are looked at only once the download has ended.
void TestDownloadQueue::bodyIsWrittenOffTheMainThread()
{
    PhotoFixture f;
    // The sizes of the files this process holds open in the downloads folder (a
    // partial file may have no name there yet).
    const auto openPartialSizes = [&] {
        QList<qint64> sizes;
        const QFileInfoList open = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files);
        for (const QFileInfo& fd : open) {
            if (fd.symLinkTarget().startsWith(f.rig.downloads() + QLatin1Char('/')))
                sizes.append(fd.size());
        }
        return sizes;
    };
    QSignalSpy transfersEnded(f.queue.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished);
    f.queue.downloadWallpaper(f.item, QStringLiteral("large2x"));
    // Only the event loop runs: the network answers, no background work is done.
    QVERIFY(QTest::qWaitFor([&] {
        return !f.rig.progressReports.isEmpty() && f.rig.progressReports.last().downloadId == u"photo_1_large2x"
            && f.rig.progressReports.last().progress == 1.0;
    }));
    // The answer is in and every request the server saw has ended at this end too;
    // the download is not over before the worker's writes are handed back.
    QTRY_COMPARE(transfersEnded.count(), f.server.requestCount());
    QVERIFY(f.rig.completions.isEmpty());

    QVERIFY(f.rig.pumpUntil([&] { return !f.rig.completions.isEmpty(); }));
    QCOMPARE(f.rig.completions.first().success, true);
    QCOMPARE(LibraryRig::readBytes(f.rig.downloads() + QStringLiteral("/photo_1_large2x.jpg")), kPhotoBody);
    f.rig.settle();
    QVERIFY(openPartialSizes().isEmpty());
    QVERIFY(partialFiles(f.rig.downloads()).isEmpty());
}

void TestDownloadQueue::secondResolutionReplacesTheRecord()
{
    PhotoFixture f;

    QVERIFY(f.download(QStringLiteral("large2x")));
    const DownloadedItem first = f.store.downloadedItems().first();
    f.rig.scheduler.advance(std::chrono::minutes(5));

    QVERIFY(f.download(QStringLiteral("original")));
    f.rig.settle();

    QCOMPARE(f.rig.completions.last().success, true);
    QCOMPARE(f.store.downloadedItems().size(), 1);
    const DownloadedItem second = f.store.downloadedItems().first();
    QCOMPARE(second.id, first.id);
    QCOMPARE(second.downloadDate, first.downloadDate);
    QCOMPARE(second.thumbnailPath, first.thumbnailPath);
    QCOMPARE(second.resolution, QStringLiteral("original"));
    QCOMPARE(second.fileName, QStringLiteral("photo_1_original.jpg"));
    QVERIFY(f.store.isDownloaded(f.item, QStringLiteral("original")));
    QVERIFY(!f.store.isDownloaded(f.item, QStringLiteral("large2x")));
    QCOMPARE(LibraryRig::readArray(f.rig.downloadsFile()).size(), 1);
    // The earlier file went with its record: every file in the folder has a record.
    QVERIFY(QFile::exists(second.filePath));
    QCOMPARE(downloadedFiles(f.rig), QStringList({QStringLiteral("Thumbnails/thumb_photo_1.jpg"), second.fileName}));

    // Deleting the record leaves nothing behind.
    f.store.deleteDownloadedItem(second);
    f.rig.settle();
    QVERIFY(f.store.downloadedItems().isEmpty());
    QCOMPARE(downloadedFiles(f.rig), QStringList());
}

void TestDownloadQueue::videoTakesAVideoFileAtEveryKey_data()
{
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QString>("fetched");
    // The main screen is 1920 x 1080: the first rendition in preference order covering it.
    QTest::newRow("original: uhd counts as hd too") << "original"
                                                    << "/videos/5/uhd.mp4";
    QTest::newRow("large3x: the preferred rendition") << "large3x"
                                                      << "/videos/5/uhd.mp4";
    QTest::newRow("large2x: short side up to 1080") << "large2x"
                                                    << "/videos/5/hd.mp4";
    QTest::newRow("large: short side up to 720") << "large"
                                                 << "/videos/5/sd.mp4";
    QTest::newRow("small: the smallest when none fits") << "small"
                                                        << "/videos/5/sd.mp4";
}

void TestDownloadQueue::videoTakesAVideoFileAtEveryKey()
{
    QFETCH(QString, resolution);
    QFETCH(QString, fetched);
    TestHttpServer server;
    const QByteArray clip = kClipBody;
    server.route("GET", QStringLiteral("/videos/*"), HttpResponse::bytes(clip, "video/mp4"));
    LibraryRig rig;
    LibraryStore& store = rig.open();
    DownloadQueue& queue = *rig.queue;

    queue.downloadWallpaper(videoItem(5, server.url()), resolution);
    QVERIFY(rig.pumpUntil([&] { return !rig.completions.isEmpty(); }));
    rig.settle();

    QCOMPARE(rig.completions.first().success, true);
    QCOMPARE(server.requests().last().path, fetched);
    const DownloadedItem record = store.downloadedItems().first();
    QCOMPARE(record.fileName, QStringLiteral("video_5_") + resolution + QStringLiteral(".mp4"));
    QCOMPARE(LibraryRig::readBytes(record.filePath), clip);
    QVERIFY(!record.thumbnailPath);
    QVERIFY(!LibraryRig::readArray(rig.downloadsFile()).at(0).toObject().contains(QStringLiteral("thumbnailPath")));
    QVERIFY(QDir(rig.thumbnails()).isEmpty());
}

void TestDownloadQueue::originalVideoIsChosenForTheMainScreen_data()
{
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<int>("mainIndex");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QString>("fetched");
    QTest::newRow("no screen: the first rendition") << QList<QRect>{} << -1 << QSize() << "/videos/5/hd.mp4";
    QTest::newRow("one screen") << QList<QRect>{{0, 0, 1920, 1080}} << 0 << QSize(1920, 1080) << "/videos/5/uhd.mp4";
    QTest::newRow("the main screen is the second")
        << QList<QRect>{{0, 0, 800, 600}, {800, 0, 2560, 1440}} << 1 << QSize(2560, 1440) << "/videos/5/uhd.mp4";
}

void TestDownloadQueue::originalVideoIsChosenForTheMainScreen()
{
    QFETCH(QList<QRect>, screens);
    QFETCH(int, mainIndex);
    QFETCH(QSize, pixels);
    QFETCH(QString, fetched);
    TestHttpServer server;
    server.route("GET", QStringLiteral("/videos/*"), HttpResponse::bytes(kClipBody, "video/mp4"));
    LibraryRig rig;
    QList<Displays::Screen> attached;
    for (const QRect& geometry : screens)
        attached.append(FakeDisplays::screen(quint32(attached.size() + 1), QStringLiteral("screen"), geometry));
    rig.displays.setScreens(attached, mainIndex);
    rig.open();
    DownloadQueue& queue = *rig.queue;
    QCOMPARE(queue.mainScreenPixels().value_or(QSize()), pixels);

    queue.downloadWallpaper(videoItem(5, server.url()), QStringLiteral("original"));
    QVERIFY(rig.pumpUntil([&] { return !rig.completions.isEmpty(); }));
    QCOMPARE(server.requests().last().path, fetched);
}

void TestDownloadQueue::failuresEndOnceAndLeaveTheLibraryAlone_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("expected"); // a text key, or the text itself
    QTest::addColumn<bool>("exact");
    QTest::newRow("HEAD answered 404") << "head404"
                                       << QStringLiteral("Resource not found or has been deleted (HTTP 404)") << true;
    QTest::newRow("HEAD never answered") << "headTimeout"
                                         << "download_resource_unavailable" << true;
    QTest::newRow("transfer answered a status without a text of its own") << "get418"
                                                                          << "download_failed" << false;
    QTest::newRow("transfer answered 404") << "get404"
                                           << "download_resource_not_found" << true;
    QTest::newRow("connection dropped half way") << "dropped"
                                                 << "download_failed" << false;
    QTest::newRow("transfer stalls") << "stall"
                                     << "download_timeout" << true;
    // Something arrives all the time, far too little to ever end.
    QTest::newRow("transfer trickles below the floor") << "trickle"
                                                       << "download_too_slow" << true;
    // Answers are asked for as they are: a compressed one, which would inflate far past
    // the photo limit before the limit could count it, is refused uninflated and says so.
    QTest::newRow("compressed answer that inflates past the limit") << "bomb"
                                                                    << "download_compressed_answer" << true;
}

void TestDownloadQueue::failuresEndOnceAndLeaveTheLibraryAlone()
{
    QFETCH(QString, failure);
    QFETCH(QString, expected);
    QFETCH(bool, exact);
    TestHttpServer server;
    const QByteArray body(200'000, 'x');
    server.route("GET", QStringLiteral("/photos/*"), [failure, body](const HttpRequest& request) {
        const bool head = request.method == "HEAD";
        HttpResponse response = HttpResponse::bytes(body, "image/jpeg");
        if (failure == u"head404" && head)
            response.status = 404;
        else if (failure == u"headTimeout" && head)
            response.delayMs = 60'000;
        else if (failure == u"get418" && !head)
            response = HttpResponse::text("teapot", 418);
        else if (failure == u"get404" && !head)
            response = HttpResponse::text("gone", 404);
        else if (failure == u"dropped" && !head)
            response.dropAfterBytes = body.size() / 2;
        else if (failure == u"stall" && !head) {
            response.pieceSize = 1000;
            response.pieceDelayMs = 60'000;
        } else if (failure == u"bomb" && !head) {
            static const QByteArray bomb
                = qCompress(QByteArray(AnswerLimits::PhotoBytes + 1024 * 1024, '\0'), 9).mid(4);
            response = HttpResponse::bytes(bomb, "image/jpeg").withHeader("Content-Encoding", "deflate");
        } else if (failure == u"trickle" && !head) {
            response.pieceSize = 100;
            response.pieceDelayMs = 20;
        }
        return response;
    });
    LibraryRig rig;
    LibraryStore& store = rig.open();
    DownloadQueue& queue = *rig.queue;
    // An earlier good file of the same name, whose record was lost.
    const QString earlier = rig.downloads() + QStringLiteral("/photo_1_large2x.jpg");
    LibraryRig::writeBytes(earlier, kPhotoBody);

    queue.downloadWallpaper(photoItem(1, server.url()), QStringLiteral("large2x"));
    if (failure == u"headTimeout" || failure == u"stall") {
        QVERIFY(server.waitForRequests(failure == u"stall" ? 2 : 1));
        if (failure == u"stall") // the first piece has arrived
            QVERIFY(rig.pumpUntil([&] { return !rig.progressReports.isEmpty(); }));
        rig.scheduler.advance(failure == u"stall" ? DownloadTransfer::IdleTimeout : DownloadTransfer::CheckTimeout);
    }
    if (failure == u"trickle") {
        // Pieces keep arriving through the span (the idle timer never fires), a few
        // hundred bytes in all.
        QVERIFY(server.waitForRequests(2));
        for (int step = 0; step < 4; ++step) {
            const qsizetype reports = rig.progressReports.size();
            QVERIFY(rig.pumpUntil([&] { return rig.progressReports.size() > reports; }));
            rig.scheduler.advance(DownloadTransfer::SlowSpan / 4);
        }
    }
    // Inflating past the limit takes a while on the sanitizer builds.
    QVERIFY(rig.pumpUntil([&] { return !rig.completions.isEmpty(); }, failure == u"bomb" ? 120'000 : 10'000));
    rig.settle(std::chrono::seconds(1));

    const bool isKey = !expected.contains(u' ');
    QString message = !isKey ? expected
        : exact              ? textOf(rig, expected.toLatin1().constData())
                             : textOf(rig, expected.toLatin1().constData()) + QStringLiteral(": ");
    QCOMPARE(rig.completions.size(), 1);
    const DownloadOutcome done = rig.completions.first();
    QCOMPARE(done.success, false);
    QCOMPARE(done.downloadId, QStringLiteral("photo_1_large2x"));
    QVERIFY(done.filePath.isEmpty());
    const QString error = done.error.value_or(QString());
    if (exact)
        QCOMPARE(error, message);
    else
        QVERIFY2(error.startsWith(message) && error.size() > message.size(), qPrintable(error));
    QVERIFY(rig.errorNotices().contains(error));
    if (failure == u"get418")
        QCOMPARE(error, message + QStringLiteral("HTTP 418"));

    QVERIFY(store.downloadedItems().isEmpty());
    QVERIFY(!queue.isDownloading(QStringLiteral("photo_1_large2x")));
    QVERIFY(!rig.notices.notification(QStringLiteral("download_photo_1_large2x")));
    QCOMPARE(LibraryRig::readBytes(earlier), kPhotoBody);
    QVERIFY(partialFiles(rig.downloads()).isEmpty());
    QVERIFY(!QFile::exists(rig.thumbnails() + QStringLiteral("/thumb_photo_1.jpg")));
    QVERIFY(!QFile::exists(rig.downloadsFile()));
}

// Each refusal of the server and each redirect that cannot be followed has a text of
// its own, whether the check or the transfer met it.
void TestDownloadQueue::refusalsAndRedirectsSayWhatHappened_data()
{
    QTest::addColumn<QString>("answer");  // what the photo's address answers
    QTest::addColumn<bool>("onTheCheck"); // the check meets it, else only the transfer
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("status"); // fills {status}, when the text has one
    QTest::newRow("401 on the check") << "401" << true << "download_not_allowed"
                                      << "HTTP 401";
    QTest::newRow("403 on the transfer") << "403" << false << "download_not_allowed"
                                         << "HTTP 403";
    QTest::newRow("429 on the check") << "429" << true << "download_too_many_requests"
                                      << "HTTP 429";
    QTest::newRow("429 on the transfer") << "429" << false << "download_too_many_requests"
                                         << "HTTP 429";
    QTest::newRow("500 on the check") << "500" << true << "download_server_failed"
                                      << "HTTP 500";
    QTest::newRow("503 on the transfer") << "503" << false << "download_server_failed"
                                         << "HTTP 503";
    QTest::newRow("redirect loop") << "loop" << true << "download_too_many_redirects"
                                   << "";
    QTest::newRow("redirect to a local file") << "file" << true << "download_redirect_refused"
                                              << "";
    QTest::newRow("redirect to another host over http") << "elsewhere" << true << "download_redirect_refused"
                                                        << "";
    QTest::newRow("redirect to a local file on the transfer") << "file" << false << "download_redirect_refused"
                                                              << "";
}

void TestDownloadQueue::refusalsAndRedirectsSayWhatHappened()
{
    QFETCH(QString, answer);
    QFETCH(bool, onTheCheck);
    QFETCH(QString, key);
    QFETCH(QString, status);
    TestHttpServer server;
    const QUrl here = server.url(QStringLiteral("/photos/1/large2x.jpg"));
    server.route("GET", QStringLiteral("/photos/*"), [=](const HttpRequest& request) {
        if (!onTheCheck && request.method == "HEAD")
            return HttpResponse::bytes(kPhotoBody, "image/jpeg");
        bool isStatus = false;
        const int code = answer.toInt(&isStatus);
        if (isStatus)
            return HttpResponse::text("refused", code);
        const QByteArray target = answer == u"loop" ? here.toEncoded()
            : answer == u"file"                     ? QByteArray("file:///etc/passwd")
                                                    : QByteArray("http://images.example.invalid/a.jpg");
        return HttpResponse::text("moved", 302).withHeader("Location", target);
    });
    LibraryRig rig;
    LibraryStore& store = rig.open();
    DownloadQueue& queue = *rig.queue;

    queue.downloadWallpaper(photoItem(1, server.url()), QStringLiteral("large2x"));
    QVERIFY(rig.pumpUntil([&] { return !rig.completions.isEmpty(); }, 20000));
    rig.settle();

    QString expected = textOf(rig, key.toLatin1().constData());
    QCOMPARE(expected.contains(QStringLiteral("{status}")), !status.isEmpty());
    expected.replace(QStringLiteral("{status}"), isolatedValue(status));
    QCOMPARE(rig.completions.size(), 1);
    QCOMPARE(rig.completions.first().success, false);
    QCOMPARE(rig.completions.first().error.value_or(QString()), expected);
    QCOMPARE(rig.errorNotices(), QStringList{expected});
    QVERIFY(store.downloadedItems().isEmpty());
    QVERIFY(QDir(rig.downloads()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A photo may be 100 MiB, a video what the disk has free less a margin: an answer that
// announces more ends before its body is read, one that brings more while it arrives.
// The margin never leaves a small video without room on a disk with some.
void TestDownloadQueue::oversizedAnswersAreRefused_data()
{
    QTest::addColumn<bool>("video");
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("requests"); // the server sees the check and the transfer, or the check alone
    QTest::newRow("photo announcing 1 GiB on the check") << false << "check" << 1;
    QTest::newRow("photo announcing 100 MiB and a byte on the transfer") << false << "transfer" << 2;
    QTest::newRow("video announcing more than the disk holds") << true << "check" << 1;
    QTest::newRow("video bringing more than the disk has free, unannounced") << true << "arrival" << 2;
    // A small disk keeps half its room free: a small video still fits.
    QTest::newRow("small video on a small disk") << true << "small" << 2;
}

void TestDownloadQueue::oversizedAnswersAreRefused()
{
    QFETCH(bool, video);
    QFETCH(QString, way);
    QFETCH(int, requests);
    LibraryRig rig;
    // A disk of its own, with room for a few MiB more than the margin a video leaves.
    std::optional<FullDisk> disk;
    // A disk of 12 MiB: a video may take 6 of them.
    if (way == u"arrival" || way == u"small") {
        QVERIFY(QDir().mkpath(rig.downloads()));
        if (!disk.emplace(rig.downloads(), QString::number(12 * AnswerLimits::MiB)).mounted())
            QSKIP("This system does not let the test mount a small file system");
    }
    const qint64 announced
        = !video ? (way == u"check" ? 1024 * AnswerLimits::MiB : AnswerLimits::PhotoBytes + 1) : qint64(1) << 50;
    TestHttpServer server;
    server.route("GET", video ? QStringLiteral("/videos/*") : QStringLiteral("/photos/*"), [=](const HttpRequest& r) {
        const bool head = r.method == "HEAD";
        if (way == u"small")
            return HttpResponse::bytes(kClipBody, "video/mp4");
        if (way == u"arrival") {
            HttpResponse response = HttpResponse::bytes(
                CatalogueFixtures::mp4Bytes(QByteArray(8 * AnswerLimits::MiB, '\0')), "video/mp4");
            response.chunked = !head; // no length, on the check either
            response.omitContentLength = head;
            return response;
        }
        HttpResponse response = HttpResponse::bytes(video ? kClipBody : kPhotoBody, "image/jpeg");
        if (head == (way == u"check")) {
            response.withHeader("Content-Length", QByteArray::number(announced));
            response.dropAfterBytes = 0;
        }
        return response;
    });
    LibraryStore& store = rig.open();
    DownloadQueue& queue = *rig.queue;
    const WallpaperItem item = video ? videoItem(5, server.url()) : photoItem(1, server.url());

    queue.downloadWallpaper(item, QStringLiteral("large2x"));
    QVERIFY(rig.pumpUntil([&] { return !rig.completions.isEmpty(); }, 20000));
    rig.settle();

    QCOMPARE(server.requestCount(), requests);
    const QString error = rig.completions.first().error.value_or(QString());
    if (way == u"small") {
        QVERIFY2(rig.completions.first().success, qPrintable(error));
        QCOMPARE(store.downloadedItems().size(), 1);
        return;
    }
    const QString reason = textOf(rig, video ? "download_video_too_large" : "download_photo_too_large");
    const QString prefix = textOf(rig, "download_failed") + QStringLiteral(": ") + reason.left(reason.indexOf(u'{'));
    QVERIFY2(error.startsWith(prefix), qPrintable(error));
    if (!video)
        QCOMPARE(error, prefix + isolatedValue(QStringLiteral("100.0 MB")));
    QCOMPARE(rig.errorNotices(), QStringList{error});
    QCOMPARE(rig.completions.first().success, false);
    QVERIFY(store.downloadedItems().isEmpty());
    QVERIFY(QDir(rig.downloads()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Media cut short on the server, its length announced to match, decoded by the real
// media stack: a photo must decode whole, a video a frame near its stated end.
void TestDownloadQueue::cutMediaIsRefused_data()
{
    QTest::addColumn<QString>("media"); // jpeg, png, or an MP4 with its index first or last
    QTest::addColumn<double>("kept");   // the part of the file served
    QTest::addColumn<bool>("whole");
    QTest::newRow("whole JPEG") << "jpeg" << 1.0 << true;
    QTest::newRow("JPEG cut to a third") << "jpeg" << 1.0 / 3 << false;
    QTest::newRow("PNG cut to a third") << "png" << 1.0 / 3 << false;
    QTest::newRow("whole MP4") << "indexFirst" << 1.0 << true;
    QTest::newRow("MP4 cut in half, index first") << "indexFirst" << 0.5 << false;
    QTest::newRow("MP4 cut to nine tenths, index first") << "indexFirst" << 0.9 << false;
    QTest::newRow("MP4 cut in half, index last") << "indexLast" << 0.5 << false;
}

void TestDownloadQueue::cutMediaIsRefused()
{
    QFETCH(QString, media);
    QFETCH(double, kept);
    QFETCH(bool, whole);
    const bool video = media.startsWith(u"index");
    QByteArray body;
    if (video) {
        QTemporaryDir folder;
        const QString clip = folder.filePath(QStringLiteral("clip.mp4"));
        QStringList arguments{QStringLiteral("-f"),       QStringLiteral("lavfi"),
                              QStringLiteral("-i"),       QStringLiteral("testsrc=size=320x180:rate=25"),
                              QStringLiteral("-t"),       QStringLiteral("3"),
                              QStringLiteral("-c:v"),     QStringLiteral("libx264"),
                              QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
        if (media == u"indexFirst")
            arguments << QStringLiteral("-movflags") << QStringLiteral("+faststart");
        if (!makeClip(clip, arguments))
            QSKIP("ffmpeg could not make a clip");
        body = LibraryRig::readBytes(clip);
    } else {
        QImage picture(640, 480, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256)); // no long runs: every byte counts
        QBuffer buffer(&body);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, media == u"png" ? "PNG" : "JPEG"));
    }
    body.truncate(qsizetype(double(body.size()) * kept));
    TestHttpServer server;
    server.route("GET", QStringLiteral("/*"), HttpResponse::bytes(body, video ? "video/mp4" : "image/jpeg"));
    LibraryRig rig;
    GStreamerMediaProbe probe;
    LibraryStore& store = rig.open(&probe);
    DownloadQueue& queue = *rig.queue;
    const WallpaperItem item = video ? videoItem(5, server.url()) : photoItem(1, server.url());

    queue.downloadWallpaper(item, QStringLiteral("large2x"));
    QVERIFY(rig.pumpUntil([&] { return !rig.completions.isEmpty(); }, 30000));
    rig.settle();

    QCOMPARE(rig.completions.first().success, whole);
    QCOMPARE(store.downloadedItems().size(), whole ? 1 : 0);
    const QString file = rig.downloads() + u'/' + LibraryStore::fileNameFor(item, QStringLiteral("large2x"));
    QCOMPARE(QFile::exists(file), whole);
    if (whole)
        return;
    const QString message
        = textOf(rig, "download_failed") + QStringLiteral(": ") + textOf(rig, "download_incomplete_media");
    QCOMPARE(rig.completions.first().error.value_or(QString()), message);
    QCOMPARE(rig.errorNotices(), QStringList{message});
    QVERIFY(QDir(rig.downloads()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(QDir(rig.thumbnails()).isEmpty());
}

// A 200 answer is kept only when it is what was asked for: a photo must read as a
// picture, a video be a non-empty file in a video container. Anything else is a
// failed download that leaves no file and no record, and "download again" keeps
// the present file.
void TestDownloadQueue::onlyTheMediaAskedForIsKept_data()
{
    QTest::addColumn<bool>("video");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("refusal"); // the text key of the reason, none when kept
    const QByteArray png = CatalogueFixtures::png(QSize(64, 48));
    const QByteArray webm = QByteArray("\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01", 9) + "webm";
    const QString notMedia = QStringLiteral("download_not_media");
    const QString incomplete = QStringLiteral("download_incomplete_media");
    QTest::newRow("photo: a web page") << false << kWebPage << QByteArray("text/html") << notMedia;
    QTest::newRow("photo: a web page labelled as a JPEG") << false << kWebPage << QByteArray("image/jpeg") << notMedia;
    QTest::newRow("photo: empty") << false << QByteArray() << QByteArray("image/jpeg") << notMedia;
    QTest::newRow("photo: a PNG is a picture too") << false << png << QByteArray("image/png") << QString();
    QTest::newRow("photo: a JPEG without its last bytes")
        << false << kPhotoBody.chopped(2) << QByteArray("image/jpeg") << incomplete;
    QTest::newRow("photo: a PNG cut short") << false << png.chopped(20) << QByteArray("image/png") << incomplete;
    QTest::newRow("video: empty") << true << QByteArray() << QByteArray("video/mp4") << notMedia;
    QTest::newRow("video: a web page labelled as an MP4") << true << kWebPage << QByteArray("video/mp4") << notMedia;
    QTest::newRow("video: a picture") << true << kPhotoBody << QByteArray("video/mp4") << notMedia;
    QTest::newRow("video: an MP4") << true << kClipBody << QByteArray("video/mp4") << QString();
    QTest::newRow("video: a WebM") << true << webm << QByteArray("video/webm") << QString();
    QTest::newRow("video: an MP4 the media stack cannot read")
        << true << CatalogueFixtures::mp4Bytes("cut") << QByteArray("video/mp4") << incomplete;
    QTest::newRow("video: an MP4 without a frame near its end")
        << true << CatalogueFixtures::mp4Bytes("no end") << QByteArray("video/mp4") << incomplete;
}

void TestDownloadQueue::onlyTheMediaAskedForIsKept()
{
    QFETCH(bool, video);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, refusal);
    const bool kept = refusal.isEmpty();
    TestHttpServer server;
    server.route("GET", video ? QStringLiteral("/videos/*") : QStringLiteral("/photos/*"),
                 HttpResponse::bytes(body, contentType));
    LibraryRig rig;
    if (video && kept)
        rig.probe.setVideoContent(body, QSize(1280, 720), 8000, QImage(16, 9, QImage::Format_RGB32));
    else if (body.endsWith("no end"))
        rig.probe.setVideoContent(body, QSize(1280, 720), 8000, QImage()); // a duration, but no frame there
    LibraryStore& store = rig.open();
    DownloadQueue& queue = *rig.queue;
    const WallpaperItem item = video ? videoItem(5, server.url()) : photoItem(1, server.url());
    const QString downloadId = DownloadQueue::downloadIdFor(item, QStringLiteral("large2x"));
    const QString file = rig.downloads() + u'/' + LibraryStore::fileNameFor(item, QStringLiteral("large2x"));

    queue.downloadWallpaper(item, QStringLiteral("large2x"));
    QVERIFY(rig.pumpUntil([&] { return !rig.completions.isEmpty(); }));
    rig.settle();

    const DownloadOutcome done = rig.completions.first();
    QCOMPARE(done.success, kept);
    QVERIFY(!queue.isDownloading(downloadId));
    QVERIFY(!rig.notices.notification(QStringLiteral("download_") + downloadId));
    QVERIFY(partialFiles(rig.downloads()).isEmpty());
    if (kept) {
        QCOMPARE(LibraryRig::readBytes(file), body);
        QCOMPARE(store.downloadedItems().size(), 1);
        return;
    }
    const QString message
        = textOf(rig, "download_failed") + QStringLiteral(": ") + textOf(rig, refusal.toLatin1().constData());
    QCOMPARE(done.error.value_or(QString()), message);
    QCOMPARE(rig.errorNotices(), QStringList{message});
    QVERIFY(!QFile::exists(file));
    QVERIFY(store.downloadedItems().isEmpty());
    QVERIFY(!QFile::exists(rig.downloadsFile()));
    QVERIFY(QDir(rig.thumbnails()).isEmpty());

    // Downloaded again over a good file: the good file and its record stay.
    const QByteArray good = video ? kClipBody : kPhotoBody;
    server.route("GET", video ? QStringLiteral("/videos/*") : QStringLiteral("/photos/*"),
                 HttpResponse::bytes(good, contentType));
    queue.downloadWallpaper(item, QStringLiteral("large2x"));
    QVERIFY(rig.pumpUntil([&] { return rig.completions.size() == 2; }));
    rig.settle();
    QVERIFY(rig.completions.last().success);
    const DownloadedItem before = store.downloadedItems().first();
    server.route("GET", video ? QStringLiteral("/videos/*") : QStringLiteral("/photos/*"),
                 HttpResponse::bytes(body, contentType));
    queue.redownloadWallpaper(item, QStringLiteral("large2x"));
    QVERIFY(rig.pumpUntil([&] { return rig.completions.size() == 3; }));
    rig.settle();
    QCOMPARE(rig.completions.last().success, false);
    QCOMPARE(LibraryRig::readBytes(file), good);
    QCOMPARE(store.downloadedItems().size(), 1);
    QCOMPARE(store.downloadedItems().first().toJson(), before.toJson());
}

// A waiting set request shows the completion's error text as its notice, so the
// text of a file that could not be put in place (the journal that would name it
// cannot be written) speaks the interface language.
void TestDownloadQueue::unplaceableFileIsReportedInTheInterfaceLanguage()
{
    TestHttpServer server;
    servePhoto(server);
    LibraryRig rig;
    FullDisk listDisk(rig.dataFolder());
    if (!listDisk.mounted())
        QSKIP("This system does not let the test mount a small file system");
    QVERIFY(QDir().mkpath(rig.downloads()));
    FullDisk mediaDisk(rig.downloads(), QStringLiteral("4m"));
    QVERIFY(mediaDisk.mounted());
    LibraryStore& store = rig.open();
    rig.localization.setLanguage(LocalizationManager::SupportedLanguage::german);
    listDisk.fill();

    rig.queue->downloadWallpaper(photoItem(1, server.url()), QStringLiteral("large2x"));
    QVERIFY(rig.pumpUntil([&] { return !rig.completions.isEmpty(); }));
    rig.settle();

    const DownloadOutcome done = rig.completions.first();
    QCOMPARE(done.success, false);
    QVERIFY2(done.error.value_or(QString()).startsWith(QStringLiteral("Download fehlgeschlagen: ")),
             qPrintable(done.error.value_or(QString())));
    QVERIFY(store.downloadedItems().isEmpty());
    QVERIFY(!rig.queue->isDownloading(QStringLiteral("photo_1_large2x")));
    QCOMPARE(downloadedFiles(rig), QStringList());
}

// A negative Content-Length means nothing: the body ends when the connection
// closes, and no text or progress report quotes the length.
void TestDownloadQueue::meaninglessLengthIsNotTakenForTheSize()
{
    TestHttpServer server;
    HttpResponse answer = HttpResponse::bytes(kPhotoBody, "image/jpeg");
    answer.omitContentLength = true;
    answer.withHeader("Content-Length", "-5");
    server.route("GET", QStringLiteral("/photos/*"), answer);
    LibraryRig rig;
    LibraryStore& store = rig.open();
    DownloadQueue& queue = *rig.queue;
    queue.downloadWallpaper(photoItem(1, server.url()), QStringLiteral("large2x"));
    QVERIFY(rig.pumpUntil([&] { return !rig.completions.isEmpty(); }));
    rig.settle();
    const DownloadOutcome done = rig.completions.first();
    QVERIFY2(!done.error.value_or(QString()).contains(u"-5"), qPrintable(done.error.value_or(QString())));
    QVERIFY2(done.success, qPrintable(done.error.value_or(QString())));
    QCOMPARE(store.downloadedItems().size(), 1);
}

void TestDownloadQueue::badAddressesAndNamesEndWithoutATransfer_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("itemId");
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty address") << ""
                                   << "photo_1"
                                   << "large2x"
                                   << "address_not_allowed";
    QTest::newRow("plain http to another host") << "http://images.example.invalid/a.jpg"
                                                << "photo_1"
                                                << "large2x"
                                                << "address_not_allowed";
    QTest::newRow("file address") << "file:///etc/passwd"
                                  << "photo_1"
                                  << "large2x"
                                  << "address_not_allowed";
    QTest::newRow("id that climbs out") << ""
                                        << "../photo_1"
                                        << "large2x"
                                        << "download_failed";
    QTest::newRow("unknown resolution") << ""
                                        << "photo_1"
                                        << "huge/../../x"
                                        << "download_failed";
}

void TestDownloadQueue::badAddressesAndNamesEndWithoutATransfer()
{
    QFETCH(QString, address);
    QFETCH(QString, itemId);
    QFETCH(QString, resolution);
    QFETCH(QString, error);
    PhotoFixture f;
    WallpaperItem item = f.item;
    item.id = itemId;
    if (error == u"address_not_allowed")
        item.originalUrl = address;

    f.queue.downloadWallpaper(item, resolution);
    f.rig.settle();
    QCOMPARE(f.rig.completions.size(), 1);
    QCOMPARE(f.rig.completions.first().success, false);
    const QString expected = textOf(f.rig, error.toLatin1().constData());
    QCOMPARE(f.rig.completions.first().error, std::optional<QString>(expected));
    QCOMPARE(f.server.requestCount(), 0);
    QVERIFY(!f.queue.isDownloading(item.id + u'_' + resolution));
    QCOMPARE(f.rig.errorNotices(), QStringList{expected});
}

void TestDownloadQueue::runningOrPresentDownloadIsNotStartedAgain()
{
    PhotoFixture f;

    f.queue.downloadWallpaper(f.item, QStringLiteral("large"));
    f.queue.downloadWallpaper(f.item, QStringLiteral("large")); // while the first runs
    QVERIFY(f.rig.pumpUntil([&] { return !f.rig.completions.isEmpty(); }));
    f.rig.settle();
    QCOMPARE(f.server.requestCount(), 2);

    f.queue.downloadWallpaper(f.item, QStringLiteral("large")); // the file is there
    f.rig.settle();
    QCOMPARE(f.server.requestCount(), 2);
    QCOMPARE(f.rig.completions.size(), 1);

    // With the file gone, the same download runs again and keeps one record.
    QFile::remove(f.store.downloadedItems().first().filePath);
    QVERIFY(f.download(QStringLiteral("large")));
    f.rig.settle();
    QCOMPARE(f.store.downloadedItems().size(), 1);
    QVERIFY(QFile::exists(f.store.downloadedItems().first().filePath));
}

// A second process of the program (a second start, the command-line driver) starting
// while a download runs in the first leaves that download's partial file alone: the
// journal says whose it is, and that process still runs. The download then ends well.
// The second process is this test run again in a child, over the same data folder.
void TestDownloadQueue::anotherProcessesStartSparesADownloadInFlight()
{
    constexpr auto kOtherStart = "MURALIS_TEST_OTHER_START";
    if (qEnvironmentVariableIsSet(kOtherStart)) {
        // The child: a start of the library over the first process's folder, its sweep included.
        FakeScheduler scheduler{FakeScheduler::BackgroundWork::onWorkerThread};
        GlobalNotificationManager notices(scheduler);
        FakeMediaProbe probe;
        LibraryStore store(qEnvironmentVariable(kOtherStart), scheduler, notices, probe);
        QVERIFY(test::pumpUntil(scheduler, [&] { return store.isLoaded(); }));
        scheduler.runPending();
        return;
    }
    TestHttpServer server;
    HttpResponse slow = HttpResponse::bytes(kPhotoBody, "image/jpeg");
    slow.pieceSize = int(kPhotoBody.size() / 4 + 1);
    slow.pieceDelayMs = 700;
    server.route("GET", QStringLiteral("/photos/*"), slow);
    LibraryRig rig;
    rig.open();
    const WallpaperItem item = photoItem(1, server.url());
    rig.queue->downloadWallpaper(item, QStringLiteral("large2x"));
    QVERIFY(rig.pumpUntil([&] { return !rig.progressReports.isEmpty(); })); // the first piece came
    rig.settle();
    const QStringList partial = partialFiles(rig.downloads());
    QCOMPARE(partial.size(), 1);

    QProcess other;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kOtherStart), rig.dataFolder());
    other.setProcessEnvironment(environment);
    other.setProcessChannelMode(QProcess::ForwardedChannels);
    other.start(QCoreApplication::applicationFilePath(),
                test::ownTestArguments({QStringLiteral("anotherProcessesStartSparesADownloadInFlight")}));
    QVERIFY(other.waitForFinished(30000));
    QCOMPARE(other.exitCode(), 0);

    QCOMPARE(partialFiles(rig.downloads()), partial);
    QVERIFY(rig.pumpUntil([&] { return !rig.completions.isEmpty(); }, 20000));
    QVERIFY2(rig.completions.first().success, qPrintable(rig.completions.first().error.value_or(QString())));
    rig.settle();
    QCOMPARE(LibraryRig::readBytes(rig.store->downloadedItems().first().filePath), kPhotoBody);
    QVERIFY(partialFiles(rig.downloads()).isEmpty());
}

// A download stalled halfway is cancelled: it ends at once as a failure that says
// so, with no error notice (the user asked for it), no record and no partial file.
void TestDownloadQueue::cancelledDownloadLeavesNothingBehind()
{
    TestHttpServer server;
    HttpResponse stalled = HttpResponse::bytes(QByteArray(40'000, 'p'), "image/jpeg");
    stalled.pieceSize = 10'000;
    stalled.pieceDelayMs = 30'000; // the first piece, then nothing for a long time
    server.route("GET", QStringLiteral("/photos/*"), stalled);
    LibraryRig rig;
    LibraryStore& store = rig.open();
    DownloadQueue& queue = *rig.queue;
    const WallpaperItem item = photoItem(1, server.url());
    queue.downloadWallpaper(item, QStringLiteral("large2x"));
    QVERIFY(rig.pumpUntil([&] { return !rig.progressReports.isEmpty(); })); // the first piece came
    rig.settle();
    // The journal names the partial file while it is written: a stopped program has it removed at the next start.
    const QStringList partial = partialFiles(rig.downloads());
    QCOMPARE(partial.size(), 1);
    QCOMPARE(LibraryRig::journalNames(rig.journalFile()), partial);
    queue.cancelDownload(QStringLiteral("photo_1_large2x"));
    QVERIFY(!queue.isDownloading(QStringLiteral("photo_1_large2x")));
    QCOMPARE(rig.completions.size(), 1);
    QCOMPARE(rig.completions.first().success, false);
    QCOMPARE(rig.completions.first().error.value_or(QString()), L(QStringLiteral("download_cancelled")));
    rig.settle();
    QVERIFY(rig.pumpUntil([&] {
        return QDir(rig.downloads())
            .entryList({DownloadTransfer::partialFilePattern()}, QDir::Files | QDir::Hidden)
            .isEmpty();
    }));
    QVERIFY(!rig.notices.notification(QStringLiteral("download_photo_1_large2x")));
    QVERIFY(rig.errorNotices().isEmpty());
    QVERIFY(store.downloadedItems().isEmpty());
    QCOMPARE(QDir(rig.downloads()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(LibraryRig::readArray(rig.journalFile()).isEmpty());
    QCOMPARE(rig.completions.size(), 1); // the aborted transfer tells nothing more

    // Cancelling what does not run changes nothing.
    queue.cancelDownload(QStringLiteral("photo_1_large2x"));
    QCOMPARE(rig.completions.size(), 1);
}

void TestDownloadQueue::progressCarriesSpeedAndFeedsAWaitingSetRequest()
{
    TestHttpServer server;
    const QByteArray body(40'000, 'p');
    HttpResponse slow = HttpResponse::bytes(body, "image/jpeg");
    slow.pieceSize = 10'000;
    slow.pieceDelayMs = 100;
    server.route("GET", QStringLiteral("/photos/*"), slow);
    LibraryRig rig;
    rig.open();
    DownloadQueue& queue = *rig.queue;
    QStringList asked;
    rig.awaitedBySetting = [&asked](const QString& id, const QString& resolution) {
        asked << id;
        return id == u"photo_1" && resolution == u"large2x";
    };
    rig.notices.showSettingWallpaper(QStringLiteral("setting"));
    rig.scheduler.runPending();

    queue.downloadWallpaper(photoItem(1, server.url()), QStringLiteral("large2x"));
    // One second of virtual time passes between the pieces we see arrive.
    qint64 seenBytes = -1;
    QVERIFY(rig.pumpUntil([&] {
        const qint64 bytes = rig.progressReports.isEmpty()
            ? -1
            : rig.progressReports.last().stats.value_or(DownloadStats()).bytesDownloaded;
        if (bytes > seenBytes) {
            seenBytes = bytes;
            rig.scheduler.advance(std::chrono::seconds(1));
        }
        return !rig.completions.isEmpty();
    }));
    rig.settle();
    QVERIFY(rig.progressReports.size() >= 3);

    double lastProgress = 0.0;
    qint64 lastBytes = 0;
    bool sawSpeed = false;
    for (int i = 0; i < rig.progressReports.size(); ++i) {
        const DownloadProgress report = rig.progressReports.at(i);
        QCOMPARE(report.downloadId, QStringLiteral("photo_1_large2x"));
        const double progress = report.progress;
        const DownloadStats stats = report.stats.value_or(DownloadStats());
        QVERIFY(progress >= lastProgress && progress <= 1.0);
        QCOMPARE(stats.totalBytes, qint64(body.size()));
        QVERIFY(stats.bytesDownloaded >= lastBytes);
        // What arrived over the last seconds, a whole second or more of virtual time
        // apart: never more per second than has arrived at all.
        QVERIFY2(stats.downloadSpeed >= 0.0 && stats.downloadSpeed <= double(stats.bytesDownloaded),
                 qPrintable(QString::number(stats.downloadSpeed)));
        sawSpeed = sawSpeed || stats.downloadSpeed > 0.0;
        lastProgress = progress;
        lastBytes = stats.bytesDownloaded;
    }
    QVERIFY(sawSpeed);
    QCOMPARE(lastProgress, 1.0);
    QVERIFY(asked.contains(QStringLiteral("photo_1")));
    const auto setting = rig.notices.notification(QStringLiteral("setting_wallpaper"));
    QVERIFY(setting);
    QCOMPARE(setting->message, QStringLiteral("Will set as wallpaper after download"));
    QCOMPARE(setting->progress, std::optional<double>(1.0));
}

void TestDownloadQueue::deletionSparesAFileDownloadedAgainMeanwhile()
{
    PhotoFixture f;
    QVERIFY(f.download(QStringLiteral("large")));
    const DownloadedItem first = f.store.downloadedItems().first();

    // Deleted, downloaded again under the same names, and the old record deleted once
    // more (a card that still showed it): the files the new record names stay.
    f.store.deleteDownloadedItem(first);
    f.rig.settle();
    QVERIFY(f.store.downloadedItems().isEmpty());
    QVERIFY(!QFile::exists(first.filePath));
    QVERIFY(f.download(QStringLiteral("large")));
    QCOMPARE(f.store.downloadedItems().first().filePath, first.filePath);
    f.store.deleteDownloadedItem(first);
    f.rig.settle();

    QCOMPARE(f.store.downloadedItems().size(), 1);
    QCOMPARE(LibraryRig::readBytes(first.filePath), kPhotoBody);
    QVERIFY(QFile::exists(*first.thumbnailPath));
    QCOMPARE(LibraryRig::readArray(f.rig.downloadsFile()).size(), 1);
}

// The file fits on the disk but the list naming it cannot be written: the download
// fails once with the reason, and neither the file nor its thumbnail is left behind.
// A set request waiting for the download tells the reason to its own caller.
void TestDownloadQueue::recordThatCannotBeSavedLeavesNoFile_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<bool>("awaited");
    QTest::newRow("full disk") << true << false;
    QTest::newRow("full disk, a set request waits") << true << true;
    QTest::newRow("a folder where the list goes") << false << false;
}

void TestDownloadQueue::recordThatCannotBeSavedLeavesNoFile()
{
    QFETCH(bool, fullDisk);
    QFETCH(bool, awaited);
    TestHttpServer server;
    servePhoto(server);
    LibraryRig rig;
    // The list lies on a disk of its own, the media on another one with room.
    std::optional<FullDisk> listDisk;
    std::optional<FullDisk> mediaDisk;
    if (fullDisk) {
        if (!listDisk.emplace(rig.dataFolder()).mounted())
            QSKIP("This system does not let the test mount a small file system");
        QVERIFY(QDir().mkpath(rig.downloads()));
        QVERIFY(mediaDisk.emplace(rig.downloads(), QStringLiteral("4m")).mounted());
    }
    const WallpaperItem kept = photoItem(9, server.url());
    LibraryStore& store = rig.open();
    DownloadQueue& queue = *rig.queue;
    if (awaited)
        rig.awaitedBySetting
            = [](const QString& id, const QString& resolution) { return id == u"photo_1" && resolution == u"large2x"; };
    queue.downloadWallpaper(kept, QStringLiteral("large"));
    QVERIFY(rig.pumpUntil([&] { return rig.completions.size() == 1; }));
    rig.settle();
    const QList<DownloadedItem> before = store.downloadedItems();
    QCOMPARE(before.size(), 1);
    if (fullDisk)
        listDisk->fill();
    else
        QVERIFY(QFile::remove(rig.downloadsFile()) && QDir().mkpath(rig.downloadsFile()));

    queue.downloadWallpaper(photoItem(1, server.url()), QStringLiteral("large2x"));
    QVERIFY(rig.pumpUntil([&] { return rig.completions.size() == 2; }));
    rig.settle();

    const DownloadOutcome done = rig.completions.last();
    QCOMPARE(done.success, false);
    const QString error = done.error.value_or(QString());
    // On a full disk the journal beside the list cannot name the download either, and
    // nothing is placed at all.
    const QString prefix = fullDisk ? textOf(rig, "download_journal_failed")
                                    : QStringLiteral("The download could not be added to the library: ");
    QVERIFY2(error.startsWith(prefix) && (fullDisk || error.size() > prefix.size()), qPrintable(error));
    // Said once: by the library, or by the waiting request's caller.
    QCOMPARE(rig.errorNotices(), awaited ? QStringList() : QStringList{error});
    QCOMPARE(store.downloadedItems().size(), 1);
    QCOMPARE(store.downloadedItems().first().toJson(), before.first().toJson());
    QVERIFY(!queue.isDownloading(QStringLiteral("photo_1_large2x")));
    QVERIFY(!QFile::exists(rig.downloads() + QStringLiteral("/photo_1_large2x.jpg")));
    QVERIFY(!QFile::exists(rig.thumbnails() + QStringLiteral("/thumb_photo_1.jpg")));
    QVERIFY(QFile::exists(before.first().filePath));
    QVERIFY(partialFiles(rig.downloads()).isEmpty());
}

// "Download again" runs although the file is present; a failed transfer leaves the
// file and the record as they were, a good one replaces the file under the same record.
void TestDownloadQueue::downloadAgainReplacesThePresentFileOnlyWhenWhole()
{
    PhotoFixture f;
    QVERIFY(f.download(QStringLiteral("large2x")));
    f.rig.settle();
    const DownloadedItem first = f.store.downloadedItems().first();

    f.server.route("GET", QStringLiteral("/photos/*"), [](const HttpRequest& request) {
        HttpResponse response = HttpResponse::bytes(QByteArray(100'000, 'x'), "image/jpeg");
        if (request.method == "GET")
            response.dropAfterBytes = 50'000;
        return response;
    });
    f.queue.redownloadWallpaper(f.item, QStringLiteral("large2x"));
    QVERIFY(f.queue.isDownloading(QStringLiteral("photo_1_large2x")));
    QVERIFY(f.rig.pumpUntil([&] { return f.rig.completions.size() == 2; }));
    f.rig.settle();
    QCOMPARE(f.rig.completions.last().success, false);
    QCOMPARE(LibraryRig::readBytes(first.filePath), kPhotoBody);
    QCOMPARE(f.store.downloadedItems().size(), 1);
    QCOMPARE(f.store.downloadedItems().first().toJson(), first.toJson());
    QVERIFY(partialFiles(f.rig.downloads()).isEmpty());

    const QByteArray newer = CatalogueFixtures::jpeg(QSize(320, 240));
    servePhoto(f.server, newer);
    f.queue.redownloadWallpaper(f.item, QStringLiteral("large2x"));
    QVERIFY(f.rig.pumpUntil([&] { return f.rig.completions.size() == 3; }));
    f.rig.settle();
    QCOMPARE(f.rig.completions.last().success, true);
    QCOMPARE(LibraryRig::readBytes(first.filePath), newer);
    QCOMPARE(f.store.downloadedItems().size(), 1);
    const DownloadedItem second = f.store.downloadedItems().first();
    QCOMPARE(second.id, first.id);
    QCOMPARE(second.fileSize, qint64(newer.size()));
}

// The library keeps one file per photo, under one of the six keys; a size of the
// user's own is kept under the smallest key that holds it. Whatever file is kept, a
// download asks for the size wanted and the record tells the size that came; only
// the size already kept starts nothing.
void TestDownloadQueue::chosenSizeArrivesWhateverIsKept_data()
{
    QTest::addColumn<QString>("firstKey");
    QTest::addColumn<QSize>("firstSize"); // a size of the user's own, or none for the key's
    QTest::addColumn<QString>("secondKey");
    QTest::addColumn<QSize>("secondSize");
    QTest::addColumn<QSize>("arrives");
    QTest::newRow("own size under the key already downloaded")
        << "large" << QSize() << "large" << QSize(1234, 777) << QSize(1234, 777);
    QTest::newRow("own size under another key") << "small" << QSize() << "medium" << QSize(800, 600) << QSize(800, 600);
    QTest::newRow("the key's size after an own size under it")
        << "medium" << QSize(800, 600) << "medium" << QSize() << QSize(1280, 720);
    QTest::newRow("another own size under the same key")
        << "medium" << QSize(800, 600) << "medium" << QSize(1000, 700) << QSize(1000, 700);
}

void TestDownloadQueue::chosenSizeArrivesWhateverIsKept()
{
    QFETCH(QString, firstKey);
    QFETCH(QSize, firstSize);
    QFETCH(QString, secondKey);
    QFETCH(QSize, secondSize);
    QFETCH(QSize, arrives);
    TestHttpServer server;
    serveSizedPhotos(server);
    LibraryRig rig;
    LibraryStore& store = rig.open();
    DownloadQueue& queue = *rig.queue;
    const WallpaperItem item = photoItem(1, server.url());
    const auto sized = [](const QSize& size) { return size.isValid() ? std::optional(size) : std::nullopt; };
    const auto download = [&](const QString& key, const QSize& size) {
        const qsizetype before = rig.completions.size();
        // Each is a choice made where the menu named the download it replaces.
        queue.downloadWallpaper(item, key, sized(size), DownloadQueue::ChosenSizeFile::replace);
        const bool ended = rig.pumpUntil([&] { return rig.completions.size() > before; }, 5000);
        rig.settle();
        return ended;
    };

    QVERIFY(download(firstKey, firstSize));
    QVERIFY(queue.holdsDownload(item, firstKey, sized(firstSize)));
    const int requests = server.requestCount();
    QVERIFY(!queue.holdsDownload(item, secondKey, sized(secondSize)));
    QVERIFY(download(secondKey, secondSize));

    QCOMPARE(rig.completions.last().success, true);
    QVERIFY(server.requestCount() > requests);
    QCOMPARE(server.requests().last().queryValue(QStringLiteral("w")), QString::number(arrives.width()));
    QCOMPARE(server.requests().last().queryValue(QStringLiteral("h")), QString::number(arrives.height()));
    QCOMPARE(store.downloadedItems().size(), 1);
    const DownloadedItem kept = store.downloadedItems().first();
    QCOMPARE(kept.resolution, secondKey);
    QCOMPARE(QImageReader(kept.filePath).size(), arrives);
    QCOMPARE(kept.pixelSize, std::optional(arrives));
    QCOMPARE(kept.shownPixelSize(), arrives);
    const QJsonObject onDisk = LibraryRig::readArray(rig.downloadsFile()).at(0).toObject();
    QCOMPARE(onDisk.value(QStringLiteral("pixelWidth")).toInt(), arrives.width());
    QCOMPARE(onDisk.value(QStringLiteral("pixelHeight")).toInt(), arrives.height());

    // The size kept is held: asking for it again starts nothing.
    QVERIFY(queue.holdsDownload(item, secondKey, sized(secondSize)));
    const int afterwards = server.requestCount();
    queue.downloadWallpaper(item, secondKey, sized(secondSize));
    rig.settle();
    QCOMPARE(server.requestCount(), afterwards);
    QVERIFY(!queue.isDownloading(DownloadQueue::downloadIdFor(item, secondKey)));
}

// A file at a size the person chose stays until a choice made where the menu named
// it replaces it: a download at another key or size without one starts nothing and
// says which size is kept; "download again" fetches the chosen size once more.
void TestDownloadQueue::chosenSizeIsReplacedOnlyByAChoice()
{
    TestHttpServer server;
    serveSizedPhotos(server);
    LibraryRig rig;
    LibraryStore& store = rig.open();
    DownloadQueue& queue = *rig.queue;
    const WallpaperItem item = photoItem(1, server.url());
    const auto ended = [&](qsizetype before) {
        const bool done = rig.pumpUntil([&] { return rig.completions.size() > before; }, 5000);
        rig.settle();
        return done;
    };
    qsizetype before = rig.completions.size();
    queue.downloadWallpaper(item, QStringLiteral("large"), QSize(1600, 900), DownloadQueue::ChosenSizeFile::replace);
    QVERIFY(ended(before));
    const QString chosen = store.downloadedItems().first().filePath;
    const int requests = server.requestCount();

    for (const auto& [key, size] : {std::pair<QString, std::optional<QSize>>{QStringLiteral("large2x"), std::nullopt},
                                    {QStringLiteral("large"), std::nullopt},
                                    {QStringLiteral("medium"), QSize(1000, 700)}}) {
        QVERIFY(queue.replacesChosenSize(item, key, size));
        queue.downloadWallpaper(item, key, size);
        rig.settle();
        QVERIFY(!queue.isDownloading(DownloadQueue::downloadIdFor(item, key)));
    }
    QCOMPARE(server.requestCount(), requests);
    QVERIFY(successNotices(rig.notices).contains(QStringLiteral("Already downloaded at 1600×900, the size you chose")));
    QCOMPARE(store.downloadedItems().size(), 1);
    QCOMPARE(store.downloadedItems().first().filePath, chosen);
    QVERIFY(QFileInfo(chosen).isFile());
    QVERIFY(!queue.replacesChosenSize(item, QStringLiteral("large"), QSize(1600, 900)));

    // Download again: the size chosen, not the key's own.
    before = rig.completions.size();
    queue.redownloadWallpaper(item, QStringLiteral("large"));
    QVERIFY(ended(before));
    QCOMPARE(server.requests().last().queryValue(QStringLiteral("w")), QStringLiteral("1600"));
    QCOMPARE(server.requests().last().queryValue(QStringLiteral("h")), QStringLiteral("900"));
    QCOMPARE(QImageReader(store.downloadedItems().first().filePath).size(), QSize(1600, 900));
}

// A transfer that stalls keeps its notice current: every second it tells the time
// spent again, its speed falls to nothing once no byte came for a while, and the
// time left reads as unknown then; it never reads 00:00 while bytes are missing.
void TestDownloadQueue::stalledDownloadKeepsItsNoticeCurrent()
{
    TestHttpServer server;
    HttpResponse stalled = HttpResponse::bytes(QByteArray(40'000, 'p'), "image/jpeg");
    stalled.pieceSize = 10'000;
    stalled.pieceDelayMs = 60'000; // the first piece, then nothing
    server.route("GET", QStringLiteral("/photos/*"), stalled);
    LibraryRig rig;
    rig.open();
    DownloadQueue& queue = *rig.queue;
    queue.downloadWallpaper(photoItem(1, server.url()), QStringLiteral("large2x"));
    QVERIFY(rig.pumpUntil([&] {
        return !rig.progressReports.isEmpty()
            && rig.progressReports.last().stats.value_or(DownloadStats()).bytesDownloaded > 0;
    }));
    const QString noticeKey = QStringLiteral("download_photo_1_large2x");

    QStringList speeds;
    QStringList elapsed;
    QStringList remaining;
    for (int second = 1; second <= 6; ++second) {
        const qsizetype before = rig.progressReports.size();
        rig.scheduler.advance(DownloadQueue::ProgressTickInterval);
        rig.scheduler.runPending();
        QVERIFY2(rig.progressReports.size() > before, qPrintable(QStringLiteral("second %1").arg(second)));
        const DownloadStats stats = rig.progressReports.last().stats.value_or(DownloadStats());
        QCOMPARE(stats.bytesDownloaded, qint64(10'000));
        QCOMPARE(rig.notices.notification(noticeKey)->downloadStats, std::optional(stats));
        speeds << stats.formattedSpeed();
        elapsed << stats.formattedElapsedTime(rig.scheduler.now());
        remaining << stats.formattedRemainingTime();
    }
    QCOMPARE(elapsed,
             QStringList({QStringLiteral("00:01"), QStringLiteral("00:02"), QStringLiteral("00:03"),
                          QStringLiteral("00:04"), QStringLiteral("00:05"), QStringLiteral("00:06")}));
    // 10 000 bytes over one second, over two; then nothing came for the last three seconds.
    QCOMPARE(speeds,
             QStringList({QStringLiteral("9.8 kB/s"), QStringLiteral("4.9 kB/s"), QStringLiteral("0 B/s"),
                          QStringLiteral("0 B/s"), QStringLiteral("0 B/s"), QStringLiteral("0 B/s")}));
    QCOMPARE(remaining,
             QStringList({QStringLiteral("00:03"), QStringLiteral("00:06"), QStringLiteral("--:--"),
                          QStringLiteral("--:--"), QStringLiteral("--:--"), QStringLiteral("--:--")}));

    queue.cancelDownload(QStringLiteral("photo_1_large2x"));
    rig.settle();
}

// A file in the downloads folder named as a download would be that no record or
// journal names (its record skipped as damaged, its list kept aside, a backup put
// back) is the person's: the download takes another name beside it, and when the
// list cannot name the download, or the journal cannot, only what the download
// placed goes. The person's file stays byte for byte.
void TestDownloadQueue::unrecordedFileOfTheDownloadsNameStays_data()
{
    QTest::addColumn<QString>("taken"); // the names the person's files have: "photo", "thumbnail", "both"
    QTest::addColumn<QString>("list");  // "saved", "a folder" (cannot be written), "full disk" (nor the journal)
    QTest::newRow("the photo's name") << "photo"
                                      << "saved";
    QTest::newRow("the thumbnail's name") << "thumbnail"
                                          << "saved";
    QTest::newRow("both names, the list cannot be written") << "both"
                                                            << "a folder";
    QTest::newRow("both names, the disk of the list and the journal full") << "both"
                                                                           << "full disk";
}

void TestDownloadQueue::unrecordedFileOfTheDownloadsNameStays()
{
    QFETCH(QString, taken);
    QFETCH(QString, list);
    TestHttpServer server;
    servePhoto(server);
    LibraryRig rig;
    std::optional<FullDisk> listDisk;
    std::optional<FullDisk> mediaDisk;
    if (list == u"full disk") {
        if (!listDisk.emplace(rig.dataFolder()).mounted())
            QSKIP("This system does not let the test mount a small file system");
        QVERIFY(QDir().mkpath(rig.downloads()));
        QVERIFY(mediaDisk.emplace(rig.downloads(), QStringLiteral("4m")).mounted());
    }
    const QByteArray theirs = "the person's own picture, not a JPEG at all";
    const QString photo = rig.downloads() + QStringLiteral("/photo_1_large2x.jpg");
    const QString thumbnail = rig.thumbnails() + QStringLiteral("/thumb_photo_1.jpg");
    QStringList theirFiles;
    if (taken != u"thumbnail")
        theirFiles << photo;
    if (taken != u"photo")
        theirFiles << thumbnail;
    for (const QString& path : std::as_const(theirFiles))
        LibraryRig::writeBytes(path, theirs);
    LibraryStore& store = rig.open();
    if (list == u"full disk")
        listDisk->fill();
    else if (list == u"a folder")
        QVERIFY(QDir().mkpath(rig.downloadsFile()));

    rig.queue->downloadWallpaper(photoItem(1, server.url()), QStringLiteral("large2x"));
    QVERIFY(rig.pumpUntil([&] { return !rig.completions.isEmpty(); }));
    rig.settle();

    for (const QString& path : std::as_const(theirFiles))
        QCOMPARE(LibraryRig::readBytes(path), theirs);
    const DownloadOutcome done = rig.completions.last();
    if (list != u"saved") {
        QCOMPARE(done.success, false);
        const QString expected = list == u"full disk" ? textOf(rig, "download_journal_failed")
                                                      : textOf(rig, "download_record_not_saved").section(u'{', 0, 0);
        QVERIFY2(done.error.value_or(QString()).startsWith(expected), qPrintable(done.error.value_or(QString())));
        QCOMPARE(rig.errorNotices(), QStringList{*done.error});
        QVERIFY(store.downloadedItems().isEmpty());
        // Only the person's files are left: what the download placed went again.
        QStringList left;
        for (const QString& path : std::as_const(theirFiles))
            left << QDir(rig.downloads()).relativeFilePath(path);
        left.sort();
        QCOMPARE(downloadedFiles(rig), left);
        return;
    }
    QVERIFY(done.success);
    QCOMPARE(store.downloadedItems().size(), 1);
    const DownloadedItem record = store.downloadedItems().first();
    const QString placedPhoto
        = taken == u"photo" ? rig.downloads() + QStringLiteral("/photo_1_large2x (2).jpg") : photo;
    const QString placedThumbnail
        = taken == u"thumbnail" ? rig.thumbnails() + QStringLiteral("/thumb_photo_1 (2).jpg") : thumbnail;
    QCOMPARE(record.filePath, placedPhoto);
    QCOMPARE(record.fileName, QFileInfo(placedPhoto).fileName());
    QCOMPARE(done.filePath, placedPhoto);
    QCOMPARE(LibraryRig::readBytes(placedPhoto), kPhotoBody);
    QCOMPARE(record.thumbnailPath, std::optional<QString>(placedThumbnail));
    QVERIFY(QImage(placedThumbnail).size() == LibraryStore::ThumbnailSize);

    // Deleting the download removes what the program placed, and nothing of the person's.
    store.deleteDownloadedItem(record);
    rig.settle();
    QVERIFY(store.downloadedItems().isEmpty());
    QVERIFY(!QFileInfo::exists(placedPhoto));
    QVERIFY(!QFileInfo::exists(placedThumbnail));
    for (const QString& path : std::as_const(theirFiles))
        QCOMPARE(LibraryRig::readBytes(path), theirs);
}

// A picture of more pixels than are ever decoded says so, not that it is no picture.
void TestDownloadQueue::pictureOfTooManyPixelsSaysSo()
{
    PhotoFixture f;
    QByteArray header("P5\n20000 20000\n255\n"); // a grey picture of 400 million pixels, by its header
    servePhoto(f.server, header + QByteArray(4096, '\0'));
    QVERIFY(f.download(QStringLiteral("large2x")));
    f.rig.settle();
    const DownloadOutcome done = f.rig.completions.last();
    QCOMPARE(done.success, false);
    const QString expected = textOf(f.rig, "download_failed") + QStringLiteral(": ")
        + textOf(f.rig, "download_too_many_pixels").replace(QStringLiteral("{size}"), QStringLiteral("20000×20000"));
    QCOMPARE(done.error, std::optional<QString>(expected));
    QCOMPARE(f.rig.errorNotices(), QStringList{expected});
    QVERIFY(f.store.downloadedItems().isEmpty());
    QCOMPARE(downloadedFiles(f.rig), QStringList());
}

MURALIS_TEST_MAIN(TestDownloadQueue)

} // namespace tst_downloadqueue

#include "tst_downloadqueue.moc"
