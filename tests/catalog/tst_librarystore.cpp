#include "LibraryTestKit.h"
#include "support/FullDisk.h"

#include "catalog/DownloadJournal.h"
#include "catalog/LibraryFile.h"
#include "support/TestMain.h"

#include <sys/stat.h>

namespace tst_librarystore {

using namespace muralis;
using namespace muralis::test;

class TestLibraryStore : public QObject {
    Q_OBJECT
private slots:
    void recordsRoundTripInTheFileForm();
    void listsAreWrittenBackByteForByte();
    void recordsWithMissingOrWrongFieldsDoNotDecode_data();
    void recordsWithMissingOrWrongFieldsDoNotDecode();
    void loadsBothFilesInOrderAndTogglesFavourites();
    void damagedRecordIsSkippedAndTheFileKeptAside();
    void unreadableFileIsKeptAsideBeforeItIsReplaced();
    void damagedDownloadsListFindsItsFilesAgain_data();
    void damagedDownloadsListFindsItsFilesAgain();
    void damagedFileIsKeptAsideOnlyOnce();
    void whatIsNotARegularFileIsKeptAsideUnread_data();
    void whatIsNotARegularFileIsKeptAsideUnread();
    void failedSaveShowsWhatIsOnDiskAndSaysWhy_data();
    void failedSaveShowsWhatIsOnDiskAndSaysWhy();
    void changesMadeBeforeTheLoadKeepTheSavedLibrary();
    void lookUpsByItemAndResolution();
    void deletionRemovesOnlyFilesInsideTheLibraryFolders();
    void deletingAnItemNoLongerListedStillRemovesItsFiles();
    void partialDownloadsOlderThanADayGoAtStart();
    void leftoverDownloadsGoAtStart_data();
    void leftoverDownloadsGoAtStart();
    void anotherSpellingOfTheDataFolderKeepsEveryDownload_data();
    void anotherSpellingOfTheDataFolderKeepsEveryDownload();
    void journalNotesFilesInsideTheDownloadsFolderOnly();
    void journalThatCannotBeReadIsKeptAside_data();
    void journalThatCannotBeReadIsKeptAside();
    void unsavedRecordTakesBackOnlyWhatTheJournalNames_data();
    void unsavedRecordTakesBackOnlyWhatTheJournalNames();
    void staleJournalEntrySparesTheFileThePersonPutThere();
    void worksOnRealWorkerThreads();
};

namespace {
DownloadedItem downloadedRecord(const LibraryRig& rig, const WallpaperItem& item, const QString& resolution)
{
    DownloadedItem record;
    record.id = newRecordId();
    record.fileName = LibraryStore::fileNameFor(item, resolution);
    record.filePath = rig.downloads() + u'/' + record.fileName;
    if (!item.isVideo)
        record.thumbnailPath = rig.thumbnails() + QStringLiteral("/thumb_") + item.id + QStringLiteral(".jpg");
    record.wallpaper = item;
    record.downloadDate = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    record.resolution = resolution;
    record.fileSize = 42;
    return record;
}

QByteArray arrayOf(const QList<QJsonObject>& objects)
{
    QJsonArray array;
    for (const QJsonObject& o : objects)
        array.append(o);
    return QJsonDocument(array).toJson();
}

// Both lists as this program writes them: a photo fetched at a size of the user's
// own, a video, and a photo record of an earlier version (no measured size, no
// thumbnail); two favourites. Their files are absent, so nothing is measured again.
const QByteArray kDownloadsList = R"([
    {
        "alt": "A lake",
        "avgColor": "#2A7A8C",
        "customSize": true,
        "downloadDate": 794052000.5,
        "fileName": "photo_3_large2x.jpg",
        "filePath": "/home/ana/.local/share/Muralis/WallpaperDownloads/photo_3_large2x.jpg",
        "fileSize": 523411,
        "height": 1080,
        "id": "0F8E2C1A-5B3D-4E6F-9A7B-1C2D3E4F5A6B",
        "isVideo": false,
        "originalId": "photo_3",
        "originalUrl": "https://images.example.invalid/photos/3/original.jpg",
        "photographer": "Ana Souza",
        "photographerUrl": "https://example.invalid/ana",
        "pixelHeight": 1200,
        "pixelWidth": 2000,
        "previewUrl": "https://images.example.invalid/photos/3/large2x.jpg",
        "resolution": "large2x",
        "thumbnailPath": "/home/ana/.local/share/Muralis/WallpaperDownloads/Thumbnails/thumb_photo_3.jpg",
        "thumbnailUrl": "https://images.example.invalid/photos/3/medium.jpg",
        "width": 1920
    },
    {
        "alt": "Video by Kenji Tanaka",
        "avgColor": "#2C2C2E",
        "downloadDate": 794138400,
        "duration": 12,
        "fileName": "video_7_original.mp4",
        "filePath": "/home/ana/.local/share/Muralis/WallpaperDownloads/video_7_original.mp4",
        "fileSize": 8388608,
        "height": 2160,
        "id": "7A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9",
        "isVideo": true,
        "originalId": "video_7",
        "originalUrl": "https://images.example.invalid/videos/7/uhd.mp4",
        "photographer": "Kenji Tanaka",
        "photographerUrl": "",
        "pixelHeight": 2160,
        "pixelWidth": 3840,
        "previewUrl": "https://images.example.invalid/videos/7/still.jpg",
        "resolution": "original",
        "thumbnailUrl": "https://images.example.invalid/videos/7/still.jpg",
        "videoFiles": [
            {
                "file_type": "video/mp4",
                "height": 2160,
                "id": 13,
                "link": "https://images.example.invalid/videos/7/uhd.mp4",
                "quality": "uhd",
                "width": 3840
            },
            {
                "file_type": "video/mp4",
                "id": 14,
                "link": "https://images.example.invalid/videos/7/other.mp4"
            }
        ],
        "width": 3840
    },
    {
        "alt": "Wallpaper",
        "avgColor": "#000000",
        "downloadDate": 700000000.125,
        "fileName": "photo_5_large.jpg",
        "filePath": "/home/ana/.local/share/Muralis/WallpaperDownloads/photo_5_large.jpg",
        "fileSize": 0,
        "height": 800,
        "id": "C0FFEE00-1111-4222-8333-444455556666",
        "isVideo": false,
        "originalId": "photo_5",
        "originalUrl": "https://images.example.invalid/photos/5/original.jpg",
        "photographer": "Lea",
        "photographerUrl": "https://example.invalid/lea",
        "previewUrl": "https://images.example.invalid/photos/5/large2x.jpg",
        "resolution": "large",
        "thumbnailUrl": "https://images.example.invalid/photos/5/medium.jpg",
        "width": 1200
    }
]
)";

const QByteArray kFavoritesList = R"([
    {
        "alt": "A lake",
        "avgColor": "#2A7A8C",
        "favoriteDate": 794052000.25,
        "height": 1080,
        "id": "11111111-2222-4333-8444-555555555555",
        "isVideo": false,
        "originalId": "photo_9",
        "originalUrl": "https://images.example.invalid/photos/9/original.jpg",
        "photographer": "Ana Souza",
        "photographerUrl": "https://example.invalid/ana",
        "previewUrl": "https://images.example.invalid/photos/9/large2x.jpg",
        "thumbnailUrl": "https://images.example.invalid/photos/9/medium.jpg",
        "width": 1920
    },
    {
        "alt": "Video by Kenji Tanaka",
        "avgColor": "#2C2C2E",
        "duration": 30,
        "favoriteDate": 794138401,
        "height": 1080,
        "id": "66666666-7777-4888-9999-AAAAAAAAAAAA",
        "isVideo": true,
        "originalId": "video_8",
        "originalUrl": "",
        "photographer": "Kenji Tanaka",
        "photographerUrl": "https://example.invalid/kenji",
        "previewUrl": "https://images.example.invalid/videos/8/still.jpg",
        "thumbnailUrl": "https://images.example.invalid/videos/8/still.jpg",
        "videoFiles": [
        ],
        "width": 1920
    }
]
)";

QStringList asideFiles(const QString& folder, const QString& name)
{
    return QDir(folder).entryList({name + QStringLiteral(".corrupt-*")}, QDir::Files | QDir::Hidden);
}
} // namespace

void TestLibraryStore::recordsRoundTripInTheFileForm()
{
    LibraryRig rig;
    const QUrl base(QStringLiteral("https://images.example.invalid"));

    // A video record: no thumbnail key, the renditions under their catalogue keys.
    DownloadedItem video = downloadedRecord(rig, videoItem(7, base), QStringLiteral("original"));
    QJsonObject json = video.toJson();
    QVERIFY(!json.contains(QStringLiteral("thumbnailPath")));
    QCOMPARE(json.value(QStringLiteral("originalId")).toString(), QStringLiteral("video_7"));
    QCOMPARE(json.value(QStringLiteral("videoFiles"))
                 .toArray()
                 .at(0)
                 .toObject()
                 .value(QStringLiteral("file_type"))
                 .toString(),
             QStringLiteral("video/mp4"));
    QCOMPARE(json.value(QStringLiteral("downloadDate")).toDouble(),
             double(video.downloadDate.toSecsSinceEpoch() - 978307200));
    auto back = DownloadedItem::fromJson(json);
    QVERIFY(back);
    QCOMPARE(back->toJson(), json);
    QCOMPARE(back->wallpaper, videoItem(7, base));

    // A photo record without duration or renditions leaves their keys out.
    DownloadedItem photo = downloadedRecord(rig, photoItem(3, base), QStringLiteral("large2x"));
    json = photo.toJson();
    QVERIFY(!json.contains(QStringLiteral("duration")));
    QVERIFY(!json.contains(QStringLiteral("videoFiles")));
    json.insert(QStringLiteral("thumbnailPath"), QJsonValue::Null);
    json.insert(QStringLiteral("downloadDate"), 0);
    back = DownloadedItem::fromJson(json);
    QVERIFY(back);
    QVERIFY(!back->thumbnailPath);
    QCOMPARE(back->downloadDate, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));

    const FavoriteItem favorite
        = FavoriteItem::make(photoItem(3, base), QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6, 500), Qt::UTC));
    QCOMPARE(favorite.id, favorite.id.toUpper());
    const auto favoriteBack = FavoriteItem::fromJson(favorite.toJson());
    QVERIFY(favoriteBack);
    QCOMPARE(favoriteBack->id, favorite.id);
    QCOMPARE(favoriteBack->favoriteDate, favorite.favoriteDate);
    QCOMPARE(favoriteBack->wallpaper, photoItem(3, base));
}

// The lists' files are written back as they were read, key for key and byte for
// byte, records of earlier versions too.
void TestLibraryStore::listsAreWrittenBackByteForByte()
{
    LibraryRig rig;
    LibraryRig::writeBytes(rig.downloadsFile(), kDownloadsList);
    LibraryRig::writeBytes(rig.favoritesFile(), kFavoritesList);
    const QDateTime longAgo = QDateTime::currentDateTimeUtc().addDays(-3);
    for (const QString& path : {rig.downloadsFile(), rig.favoritesFile()}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    LibraryStore& store = rig.open();

    const QList<DownloadedItem>& downloads = store.downloadedItems();
    QCOMPARE(downloads.size(), 3);
    const QUrl base(QStringLiteral("https://images.example.invalid"));
    WallpaperItem photo = photoItem(3, base);
    QCOMPARE(downloads.at(0).wallpaper, photo);
    QCOMPARE(downloads.at(0).wallpaper.id, QStringLiteral("photo_3"));
    QCOMPARE(downloads.at(0).pixelSize, std::optional<QSize>(QSize(2000, 1200)));
    QVERIFY(downloads.at(0).customSize);
    QCOMPARE(downloads.at(1).wallpaper.videoFiles->size(), 2);
    QCOMPARE(downloads.at(1).wallpaper.duration, std::optional<qint64>(12));
    QCOMPARE(downloads.at(2).pixelSize, std::nullopt);
    QVERIFY(!downloads.at(2).customSize);
    QVERIFY(!downloads.at(2).thumbnailPath);
    QCOMPARE(downloads.at(2).wallpaper.width, 1200);
    QCOMPARE(store.favoriteItems().size(), 2);
    photo = photoItem(9, base);
    QCOMPARE(store.favoriteItems().at(0).wallpaper, photo);
    QCOMPARE(store.favoriteItems().at(0).favoriteDate, fromReferenceSeconds(794052000.25));

    // Deleting what is not listed writes the downloads list unchanged; a favourite
    // added and taken away again leaves the favourites as they were.
    DownloadedItem unlisted = downloads.at(2);
    unlisted.id = newRecordId();
    unlisted.filePath = rig.downloads() + QStringLiteral("/photo_5_large.jpg");
    store.deleteDownloadedItem(unlisted);
    store.toggleFavorite(photoItem(10, base));
    rig.settle();
    store.toggleFavorite(photoItem(10, base));
    rig.settle();
    for (const QString& path : {rig.downloadsFile(), rig.favoritesFile()})
        QVERIFY2(QFileInfo(path).lastModified() > longAgo.addDays(1),
                 qPrintable(path + QStringLiteral(" was not written")));
    QCOMPARE(LibraryRig::readBytes(rig.downloadsFile()), kDownloadsList);
    QCOMPARE(LibraryRig::readBytes(rig.favoritesFile()), kFavoritesList);
}

void TestLibraryStore::recordsWithMissingOrWrongFieldsDoNotDecode_data()
{
    QTest::addColumn<bool>("favorite");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::newRow("favourite without date") << true << "favoriteDate" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("favourite date as text") << true << "favoriteDate" << QJsonValue(QStringLiteral("yesterday"));
    QTest::newRow("favourite without photographer") << true << "photographer" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("download without resolution") << false << "resolution" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("download size as fraction") << false << "fileSize" << QJsonValue(1.5);
    QTest::newRow("download path as number") << false << "filePath" << QJsonValue(3);
    QTest::newRow("download thumbnail as number") << false << "thumbnailPath" << QJsonValue(3);
}

void TestLibraryStore::recordsWithMissingOrWrongFieldsDoNotDecode()
{
    QFETCH(bool, favorite);
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    LibraryRig rig;
    const WallpaperItem item = photoItem(1, QUrl(QStringLiteral("https://x.invalid")));
    QJsonObject json = favorite ? FavoriteItem::make(item, QDateTime::currentDateTimeUtc()).toJson()
                                : downloadedRecord(rig, item, QStringLiteral("large")).toJson();
    if (value.isUndefined())
        json.remove(key);
    else
        json.insert(key, value);
    if (favorite)
        QVERIFY(!FavoriteItem::fromJson(json));
    else
        QVERIFY(!DownloadedItem::fromJson(json));
}

void TestLibraryStore::loadsBothFilesInOrderAndTogglesFavourites()
{
    LibraryRig rig;
    const QUrl base(QStringLiteral("https://x.invalid"));
    const DownloadedItem first = downloadedRecord(rig, photoItem(2, base), QStringLiteral("large"));
    const DownloadedItem second = downloadedRecord(rig, photoItem(1, base), QStringLiteral("original"));
    LibraryRig::writeBytes(rig.downloadsFile(), arrayOf({first.toJson(), second.toJson()}));
    const FavoriteItem saved = FavoriteItem::make(photoItem(9, base), QDateTime::currentDateTimeUtc());
    LibraryRig::writeBytes(rig.favoritesFile(), arrayOf({saved.toJson()}));

    LibraryStore& store = rig.open();
    QCOMPARE(store.downloadedItems().size(), 2);
    QCOMPARE(store.downloadedItems().at(0).id, first.id);
    QCOMPARE(store.downloadedItems().at(1).id, second.id);
    QCOMPARE(store.favoriteItems().size(), 1);
    QVERIFY(store.isFavorite(photoItem(9, base)));

    QSignalSpy changed(&store, &LibraryStore::favoriteItemsChanged);
    store.toggleFavorite(photoItem(4, base));
    rig.settle();
    QCOMPARE(changed.count(), 1);
    QVERIFY(store.isFavorite(photoItem(4, base)));
    QJsonArray onDisk = LibraryRig::readArray(rig.favoritesFile());
    QCOMPARE(onDisk.size(), 2);
    QCOMPARE(onDisk.at(1).toObject().value(QStringLiteral("originalId")).toString(), QStringLiteral("photo_4"));
    QCOMPARE(onDisk.at(1).toObject().value(QStringLiteral("favoriteDate")).toDouble(),
             toReferenceSeconds(rig.scheduler.now()));

    store.toggleFavorite(photoItem(4, base));
    rig.settle();
    QVERIFY(!store.isFavorite(photoItem(4, base)));
    QCOMPARE(store.favoriteItems().size(), 1);
    QCOMPARE(LibraryRig::readArray(rig.favoritesFile()).size(), 1);
    QVERIFY(asideFiles(rig.dataFolder(), QStringLiteral("favorite_items.json")).isEmpty());
}

void TestLibraryStore::damagedRecordIsSkippedAndTheFileKeptAside()
{
    LibraryRig rig;
    const QUrl base(QStringLiteral("https://x.invalid"));
    QJsonObject withoutDate = FavoriteItem::make(photoItem(1, base), QDateTime::currentDateTimeUtc()).toJson();
    withoutDate.remove(QStringLiteral("favoriteDate"));
    const QJsonObject good = FavoriteItem::make(photoItem(2, base), QDateTime::currentDateTimeUtc()).toJson();
    QJsonObject climbing = FavoriteItem::make(photoItem(3, base), QDateTime::currentDateTimeUtc()).toJson();
    climbing.insert(QStringLiteral("originalId"), QStringLiteral("../../photo_3"));
    const QByteArray original = arrayOf({withoutDate, good, climbing});
    LibraryRig::writeBytes(rig.favoritesFile(), original);

    LibraryStore& store = rig.open();
    QCOMPARE(store.favoriteItems().size(), 1);
    QVERIFY(store.isFavorite(photoItem(2, base)));
    const QStringList aside = asideFiles(rig.dataFolder(), QStringLiteral("favorite_items.json"));
    QCOMPARE(aside.size(), 1);

    // The next write keeps the good record, adds the new one, and leaves the kept copy alone.
    store.toggleFavorite(photoItem(5, base));
    rig.settle();
    const QJsonArray onDisk = LibraryRig::readArray(rig.favoritesFile());
    QCOMPARE(onDisk.size(), 2);
    QCOMPARE(onDisk.at(0).toObject(), good);
    QCOMPARE(LibraryRig::readBytes(rig.dataFolder() + u'/' + aside.first()), original);
}

void TestLibraryStore::unreadableFileIsKeptAsideBeforeItIsReplaced()
{
    LibraryRig rig;
    const QByteArray garbage("[{\"id\": \"cut off");
    LibraryRig::writeBytes(rig.downloadsFile(), garbage);
    LibraryRig::writeBytes(rig.favoritesFile(), "{\"not\": \"an array\"}");

    LibraryStore& store = rig.open();
    QVERIFY(store.downloadedItems().isEmpty());
    QVERIFY(store.favoriteItems().isEmpty());
    QVERIFY(store.downloadsUnreadable());
    QVERIFY(store.favoritesUnreadable());
    const QStringList downloadsAside = asideFiles(rig.dataFolder(), QStringLiteral("downloaded_items.json"));
    QCOMPARE(downloadsAside.size(), 1);
    QCOMPARE(asideFiles(rig.dataFolder(), QStringLiteral("favorite_items.json")).size(), 1);
    QCOMPARE(LibraryRig::readBytes(rig.dataFolder() + u'/' + downloadsAside.first()), garbage);

    store.toggleFavorite(photoItem(1, QUrl(QStringLiteral("https://x.invalid"))));
    rig.settle();
    QCOMPARE(LibraryRig::readArray(rig.favoritesFile()).size(), 1);
    QVERIFY(!store.favoritesUnreadable()); // a list of its own is on disk now
}

// A downloads list that cannot be read whole is told to the person, and the files of
// the downloads folder that no record names are found again: one record per item (its
// newest file, with its thumbnail), saved, so the page lists them and the next start
// reads them. A file not named as the program names its files stays unlisted.
void TestLibraryStore::damagedDownloadsListFindsItsFilesAgain_data()
{
    QTest::addColumn<QByteArray>("listTail"); // appended to the list's one good record
    QTest::addColumn<int>("found");           // files found again
    QTest::newRow("a damaged record") << QByteArray(", {\"id\": 1}]") << 2;
    QTest::newRow("unreadable list") << QByteArray(", {") << 3;
}

void TestLibraryStore::damagedDownloadsListFindsItsFilesAgain()
{
    QFETCH(QByteArray, listTail);
    QFETCH(int, found);
    const QStringList listed{QStringLiteral("photo_1"), QStringLiteral("photo_2"), QStringLiteral("video_3")};
    LibraryRig rig;
    const QUrl base(QStringLiteral("https://x.invalid"));
    const DownloadedItem kept = downloadedRecord(rig, photoItem(1, base), QStringLiteral("large"));
    const auto file = [&](const QString& name, int daysOld) {
        const QString path = rig.downloads() + u'/' + name;
        LibraryRig::writeBytes(path, "bytes of " + name.toUtf8());
        QFile touched(path);
        [&] {
            QVERIFY(touched.open(QIODevice::ReadWrite));
            QVERIFY(touched.setFileTime(QDateTime::currentDateTimeUtc().addDays(-daysOld),
                                        QFileDevice::FileModificationTime));
        }();
        return path;
    };
    file(kept.fileName, 5);
    file(QStringLiteral("Thumbnails/thumb_photo_1.jpg"), 5);
    file(QStringLiteral("photo_2_medium.jpg"), 4); // an older size of the same item
    const QString newest = file(QStringLiteral("photo_2_large2x.jpg"), 3);
    const QString thumbnail = file(QStringLiteral("Thumbnails/thumb_photo_2.jpg"), 3);
    const QString video = file(QStringLiteral("video_3_large.mp4"), 2);
    file(QStringLiteral("holiday.jpg"), 1);
    LibraryRig::writeBytes(rig.downloadsFile(), arrayOf({kept.toJson()}).trimmed().chopped(1) + listTail);

    LibraryStore& store = rig.open();
    const auto ids = [&store] {
        QStringList names;
        for (const DownloadedItem& item : store.downloadedItems())
            names << item.wallpaper.id;
        names.sort();
        return names;
    };
    QCOMPARE(ids(), listed);
    const std::optional<DownloadedItem> photo = store.downloadedRecord(photoItem(2, base));
    QVERIFY(photo.has_value());
    QCOMPARE(photo->filePath, newest);
    QCOMPARE(photo->resolution, QStringLiteral("large2x"));
    QCOMPARE(photo->thumbnailPath, std::optional<QString>(thumbnail));
    QVERIFY(store.isDownloaded(videoItem(3, base), QStringLiteral("large")));
    QCOMPARE(
        rig.errorNotices(),
        QStringList{
            L(QStringLiteral("downloads_list_damaged")).replace(QStringLiteral("{count}"), QString::number(found))});
    QCOMPARE(asideFiles(rig.dataFolder(), QStringLiteral("downloaded_items.json")).size(), 1);
    rig.settle();

    // Saved: the next start lists them again, without a further word.
    LibraryStore& again = rig.open();
    QCOMPARE(again.downloadedItems().size(), listed.size());
    QCOMPARE(rig.errorNotices().size(), 1);
    QVERIFY(QFileInfo::exists(video));
}

void TestLibraryStore::damagedFileIsKeptAsideOnlyOnce()
{
    LibraryRig rig;
    const QUrl base(QStringLiteral("https://x.invalid"));
    QJsonObject damaged = FavoriteItem::make(photoItem(1, base), QDateTime::currentDateTimeUtc()).toJson();
    damaged.remove(QStringLiteral("favoriteDate"));
    const QJsonObject good = FavoriteItem::make(photoItem(2, base), QDateTime::currentDateTimeUtc()).toJson();
    LibraryRig::writeBytes(rig.favoritesFile(), arrayOf({damaged, good}));

    // Until the next write every start finds the same damage: one copy is enough.
    for (int start = 0; start < 3; ++start) {
        rig.close();
        LibraryStore& store = rig.open();
        QCOMPARE(store.favoriteItems().size(), 1);
        QVERIFY(!store.favoritesUnreadable());
    }
    QCOMPARE(asideFiles(rig.dataFolder(), QStringLiteral("favorite_items.json")).size(), 1);
}

// A list that is a FIFO would block the start, one linked to a device or grown huge
// would fill memory: each is kept aside unread, once, and the page says why it is empty.
void TestLibraryStore::whatIsNotARegularFileIsKeptAsideUnread_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to /dev/zero") << "zero";
    QTest::newRow("larger than the limit") << "large";
}

void TestLibraryStore::whatIsNotARegularFileIsKeptAsideUnread()
{
    QFETCH(QString, kind);
    LibraryRig rig;
    for (const QString& path : {rig.downloadsFile(), rig.favoritesFile()}) {
        const QByteArray name = QFile::encodeName(path);
        if (kind == u"fifo") {
            QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        } else if (kind == u"zero" || path == rig.favoritesFile()) { // one large list is enough
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else {
            // A list that reads as JSON, one byte past the limit.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray blanks(LibraryFile::MaxBytes - 1, ' ');
            QCOMPARE(file.write("[" + blanks + "]"), LibraryFile::MaxBytes + 1);
        }
    }

    LibraryStore& store = rig.open();
    QVERIFY(store.downloadedItems().isEmpty());
    QVERIFY(store.downloadsUnreadable());
    QVERIFY(store.favoritesUnreadable());
    for (const QString& name : {QStringLiteral("downloaded_items.json"), QStringLiteral("favorite_items.json")}) {
        QVERIFY(!QFileInfo::exists(rig.dataFolder() + u'/' + name));
        QCOMPARE(QDir(rig.dataFolder())
                     .entryList({name + QStringLiteral(".corrupt-*")}, QDir::AllEntries | QDir::System)
                     .size(),
                 1);
    }
    // Once: the next start finds no list, and saves write a regular file.
    store.toggleFavorite(photoItem(1, QUrl(QStringLiteral("https://x.invalid"))));
    rig.settle();
    QVERIFY(QFileInfo(rig.favoritesFile()).isFile());
    QCOMPARE(LibraryRig::readArray(rig.favoritesFile()).size(), 1);
}

void TestLibraryStore::failedSaveShowsWhatIsOnDiskAndSaysWhy_data()
{
    QTest::addColumn<bool>("fullDisk"); // else something stands where the file goes
    QTest::newRow("full disk") << true;
    QTest::newRow("a folder in the file's way") << false;
}

void TestLibraryStore::failedSaveShowsWhatIsOnDiskAndSaysWhy()
{
    QFETCH(bool, fullDisk);
    LibraryRig rig;
    const QUrl base(QStringLiteral("https://x.invalid"));
    std::optional<test::FullDisk> disk;
    if (fullDisk && !disk.emplace(rig.dataFolder()).mounted())
        QSKIP("This system does not let the test mount a small file system");
    const QByteArray saved
        = arrayOf({FavoriteItem::make(photoItem(1, base), QDateTime::currentDateTimeUtc()).toJson()});
    if (fullDisk)
        LibraryRig::writeBytes(rig.favoritesFile(), saved);
    LibraryStore& store = rig.open();
    if (fullDisk)
        disk->fill();
    else
        QVERIFY(QDir().mkpath(rig.favoritesFile()));

    QSignalSpy changed(&store, &LibraryStore::favoriteItemsChanged);
    store.toggleFavorite(photoItem(2, base));
    QVERIFY(store.isFavorite(photoItem(2, base))); // at once, while the write runs
    rig.settle();
    // The heart and the page follow the list back to what the file holds.
    QVERIFY(!store.isFavorite(photoItem(2, base)));
    QCOMPARE(store.favoriteItems().size(), fullDisk ? 1 : 0);
    QCOMPARE(changed.count(), 2);
    const QStringList notices = rig.errorNotices();
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().startsWith(QStringLiteral("The change could not be saved: ")),
             qPrintable(notices.first()));
    if (fullDisk) {
        QCOMPARE(notices.first(), QStringLiteral("The change could not be saved: There is no space left on the disk"));
        QCOMPARE(LibraryRig::readBytes(rig.favoritesFile()), saved);
    }
}

void TestLibraryStore::changesMadeBeforeTheLoadKeepTheSavedLibrary()
{
    LibraryRig rig;
    const QUrl base(QStringLiteral("https://x.invalid"));
    LibraryRig::writeBytes(rig.favoritesFile(),
                           arrayOf({FavoriteItem::make(photoItem(1, base), QDateTime::currentDateTimeUtc()).toJson()}));

    rig.store = std::make_unique<LibraryStore>(rig.dataFolder(), rig.scheduler, rig.notices, rig.probe);
    rig.store->toggleFavorite(photoItem(2, base)); // before the files were read
    QVERIFY(rig.pumpUntil([&] { return rig.store->isLoaded(); }));
    rig.settle();
    QCOMPARE(rig.store->favoriteItems().size(), 2);
    QCOMPARE(LibraryRig::readArray(rig.favoritesFile()).size(), 2);
}

void TestLibraryStore::lookUpsByItemAndResolution()
{
    LibraryRig rig;
    const QUrl base(QStringLiteral("https://x.invalid"));
    const DownloadedItem record = downloadedRecord(rig, photoItem(1, base), QStringLiteral("large2x"));
    LibraryRig::writeBytes(rig.downloadsFile(), arrayOf({record.toJson()}));
    LibraryStore& store = rig.open();

    QVERIFY(store.isDownloaded(photoItem(1, base), QStringLiteral("large2x")));
    QVERIFY(!store.isDownloaded(photoItem(1, base), QStringLiteral("original")));
    QVERIFY(!store.isDownloaded(photoItem(2, base), QStringLiteral("large2x")));
    // The record stays, but without its file there is no local path.
    QVERIFY(!store.localFilePath(photoItem(1, base), QStringLiteral("large2x")));
    LibraryRig::writeBytes(record.filePath, "jpeg");
    QCOMPARE(store.localFilePath(photoItem(1, base), QStringLiteral("large2x")),
             std::optional<QString>(record.filePath));
}

void TestLibraryStore::deletionRemovesOnlyFilesInsideTheLibraryFolders()
{
    LibraryRig rig;
    const QUrl base(QStringLiteral("https://x.invalid"));
    const DownloadedItem inside = downloadedRecord(rig, photoItem(1, base), QStringLiteral("large"));
    LibraryRig::writeBytes(inside.filePath, "photo");
    LibraryRig::writeBytes(*inside.thumbnailPath, "thumb");

    // A record edited to point at the user's own files, directly and through "..".
    DownloadedItem outside = downloadedRecord(rig, photoItem(2, base), QStringLiteral("large"));
    outside.filePath = rig.root.filePath(QStringLiteral("precious.jpg"));
    outside.thumbnailPath = rig.downloads() + QStringLiteral("/../../precious-thumb.jpg");
    LibraryRig::writeBytes(outside.filePath, "mine");
    LibraryRig::writeBytes(rig.root.filePath(QStringLiteral("precious-thumb.jpg")), "mine too");
    LibraryRig::writeBytes(rig.downloadsFile(), arrayOf({inside.toJson(), outside.toJson()}));

    LibraryStore& store = rig.open();
    QCOMPARE(store.downloadedItems().size(), 2);
    store.deleteDownloadedItem(outside);
    store.deleteDownloadedItem(inside);
    rig.scheduler.runPending();
    QVERIFY(store.downloadedItems().isEmpty()); // the records leave at once, their files right after
    rig.settle();

    QVERIFY(!QFile::exists(inside.filePath));
    QVERIFY(!QFile::exists(*inside.thumbnailPath));
    QCOMPARE(LibraryRig::readBytes(outside.filePath), QByteArray("mine"));
    QCOMPARE(LibraryRig::readBytes(rig.root.filePath(QStringLiteral("precious-thumb.jpg"))), QByteArray("mine too"));
    QCOMPARE(LibraryRig::readArray(rig.downloadsFile()).size(), 0);
}

void TestLibraryStore::deletingAnItemNoLongerListedStillRemovesItsFiles()
{
    LibraryRig rig;
    const DownloadedItem video
        = downloadedRecord(rig, videoItem(3, QUrl(QStringLiteral("https://x.invalid"))), QStringLiteral("original"));
    LibraryRig::writeBytes(rig.downloadsFile(), "[]");
    LibraryStore& store = rig.open();
    LibraryRig::writeBytes(video.filePath, "video");

    store.deleteDownloadedItem(video);
    rig.settle();
    QVERIFY(!QFile::exists(video.filePath));
    QCOMPARE(LibraryRig::readArray(rig.downloadsFile()).size(), 0);
}

// What a stopped program's transfers left behind, named as a transfer names them, goes
// at the next start: those the journal names at once, others (a run stopped before it
// could note them) once a day old.
void TestLibraryStore::partialDownloadsOlderThanADayGoAtStart()
{
    LibraryRig rig;
    QDir().mkpath(rig.downloads());
    const QDateTime now = rig.scheduler.now();
    QDir().mkpath(rig.thumbnails());
    auto leftover = [&](const QDateTime& modified, const QString& folder = {}) {
        QTemporaryFile file((folder.isEmpty() ? rig.downloads() : folder) + u'/'
                            + QString::fromLatin1(DownloadTransfer::PartialFileTemplate));
        file.setAutoRemove(false);
        [&] { QVERIFY(file.open()); }();
        file.write("partial");
        file.flush(); // written before the date is set, so the write does not renew it
        [&] { QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime)); }();
        return file.fileName();
    };
    const QString stale = leftover(now.addDays(-2));
    const QString recent = leftover(now.addSecs(-3600)); // perhaps another run's transfer
    // A transfer the last run noted in its journal: it goes at once, even beside a
    // list that cannot be read whole.
    const QString inFlight = leftover(now.addSecs(-60));
    // A thumbnail being made is noted the same way.
    const QString thumbnailInFlight = leftover(now.addSecs(-60), rig.thumbnails());
    LibraryRig::writeBytes(rig.journalFile(),
                           QJsonDocument(QJsonArray::fromStringList(
                                             {QFileInfo(inFlight).fileName(),
                                              QStringLiteral("Thumbnails/") + QFileInfo(thumbnailInFlight).fileName()}))
                               .toJson());
    LibraryRig::writeBytes(rig.downloadsFile(), "[{\"id\": 1}]");

    rig.open();
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo::exists(recent));
    QVERIFY(!QFileInfo::exists(inFlight));
    QVERIFY(!QFileInfo::exists(thumbnailInFlight));
    QVERIFY(LibraryRig::readArray(rig.journalFile()).isEmpty());
}

// At start, the files an earlier run placed but did not record (the journal of
// downloads in flight lists them) are removed when no record names them; a file
// merely named like a download, links, folders and anything outside the library's
// folders stay. Only a list read whole tells which files are unlisted.
void TestLibraryStore::leftoverDownloadsGoAtStart_data()
{
    QTest::addColumn<QByteArray>("listTail"); // appended to the list's one good record
    QTest::addColumn<bool>("swept");
    QTest::newRow("list read whole") << QByteArray("]") << true;
    QTest::newRow("a damaged record") << QByteArray(", {\"id\": 1}]") << false;
    QTest::newRow("unreadable list") << QByteArray(", {") << false;
}

void TestLibraryStore::leftoverDownloadsGoAtStart()
{
    QFETCH(QByteArray, listTail);
    QFETCH(bool, swept);
    LibraryRig rig;
    const QUrl base(QStringLiteral("https://x.invalid"));
    const DownloadedItem listed = downloadedRecord(rig, photoItem(1, base), QStringLiteral("large"));
    const auto file = [&](const QString& path) {
        LibraryRig::writeBytes(path, "bytes");
        return path;
    };
    file(listed.filePath);
    file(*listed.thumbnailPath);
    const QStringList leftovers{
        file(rig.downloads() + QStringLiteral("/photo_1_original.jpg")), // an earlier size of the item
        file(rig.downloads() + QStringLiteral("/video_2_large2x.mp4")),
        file(rig.thumbnails() + QStringLiteral("/thumb_photo_3.jpg")),
    };
    const QStringList others{
        // Named like downloads, but not in the journal: the person's own copies.
        file(rig.downloads() + QStringLiteral("/photo_12_large.jpg")),
        file(rig.thumbnails() + QStringLiteral("/thumb_photo_13.jpg")),
        // In the journal, but not a name this program gives, or outside its folders.
        file(rig.downloads() + QStringLiteral("/holiday.jpg")),
        file(rig.dataFolder() + QStringLiteral("/photo_8_large.jpg")),
    };
    const QString linked = rig.downloads() + QStringLiteral("/photo_10_large.jpg");
    QVERIFY(QFile::link(others.first(), linked));
    QVERIFY(QDir().mkpath(rig.downloads() + QStringLiteral("/photo_11_large.jpg")));
    LibraryRig::writeBytes(
        rig.journalFile(),
        QJsonDocument(
            QJsonArray::fromStringList({QStringLiteral("photo_1_original.jpg"), QStringLiteral("video_2_large2x.mp4"),
                                        QStringLiteral("Thumbnails/thumb_photo_3.jpg"), listed.fileName,
                                        QStringLiteral("Thumbnails/thumb_photo_1.jpg"), QStringLiteral("holiday.jpg"),
                                        QStringLiteral("../photo_8_large.jpg"), QStringLiteral("photo_10_large.jpg"),
                                        QStringLiteral("photo_11_large.jpg")}))
            .toJson());
    LibraryRig::writeBytes(rig.downloadsFile(), arrayOf({listed.toJson()}).trimmed().chopped(1) + listTail);

    rig.open();
    for (const QString& path : leftovers)
        QVERIFY2(QFileInfo::exists(path) != swept, qPrintable(path));
    for (const QString& path : others)
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QVERIFY(QFileInfo(linked).isSymLink());
    QVERIFY(QFileInfo(rig.downloads() + QStringLiteral("/photo_11_large.jpg")).isDir());
    QVERIFY(QFileInfo::exists(listed.filePath));
    QVERIFY(QFileInfo::exists(*listed.thumbnailPath));
    // Dealt with once; a list that could not be read keeps them for a later start.
    QCOMPARE(QFileInfo::exists(rig.journalFile()), !swept);
}

// The data folder reached under another spelling than the records use (a home
// reached through a link, a renamed user, a home restored elsewhere), or a copy of
// another home whose library is still there: every download stays, even one the
// journal lists, and the records name the files as this folder is spelled now.
void TestLibraryStore::anotherSpellingOfTheDataFolderKeepsEveryDownload_data()
{
    QTest::addColumn<QString>("recordedIn"); // the folder the records name: "real", "link" or "gone"
    QTest::addColumn<QString>("openedIn");   // the folder the store is given: "real" or "link"
    QTest::newRow("records through a link, opened at the real folder") << "link"
                                                                       << "real";
    QTest::newRow("records at the real folder, opened through a link") << "real"
                                                                       << "link";
    QTest::newRow("records under a home that is no more") << "gone"
                                                          << "real";
    QTest::newRow("records under a home that is no more, opened through a link") << "gone"
                                                                                 << "link";
    QTest::newRow("records under the home this one was copied from, still there") << "copied"
                                                                                  << "real";
}

void TestLibraryStore::anotherSpellingOfTheDataFolderKeepsEveryDownload()
{
    QFETCH(QString, recordedIn);
    QFETCH(QString, openedIn);
    LibraryRig rig;
    // "<root>/home" is a link to "<root>/var/home", as on systems that move /home.
    const QString realHome = rig.root.filePath(QStringLiteral("var/home"));
    const QString linkHome = rig.root.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(realHome));
    QVERIFY(QFile::link(realHome, linkHome));
    const QString tail = QStringLiteral("/me/.local/share/muralis");
    const QString goneHome = rig.root.filePath(QStringLiteral("old-home"));
    const QMap<QString, QString> folders{
        {QStringLiteral("real"), realHome + tail},
        {QStringLiteral("link"), linkHome + tail},
        {QStringLiteral("gone"), goneHome + tail},
        {QStringLiteral("copied"), goneHome + tail},
    };
    const QString recorded = folders.value(recordedIn);
    const QString opened = folders.value(openedIn);
    const QString actual = realHome + tail;

    const QUrl base(QStringLiteral("https://x.invalid"));
    QList<DownloadedItem> records;
    QStringList files;
    for (const WallpaperItem& item : {photoItem(1, base), photoItem(2, base), videoItem(3, base)}) {
        DownloadedItem record = downloadedRecord(rig, item, QStringLiteral("large"));
        record.filePath = recorded + QStringLiteral("/WallpaperDownloads/") + record.fileName;
        LibraryRig::writeBytes(actual + QStringLiteral("/WallpaperDownloads/") + record.fileName, "media");
        files << actual + QStringLiteral("/WallpaperDownloads/") + record.fileName;
        if (recordedIn == u"copied") {
            LibraryRig::writeBytes(record.filePath, "media");
            files << record.filePath;
        }
        if (record.thumbnailPath) {
            const QString name = QFileInfo(*record.thumbnailPath).fileName();
            record.thumbnailPath = recorded + QStringLiteral("/WallpaperDownloads/Thumbnails/") + name;
            LibraryRig::writeBytes(actual + QStringLiteral("/WallpaperDownloads/Thumbnails/") + name, "thumb");
            files << actual + QStringLiteral("/WallpaperDownloads/Thumbnails/") + name;
            if (recordedIn == u"copied") {
                LibraryRig::writeBytes(*record.thumbnailPath, "thumb");
                files << *record.thumbnailPath;
            }
        }
        records << record;
    }
    QList<QJsonObject> objects;
    for (const DownloadedItem& record : std::as_const(records))
        objects << record.toJson();
    LibraryRig::writeBytes(actual + QStringLiteral("/downloaded_items.json"), arrayOf(objects));
    // A run stopped after placing the first one again, before saving its record.
    LibraryRig::writeBytes(actual + QStringLiteral("/downloads_in_flight.json"),
                           QJsonDocument(QJsonArray::fromStringList({records.first().fileName})).toJson());

    rig.store = std::make_unique<LibraryStore>(opened, rig.scheduler, rig.notices, rig.probe);
    QVERIFY(rig.pumpUntil([&] { return rig.store->isLoaded(); }));
    rig.settle();

    for (const QString& path : std::as_const(files))
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    const QList<DownloadedItem> loaded = rig.store->downloadedItems();
    QCOMPARE(loaded.size(), 3);
    for (const DownloadedItem& record : loaded) {
        QCOMPARE(record.filePath, opened + QStringLiteral("/WallpaperDownloads/") + record.fileName);
        if (record.thumbnailPath)
            QVERIFY(record.thumbnailPath->startsWith(opened + QStringLiteral("/WallpaperDownloads/Thumbnails/")));
        QVERIFY(rig.store->localFilePath(photoItem(1, base), QStringLiteral("large")).has_value());
    }
    // The repaired names are on disk, so the next start reads them as they are.
    const QJsonArray onDisk = LibraryRig::readArray(actual + QStringLiteral("/downloaded_items.json"));
    QCOMPARE(onDisk.size(), 3);
    for (const QJsonValue& record : onDisk)
        QVERIFY(record.toObject().value(QStringLiteral("filePath")).toString().startsWith(opened));
}

// The journal of downloads in flight: what one run notes, the next reads; only
// names inside the downloads folder are kept.
void TestLibraryStore::journalNotesFilesInsideTheDownloadsFolderOnly()
{
    LibraryRig rig;
    const QString path = rig.journalFile();
    {
        DownloadJournal journal(path, rig.downloads(), rig.scheduler.now());
        QVERIFY(journal.add({rig.downloads() + QStringLiteral("/photo_1_large.jpg"),
                             rig.thumbnails() + QStringLiteral("/thumb_photo_1.jpg"),
                             rig.dataFolder() + QStringLiteral("/elsewhere.jpg"), QString()}));
        QVERIFY(journal.isInFlight(rig.downloads() + QStringLiteral("/photo_1_large.jpg")));
        QVERIFY(journal.leftovers().isEmpty()); // this run's own are not leftovers
        QVERIFY(journal.add({rig.downloads() + QStringLiteral("/video_2_hd.mp4")}));
        journal.remove({rig.downloads() + QStringLiteral("/video_2_hd.mp4")});
    }
    DownloadJournal next(path, rig.downloads(), rig.scheduler.now());
    QCOMPARE(next.leftovers(),
             (QStringList{rig.downloads() + QStringLiteral("/Thumbnails/thumb_photo_1.jpg"),
                          rig.downloads() + QStringLiteral("/photo_1_large.jpg")}));
    QVERIFY(!next.isInFlight(rig.downloads() + QStringLiteral("/photo_1_large.jpg")));
    next.dropLeftovers();
    QVERIFY(!QFileInfo::exists(path));

    // A journal that is not a regular file is never read, and leads to no removal.
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    DownloadJournal fifo(path, rig.downloads(), rig.scheduler.now());
    QVERIFY(fifo.leftovers().isEmpty());
}

// The store on the real scheduler: its files are read, written and deleted on
// worker threads while the main thread goes on changing the library (the test
// also runs under ThreadSanitizer with `make test SANITIZE=thread`).
// A journal that cannot be read (not JSON, a folder, a FIFO) is kept aside as the
// lists are, and a new one begun: downloads are noted again at once.
void TestLibraryStore::journalThatCannotBeReadIsKeptAside_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("not a list") << "text";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a FIFO") << "fifo";
}

void TestLibraryStore::journalThatCannotBeReadIsKeptAside()
{
    QFETCH(QString, what);
    LibraryRig rig;
    const QString path = rig.journalFile();
    QVERIFY(QDir().mkpath(rig.downloads()));
    const QString listed = rig.downloads() + QStringLiteral("/photo_1_large.jpg");
    LibraryRig::writeBytes(listed, "a file the journal cannot be trusted about");
    if (what == u"text")
        LibraryRig::writeBytes(path, "[\"photo_1_large.jpg\"");
    else if (what == u"folder")
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    else
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);

    rig.open();
    QVERIFY(QFileInfo::exists(listed)); // nothing is removed because of it
    const QStringList aside
        = QDir(rig.dataFolder())
              .entryList({QStringLiteral("downloads_in_flight.json.corrupt-*")}, QDir::AllEntries | QDir::System);
    QCOMPARE(aside.size(), 1);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(rig.store->journal()->add({listed}));
    QCOMPARE(LibraryRig::journalNames(path), QStringList{QStringLiteral("photo_1_large.jpg")});
}

// The list cannot name a finished download: its record goes, and of the files it
// names only those the journal says the download placed are removed.
void TestLibraryStore::unsavedRecordTakesBackOnlyWhatTheJournalNames_data()
{
    QTest::addColumn<bool>("noted");
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("placed by the download, the list a folder") << true << false;
    QTest::newRow("the person's file, the list a folder") << false << false;
    QTest::newRow("placed by the download, the disk full") << true << true;
    QTest::newRow("the person's file, the disk full") << false << true;
}

void TestLibraryStore::unsavedRecordTakesBackOnlyWhatTheJournalNames()
{
    QFETCH(bool, noted);
    QFETCH(bool, fullDisk);
    LibraryRig rig;
    std::optional<FullDisk> listDisk;
    if (fullDisk && !listDisk.emplace(rig.dataFolder(), QStringLiteral("4m")).mounted())
        QSKIP("This system does not let the test mount a small file system");
    LibraryStore& store = rig.open();
    const DownloadedItem record
        = downloadedRecord(rig, photoItem(1, QUrl(QStringLiteral("https://x.invalid"))), QStringLiteral("large"));
    const QByteArray bytes = "the picture's bytes";
    LibraryRig::writeBytes(record.filePath, bytes);
    if (noted)
        QVERIFY(store.journal()->add({record.filePath}));
    if (fullDisk)
        listDisk->fill();
    else
        QVERIFY(QDir().mkpath(rig.downloadsFile()));

    std::optional<FileProblem> told;
    store.recordDownload(record, {record.filePath},
                         [&](const DownloadedItem&, const std::optional<FileProblem>& problem) { told = problem; });
    QVERIFY(rig.pumpUntil([&] { return told.has_value(); }));
    rig.settle();
    QVERIFY(store.downloadedItems().isEmpty());
    QCOMPARE(QFileInfo::exists(record.filePath), !noted);
    if (!noted)
        QCOMPARE(LibraryRig::readBytes(record.filePath), bytes);
    QVERIFY(!store.journal()->lists(record.filePath));
}

// The journal names a placed file by what it is, not only by its name: an entry left
// behind by a write that failed does not take the file the person later put under
// that name for the program's.
void TestLibraryStore::staleJournalEntrySparesTheFileThePersonPutThere()
{
    LibraryRig rig;
    QDir().mkpath(rig.downloads());
    const QString placed = rig.downloads() + QStringLiteral("/photo_4_large.jpg");
    const QString incoming = rig.downloads() + QStringLiteral("/.download-abcdef.part");
    LibraryRig::writeBytes(incoming, "the program's download");
    {
        DownloadJournal journal(rig.journalFile(), rig.downloads(), rig.scheduler.now());
        QVERIFY(journal.addPlacing(placed, incoming));
        QVERIFY(QFile::rename(incoming, placed));
        QVERIFY(journal.stillNotes(placed));
        // The run ends before its record is saved, and the file is deleted; the person
        // puts a picture of their own under the same name.
        const QDateTime noted = QFileInfo(placed).lastModified();
        QVERIFY(QFile::remove(placed));
        LibraryRig::writeBytes(placed, "the person's own picture");
        {
            // Written later, whatever the file system's clock resolution.
            QFile own(placed);
            QVERIFY(own.open(QIODevice::ReadWrite));
            QVERIFY(own.setFileTime(noted.addSecs(2), QFileDevice::FileModificationTime));
        }
        QVERIFY(!journal.stillNotes(placed));
    }
    rig.open();
    QCOMPARE(LibraryRig::readBytes(placed), QByteArray("the person's own picture"));
    QVERIFY(!QFileInfo::exists(rig.journalFile()));
}

void TestLibraryStore::worksOnRealWorkerThreads()
{
    LibraryRig rig(LibraryRig::Clock::realThreads);
    const QUrl base(QStringLiteral("https://x.invalid"));
    const DownloadedItem kept = downloadedRecord(rig, photoItem(1, base), QStringLiteral("large"));
    const DownloadedItem gone = downloadedRecord(rig, photoItem(2, base), QStringLiteral("large"));
    LibraryRig::writeBytes(kept.filePath, "photo");
    LibraryRig::writeBytes(gone.filePath, "photo");
    LibraryRig::writeBytes(*gone.thumbnailPath, "thumb");
    LibraryRig::writeBytes(rig.downloadsFile(), arrayOf({kept.toJson(), gone.toJson()}));
    LibraryRig::writeBytes(rig.favoritesFile(),
                           arrayOf({FavoriteItem::make(photoItem(9, base), QDateTime::currentDateTimeUtc()).toJson()}));

    LibraryStore& store = rig.open();
    QCOMPARE(store.downloadedItems().size(), 2);
    QVERIFY(store.isFavorite(photoItem(9, base)));

    // Changes in a row while earlier writes still run: the newest content reaches the file.
    for (int i = 10; i < 30; ++i)
        store.toggleFavorite(photoItem(i, base));
    store.deleteDownloadedItem(gone);
    QVERIFY(rig.pumpUntil([&] {
        return !QFile::exists(gone.filePath) && LibraryRig::readArray(rig.downloadsFile()).size() == 1
            && LibraryRig::readArray(rig.favoritesFile()).size() == 21;
    }));
    QVERIFY(rig.pumpUntil([&] { return !QFile::exists(*gone.thumbnailPath); }));
    QVERIFY(QFile::exists(kept.filePath));

    // A store made afresh reads what the workers wrote.
    rig.close();
    LibraryStore& again = rig.open();
    QCOMPARE(again.favoriteItems().size(), 21);
    QCOMPARE(again.downloadedItems().size(), 1);
    QCOMPARE(again.downloadedItems().first().id, kept.id);
}

MURALIS_TEST_MAIN(TestLibraryStore)

} // namespace tst_librarystore

#include "tst_librarystore.moc"
