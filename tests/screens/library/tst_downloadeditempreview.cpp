/*
 * Tests the sheet that previews one downloaded item: the file check's error text and buttons, file
 * names with URL-special characters, deleting and downloading again, and how pictures and videos
 * are fitted. SheetRig wraps a DownloadsRig built from a stocking callback, opens the sheet over
 * the rig's window, and waits either for loading to end or for the sheet object to be destroyed.
 * Each test writes one record's file in some state, opens the sheet, and pumps the rig's events
 * until the file check reports. It then reads the sheet's state, or the library, files, downloads
 * and notices left after an action. Motion is switched off once, before any test runs.
 */
#include "DownloadsRig.h"

#include "kit/Motion.h"
#include "kit/VideoPlayerView.h"
#include "screens/library/DownloadedItemPreviewView.h"
#include "screens/library/DownloadedItemView.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QLabel>

namespace tst_downloadeditempreview {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

// The sheet of the library's first record, presented over the rig's window.
struct SheetRig {
    // The callback receives the rig's folders and returns the records to stock; every callback in
    // this file returns exactly one.
    explicit SheetRig(const DownloadsRig::Stock& stock) : d(stock) {}

    DownloadsRig d;
    // A QPointer turns null once the sheet is deleted, which is what closed() waits for; a raw
    // pointer would dangle after the sheet closes itself.
    QPointer<DownloadedItemPreviewView> sheet;

    DownloadedItem record() const { return d.stocked.first(); }

    // The empty host widget is shown first so the sheet has a window to be presented over. The
    // sheet is built from the page services and the first stocked record.
    DownloadedItemPreviewView& open()
    {
        d.rig.show(new QWidget);
        sheet = new DownloadedItemPreviewView(LibraryServices::from(d.pageServices()), record());
        d.rig.context.presentSheet(sheet);
        // QVERIFY returns from the enclosing function on failure and needs a void function, so it
        // runs inside a lambda; a failure is still recorded while open() goes on to return its
        // reference.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(sheet)); }();
        return *sheet;
    }
    bool loaded()
    {
        // The `sheet &&` guard makes this false, not a crash, if the sheet closed while loading;
        // it is also false on the pump's timeout.
        return d.rig.pumpUntil([this] { return sheet && !sheet->isLoading(); });
    }
    bool closed()
    {
        // True only when the sheet object is gone, not merely hidden, within qWaitFor's default
        // timeout.
        return QTest::qWaitFor([this] { return sheet.isNull(); });
    }
};

} // namespace

// The sheet of one download: what the file check finds and shows, the ways out of
// a broken file, paths with characters that mean something in URLs, and the media.
class TestDownloadedItemPreview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void showsWhatTheFileCheckFinds_data();
    void showsWhatTheFileCheckFinds();
    void pathsWithUrlCharactersWork_data();
    void pathsWithUrlCharactersWork();
    void deletingAMissingFileRemovesRecordAndThumbnail();
    void downloadAgainAsksTheSameResolutionAndCloses();
    void pictureIsFittedWhole();
    void videoFillsTheSheetAndStopsOnClose();
    void screenshots();
};

// `setup` names the file state cardFor-style code below writes, `message` the expected error text,
// and `actions` whether delete and download-again are offered. Distinct causes can share a text: a
// folder and a dangling link both read "File Not Readable".
void TestDownloadedItemPreview::showsWhatTheFileCheckFinds_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message"); // empty: no error
    QTest::addColumn<bool>("actions");
    QTest::newRow("picture") << "picture"
                             << "" << false;
    QTest::newRow("no file") << "missing"
                             << "File not found" << true;
    QTest::newRow("a folder in its place") << "folder"
                                           << "File Not Readable" << true;
    QTest::newRow("a link to nothing") << "dangling link"
                                       << "File Not Readable" << true;
    QTest::newRow("zero bytes") << "empty"
                                << "File Corrupted or Empty" << true;
    QTest::newRow("not a picture") << "garbage"
                                   << "Unsupported File Format" << true;
    QTest::newRow("video without a video stream") << "broken video"
                                                  << "Video playback error" << true;
    QTest::newRow("video the media stack cannot tell") << "undetermined video"
                                                       << "" << false;
}

void TestDownloadedItemPreview::showsWhatTheFileCheckFinds()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    QFETCH(bool, actions);
    // True for "broken video" and "undetermined video", which makes the record a video record.
    const bool video = setup.contains(QStringLiteral("video"));
    SheetRig r([&](const DownloadFolders& f) {
        // "missing" matches no branch below, so nothing is written and the record's path does not
        // exist. Both video rows fall through to the last branch and get the same placeholder
        // bytes.
        DownloadedItem record = f.record(1, video);
        if (setup == QStringLiteral("picture"))
            f.picture(record, QColor(0x3a, 0x6e, 0xa5));
        else if (setup == QStringLiteral("folder"))
            QDir().mkpath(record.filePath);
        else if (setup == QStringLiteral("dangling link"))
            QFile::link(f.downloads + QStringLiteral("/nowhere.jpg"), record.filePath);
        else if (setup == QStringLiteral("empty"))
            MediaFixtures::file(record.filePath, {});
        else if (setup == QStringLiteral("garbage"))
            MediaFixtures::file(record.filePath, "this is no picture");
        else if (video)
            MediaFixtures::file(record.filePath, "video data");
        return QList<DownloadedItem>{record};
    });
    const QString path = r.record().filePath;
    // A default MediaInfo is the probe's answer for this path only; that row expects no error and
    // a player. "broken video" leaves the probe unconfigured and expects "Video playback error".
    if (setup == QStringLiteral("undetermined video"))
        r.d.rig.mediaProbe.setInfo(path, MediaInfo{});

    DownloadedItemPreviewView& sheet = r.open();
    // Checked before any pumping, so the file check must not finish inside the constructor or
    // presentSheet.
    QVERIFY(sheet.isLoading());
    QVERIFY(r.d.rig.pumpUntil([&] { return sheet.fileStatus().has_value(); }));
    // The error view and the footer are complementary: exactly one of them is visible. The two
    // action buttons follow `actions`.
    QCOMPARE(sheet.hasError(), !message.isEmpty());
    QCOMPARE(sheet.errorMessage(), message);
    QCOMPARE(sheet.showsErrorActions(), actions);
    QCOMPARE(sheet.errorView()->isVisible(), !message.isEmpty());
    QCOMPARE(sheet.deleteButton()->isVisible(), actions);
    QCOMPARE(sheet.redownloadButton()->isVisible(), actions);
    QCOMPARE(sheet.footer()->isVisible(), message.isEmpty());
    if (setup == QStringLiteral("picture"))
        QVERIFY(!sheet.previewImage().isNull());
    if (setup == QStringLiteral("undetermined video"))
        QVERIFY(sheet.player());
}

// Each name holds a character with a meaning in URLs: '#' starts a fragment, '?' a query, and '%'
// an escape. If such a name were decoded as a URL, "100%25" would become "100%" and "%20" a space.
void TestDownloadedItemPreview::pathsWithUrlCharactersWork_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("video");
    QTest::newRow("spaces") << "a lake at dawn.jpg" << false;
    QTest::newRow("number sign") << "lake #2.jpg" << false;
    QTest::newRow("question mark") << "lake?.jpg" << false;
    QTest::newRow("percent sign") << "lake 100%25.jpg" << false;
    QTest::newRow("video with all of them") << "waves #1 ?%20.mp4" << true;
}

// Found, shown, set and deleted like any other path.
void TestDownloadedItemPreview::pathsWithUrlCharactersWork()
{
    QFETCH(QString, name);
    QFETCH(bool, video);
    SheetRig r([&](const DownloadFolders& f) {
        // The third argument gives the record's file this name, so the path itself carries the
        // special characters.
        DownloadedItem record = f.record(1, video, name);
        if (video)
            MediaFixtures::file(record.filePath, "video data");
        else
            f.picture(record, QColor(0x5b, 0x8c, 0x5a), true);
        return QList<DownloadedItem>{record};
    });
    const QString path = r.record().filePath;
    if (video)
        r.d.rig.mediaProbe.setVideo(path, QSize(1920, 1080), 4000);

    DownloadedItemPreviewView& sheet = r.open();
    QVERIFY(r.d.rig.pumpUntil([&] { return sheet.fileStatus().has_value(); }));
    QVERIFY2(!sheet.hasError(), qPrintable(sheet.errorMessage()));
    if (video)
        QCOMPARE(sheet.player()->source().toLocalFile(), path);
    else
        QVERIFY(!sheet.previewImage().isNull());

    // A separate card sets the same record as wallpaper. Success means a player appears in the
    // video backend for a video, or desktop image 1 equals the path for a picture.
    DownloadedItemView card(LibraryServices::from(r.d.pageServices()), r.record(), {}, {});
    card.setAsWallpaper();
    QVERIFY(r.d.rig.pumpUntil(
        [&] { return video ? !r.d.rig.videoBackend.players.isEmpty() : r.d.rig.desktop.image(1) == path; }));

    // Deleting closes the sheet, then removes the file, the library record and, for pictures, the
    // thumbnail; the file and thumbnail are polled because their removal can come later.
    sheet.deleteFile();
    QVERIFY(r.closed());
    QVERIFY(r.d.rig.pumpUntil([&] { return !QFile::exists(path); }));
    QVERIFY(r.d.library().downloadedItems().isEmpty());
    if (!video)
        QVERIFY(!QFile::exists(*r.record().thumbnailPath));
}

// The file went away after the download: delete still removes the record and the
// thumbnail, and the sheet closes.
void TestDownloadedItemPreview::deletingAMissingFileRemovesRecordAndThumbnail()
{
    SheetRig r([](const DownloadFolders& f) {
        // The picture and its thumbnail are written, then the picture alone is removed, so only
        // the thumbnail remains on disk.
        DownloadedItem record = f.record(1, false);
        f.picture(record, QColor(0x8a, 0x5a, 0x9c), true);
        QFile::remove(record.filePath);
        return QList<DownloadedItem>{record};
    });
    DownloadedItemPreviewView& sheet = r.open();
    QVERIFY(r.loaded());
    QCOMPARE(sheet.errorMessage(), QStringLiteral("File not found"));
    QTest::mouseClick(sheet.deleteButton(), Qt::LeftButton);
    QVERIFY(r.closed());
    // settle() lets pending work finish before the library is read.
    r.d.settle();
    QVERIFY(r.d.library().downloadedItems().isEmpty());
    QVERIFY(r.d.rig.pumpUntil([&] { return !QFile::exists(*r.record().thumbnailPath); }));
}

void TestDownloadedItemPreview::downloadAgainAsksTheSameResolutionAndCloses()
{
    SheetRig r([](const DownloadFolders& f) {
        DownloadedItem record = f.record(1, false);
        // Zero bytes make the check report "File Corrupted or Empty".
        MediaFixtures::file(record.filePath, {});
        return QList<DownloadedItem>{record};
    });
    // The catalogue serves a 640 x 360 JPEG at the original's path. The test later compares the
    // saved file byte for byte with it, so the new file must be the served bytes, unchanged.
    const QByteArray photo = CatalogueFixtures::jpeg(QSize(640, 360));
    r.d.catalogue.route("GET", QStringLiteral("/photos/1/original.jpg"), HttpResponse::bytes(photo, "image/jpeg"));
    DownloadedItemPreviewView& sheet = r.open();
    QVERIFY(r.loaded());
    QCOMPARE(sheet.errorMessage(), QStringLiteral("File Corrupted or Empty"));
    QTest::mouseClick(sheet.redownloadButton(), Qt::LeftButton);
    QVERIFY(r.closed());
    // The notice's key is "download_" followed by the download id polled next, and it must exist
    // as soon as the sheet has closed.
    QVERIFY(r.d.app().notices().notification(QStringLiteral("download_photo_1_large2x")));
    QVERIFY(r.d.rig.pumpUntil([&] { return !r.d.downloads().isDownloading(QStringLiteral("photo_1_large2x")); }));
    r.d.settle();
    QCOMPARE(r.d.catalogue.requests().last().path, QStringLiteral("/photos/1/original.jpg"));
    // "large2x" of a 1920×1080 photo: as large as the photo, no larger.
    QCOMPARE(r.d.catalogue.requests().last().queryValue(QStringLiteral("w")), QStringLiteral("1920"));
    QCOMPARE(r.d.catalogue.requests().last().queryValue(QStringLiteral("h")), QStringLiteral("1080"));
    // The notice is gone once the download has ended.
    QVERIFY(!r.d.app().notices().notification(QStringLiteral("download_photo_1_large2x")));
    QFile file(r.record().filePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), photo);
    QCOMPARE(r.d.library().downloadedItems().first().resolution, QStringLiteral("large2x"));
}

void TestDownloadedItemPreview::pictureIsFittedWhole()
{
    SheetRig r([](const DownloadFolders& f) {
        DownloadedItem record = f.record(1, false);
        // A 3000 x 3000 square is larger than the media area on both axes, so it has to be scaled
        // down to fit.
        MediaFixtures::picture(record.filePath, QSize(3000, 3000));
        return QList<DownloadedItem>{record};
    });
    DownloadedItemPreviewView& sheet = r.open();
    QVERIFY(r.loaded());
    const QSize area = sheet.mediaArea()->size();
    // deviceIndependentSize divides out the image's device pixel ratio, so it compares in the same
    // units as the widget size.
    const QSizeF shown = sheet.previewImage().deviceIndependentSize();
    QVERIFY(shown.height() <= area.height() && shown.width() <= area.width());
    QCOMPARE(shown.width(), shown.height()); // the whole square, nothing cut
}

void TestDownloadedItemPreview::videoFillsTheSheetAndStopsOnClose()
{
    // The clip must really decode, so the test is skipped where ffmpeg cannot make it.
    if (!MediaFixtures::hasFfmpeg())
        QSKIP("ffmpeg is needed for the clip");
    SheetRig r([](const DownloadFolders& f) {
        DownloadedItem record = f.record(1, true);
        MediaFixtures::testClip(record.filePath, QSize(320, 240), 1.0);
        return QList<DownloadedItem>{record};
    });
    // The probe is told the clip's true size and its 1000 ms length.
    r.d.rig.mediaProbe.setVideo(r.record().filePath, QSize(320, 240), 1000);
    DownloadedItemPreviewView& sheet = r.open();
    // Up to 20000 ms for the first decoded frame, since this is real playback.
    QVERIFY(r.d.rig.pumpUntil([&] { return sheet.videoView() && sheet.videoView()->hasFrame(); }, 20000));
    QVERIFY(!sheet.isLoading());
    QCOMPARE(sheet.videoView()->geometry(), sheet.mediaArea()->rect()); // filling, cropped to the area
    QCOMPARE(sheet.player()->mediaPlayer().loops(), int(QMediaPlayer::Infinite));
    QVERIFY(sheet.player()->isPlaying());
    // The weak_ptr holds no ownership. It expires after close() only if the sheet held the last
    // owning reference, so the player was released, not just paused.
    std::weak_ptr<VideoPlayer> player = sheet.player();
    sheet.close();
    QVERIFY(player.expired());
}

void TestDownloadedItemPreview::screenshots()
{
    // No file is written for the record, so the sheet shows the "File not found" state.
    SheetRig r([](const DownloadFolders& f) { return QList<DownloadedItem>{f.record(1, false)}; });
    DownloadedItemPreviewView& sheet = r.open();
    QVERIFY(r.loaded());
    QCoreApplication::processEvents(); // the layout without the footer
    QVERIFY(sheet.grab().save(outputFolder() + QStringLiteral("/download_preview_missing.png")));
}

MURALIS_TEST_MAIN(TestDownloadedItemPreview)

} // namespace tst_downloadeditempreview

#include "tst_downloadeditempreview.moc"
