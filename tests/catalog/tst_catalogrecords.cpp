/*
 * Checks the catalogue's record types from raw JSON to the items the app uses. Fixture JSON is
 * decoded into photo and video pages, converted into WallpaperItem values, and encoded back to
 * JSON to show that nothing is lost on the way. Decoding errors must name both the bad field and
 * the record's position. The ranking of video files is traced through worked cases, and item
 * equality is checked down to nested files. The filter enums' raw values and label keys are
 * pinned. shownTitle must render titles in the interface language, which the test publishes
 * through a shared LocalizationManager.
 */
#include "support/TestMain.h"

#include "catalog/PexelsPhotosResponse.h"
#include "catalog/PexelsVideosResponse.h"
#include "catalog/ShownTitle.h"
#include "catalog/WallpaperCategory.h"
#include "catalog/WallpaperItem.h"
#include "catalog/WallpaperOrientation.h"
#include "catalog/WallpaperType.h"
#include "core/LocalizationManager.h"
#include "platform/fake/FakeUserDefaults.h"
#include "support/CatalogueFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>

namespace tst_catalogrecords {

using namespace muralis;
using namespace muralis::test;

namespace {
// Base address handed to every fixture record. The tests only compare links the fixtures derive
// from it, never a literal address.
const QUrl kMedia(QStringLiteral("https://images.example.test"));

// An invalid document gives an empty object, so a broken fixture shows up as a decoding failure in
// the test rather than a crash.
QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// The link is built from the id, so two files with equal quality and size still differ in equality
// checks. The file type is always video/mp4.
PexelsVideoFile file(qint64 id, std::optional<QString> quality, std::optional<qint64> width,
                     std::optional<qint64> height)
{
    return PexelsVideoFile{id,
                           std::move(quality),
                           QStringLiteral("video/mp4"),
                           width,
                           height,
                           QStringLiteral("https://v.example.test/%1.mp4").arg(id)};
}

// Reduces files to their ids in order, so an ordering can be compared as a plain list.
QList<qint64> ids(const QList<PexelsVideoFile>& files)
{
    QList<qint64> result;
    for (const auto& f : files)
        result.append(f.id);
    return result;
}
} // namespace

// Qt Test runs each private slot as a test, and a slot with a _data twin runs once for every row
// the twin adds.
class TestCatalogRecords : public QObject {
    Q_OBJECT
private slots:
    void photoPageDecodesAndConverts();
    void photoConversionFallbacks();
    void photoPageFailsOnAnyBadField_data();
    void photoPageFailsOnAnyBadField();
    void videoPageDecodesAndConverts();
    void videoWithoutFilesOrUserUrl();
    void videoFilePreferenceOrder();
    void videoFileJsonLeavesAbsentKeysOut();
    void itemEqualityAndJsonRoundTrip();
    void itemFromJsonRejectsBrokenRecords();
    void categoriesAndFilters();
    void shownTitleSpeaksTheInterfaceLanguage_data();
    void shownTitleSpeaksTheInterfaceLanguage();
};

// The extra unknown key must be ignored, not rejected. The fixture asks for page 1 of 15 per page
// out of 8000 results, so a next page is expected and no previous one.
void TestCatalogRecords::photoPageDecodesAndConverts()
{
    QJsonObject photo = CatalogueFixtures::photo(2014422, kMedia, QSize(3024, 4032), QStringLiteral("Zoë Ōkubo 李"));
    photo.insert(QStringLiteral("unknown_extra"), QJsonObject{{QStringLiteral("x"), 1}});
    QString error;
    const auto page
        = PexelsPhotosResponse::fromJson(parse(CatalogueFixtures::photosPage({photo}, 1, 15, 8000)), &error);
    QVERIFY2(page, qPrintable(error));
    QCOMPARE(page->page, 1);
    QCOMPARE(page->perPage, 15);
    QCOMPARE(page->totalResults, 8000);
    QVERIFY(page->nextPage.has_value());
    QVERIFY(!page->prevPage.has_value());
    QCOMPARE(page->photos.size(), 1);

    // Conversion prefixes the catalogue id with photo_ and takes the preview from large2x when it
    // exists.
    const WallpaperItem item = WallpaperItem::fromPhoto(page->photos.first());
    QCOMPARE(item.id, QStringLiteral("photo_2014422"));
    QCOMPARE(item.width, 3024);
    QCOMPARE(item.height, 4032);
    QCOMPARE(item.photographer, QStringLiteral("Zoë Ōkubo 李"));
    QCOMPARE(item.avgColor, QStringLiteral("#5A6E7F"));
    QCOMPARE(item.thumbnailUrl, page->photos.first().src.medium);
    QCOMPARE(item.previewUrl, *page->photos.first().src.large2x);
    QCOMPARE(item.originalUrl, page->photos.first().src.original);
    QVERIFY(!item.isVideo);
    QVERIFY(!item.duration && !item.videoFiles);

    // Encoding the records keeps the catalogue's keys.
    QCOMPARE(PexelsPhotosResponse::fromJson(page->toJson()), page);
}

// Three fallbacks are checked: a missing avg_color becomes #000000, a null alt counts as absent
// and gets the default title, and a missing large2x sends the preview to the large link.
void TestCatalogRecords::photoConversionFallbacks()
{
    QJsonObject photo = CatalogueFixtures::photo(5, kMedia);
    photo.remove(QStringLiteral("avg_color"));
    photo.insert(QStringLiteral("alt"), QJsonValue()); // null optional = absent
    QJsonObject src = photo.value(QStringLiteral("src")).toObject();
    src.remove(QStringLiteral("large2x"));
    photo.insert(QStringLiteral("src"), src);
    auto decoded = PexelsPhoto::fromJson(photo);
    QVERIFY(decoded);
    WallpaperItem item = WallpaperItem::fromPhoto(*decoded);
    QCOMPARE(item.avgColor, QStringLiteral("#000000"));
    QCOMPARE(item.alt, QStringLiteral("Wallpaper"));
    QCOMPARE(item.previewUrl, src.value(QStringLiteral("large")).toString());

    // Only an absent alt gets the default; an empty string is kept as it is.
    photo.insert(QStringLiteral("alt"), QString());
    item = WallpaperItem::fromPhoto(*PexelsPhoto::fromJson(photo));
    QCOMPARE(item.alt, QString()); // an empty text stays empty
}

// Each row spoils one field of the second photo on a two-photo page. The whole page must then
// fail, with an error naming both the field and the record's index, rather than the bad photo
// being skipped.
void TestCatalogRecords::photoPageFailsOnAnyBadField_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value"); // undefined: the key is removed
    QTest::addColumn<QString>("errorMentions");
    QTest::newRow("photographer_id missing")
        << "photographer_id" << QJsonValue(QJsonValue::Undefined) << "photographer_id";
    QTest::newRow("required text null") << "photographer" << QJsonValue() << "photographer";
    // The quoted form keeps this row from passing on photographer_id, which also contains id.
    QTest::newRow("id as text") << "id" << QJsonValue(QStringLiteral("12")) << "\"id\"";
    QTest::newRow("width fractional") << "width" << QJsonValue(12.5) << "width";
    QTest::newRow("liked as number") << "liked" << QJsonValue(1) << "liked";
    QTest::newRow("src not an object") << "src" << QJsonValue(QStringLiteral("x")) << "src";
    QTest::newRow("alt of wrong type") << "alt" << QJsonValue(3) << "alt";
}

void TestCatalogRecords::photoPageFailsOnAnyBadField()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, errorMentions);
    QJsonObject bad = CatalogueFixtures::photo(2, kMedia);
    if (value.isUndefined())
        bad.remove(key);
    else
        bad.insert(key, value);
    // The good photo comes first, so the error must say photos[1]; that shows the decoder reports
    // the failing record's real position.
    const QByteArray json = CatalogueFixtures::photosPage({CatalogueFixtures::photo(1, kMedia), bad});
    QString error;
    QVERIFY(!PexelsPhotosResponse::fromJson(parse(json), &error));
    QVERIFY2(error.contains(errorMentions) && error.contains(QLatin1String("photos[1]")), qPrintable(error));
}

// Videos get the same treatment as photos. The id is prefixed with video_, the alt is built from
// the photographer's name, and both thumbnail and preview take the video's image link.
void TestCatalogRecords::videoPageDecodesAndConverts()
{
    const QJsonObject video = CatalogueFixtures::video(1409899, kMedia, QSize(3840, 2160), QStringLiteral("Мария"), 27);
    QString error;
    const auto page = PexelsVideosResponse::fromJson(parse(CatalogueFixtures::videosPage({video}, 2, 15, 40)), &error);
    QVERIFY2(page, qPrintable(error));
    QCOMPARE(page->videos.size(), 1);
    QCOMPARE(page->videos.first().videoPictures.size(), 2);
    const WallpaperItem item = WallpaperItem::fromVideo(page->videos.first());
    QCOMPARE(item.id, QStringLiteral("video_1409899"));
    QCOMPARE(item.photographer, QStringLiteral("Мария"));
    QCOMPARE(item.alt, QStringLiteral("Video by Мария"));
    QCOMPARE(item.avgColor, QStringLiteral("#2C2C2E"));
    QCOMPARE(item.thumbnailUrl, video.value(QStringLiteral("image")).toString());
    QCOMPARE(item.previewUrl, item.thumbnailUrl);
    QVERIFY(item.isVideo);
    QCOMPARE(item.duration, std::optional<qint64>(27));
    // "uhd" counts as high definition and is the largest, so it is preferred even
    // though it comes last; the item keeps the catalogue's order.
    QCOMPARE(ids(*item.videoFiles), (QList<qint64>{14098991, 14098992, 14098993}));
    // originalUrl is the preferred file's link. It sits at index 2 because videoFiles keeps the
    // catalogue's order rather than the sorted one.
    QCOMPARE(item.originalUrl, item.videoFiles->at(2).link);
}

// An empty video_files array still yields a present but empty videoFiles, which keeps it apart
// from an item with no list at all. With no file to prefer, originalUrl is empty, and a user
// without url leaves photographerUrl empty.
void TestCatalogRecords::videoWithoutFilesOrUserUrl()
{
    QJsonObject video = CatalogueFixtures::video(3, kMedia);
    video.insert(QStringLiteral("video_files"), QJsonArray());
    QJsonObject user = video.value(QStringLiteral("user")).toObject();
    user.remove(QStringLiteral("url"));
    video.insert(QStringLiteral("user"), user);
    const auto decoded = PexelsVideo::fromJson(video);
    QVERIFY(decoded);
    const WallpaperItem item = WallpaperItem::fromVideo(*decoded);
    QCOMPARE(item.photographerUrl, QString());
    QCOMPARE(item.originalUrl, QString());
    QVERIFY(item.videoFiles.has_value());
    QVERIFY(item.videoFiles->isEmpty());
}

// Traced: b wins although it is the smallest, because HD counts as high definition whatever its
// case. a then comes before c among the files that are not high definition.
void TestCatalogRecords::videoFilePreferenceOrder()
{
    const PexelsVideoFile a = file(1, QStringLiteral("sd"), 3840, 2160);
    const PexelsVideoFile b = file(2, QStringLiteral("HD"), 1280, 720);
    const PexelsVideoFile c = file(3, std::nullopt, 1920, 1080);
    const QList<PexelsVideoFile> input{a, b, c};
    QCOMPARE(ids(sortVideoFilesByPreference(input)), (QList<qint64>{2, 1, 3}));
    QCOMPARE(ids(input), (QList<qint64>{1, 2, 3})); // the input is left alone

    // Equal high-definition files keep their order; a file without width sorts last in its class.
    const QList<PexelsVideoFile> ties{
        file(10, QStringLiteral("hd"), std::nullopt, 1080), file(11, QStringLiteral("uhd"), 1280, 720),
        file(12, QStringLiteral("hd"), 720, 1280), file(13, QStringLiteral("sd"), 4000, 3000)};
    // 11 and 12 both cover 921,600 pixels and keep their input order. 10 has no width, so it falls
    // behind them within its class. 13 is sd, so its 12,000,000 pixels cannot lift it above any
    // high-definition file.
    QCOMPARE(ids(sortVideoFilesByPreference(ties)), (QList<qint64>{11, 12, 10, 13}));
    // Equal files are not preferred either way round. That strict ordering is what lets ties keep
    // their input order.
    QVERIFY(!isPreferredVideoFile(ties.at(1), ties.at(2)));
    QVERIFY(isPreferredVideoFile(b, a));
}

// Optional fields that are absent must leave their keys out, not write nulls. QJsonObject lists
// its keys sorted, which is why the expected list is alphabetical.
void TestCatalogRecords::videoFileJsonLeavesAbsentKeysOut()
{
    const PexelsVideoFile bare = file(9, std::nullopt, std::nullopt, std::nullopt);
    const QJsonObject json = bare.toJson();
    QCOMPARE(json.keys(), (QStringList{QStringLiteral("file_type"), QStringLiteral("id"), QStringLiteral("link")}));
    QCOMPARE(PexelsVideoFile::fromJson(json), bare);
    const PexelsVideoFile full = file(10, QStringLiteral("hd"), 1920, 1080);
    QCOMPARE(PexelsVideoFile::fromJson(full.toJson()), full);
    // link is required, so a record with only id and file_type decodes to nothing.
    QVERIFY(!PexelsVideoFile::fromJson(parse(R"({"id": 1, "file_type": "video/mp4"})")));
}

// Both kinds of item must survive toJson and fromJson unchanged. Equality must compare every
// field, including the contents of nested video files.
void TestCatalogRecords::itemEqualityAndJsonRoundTrip()
{
    WallpaperItem video = WallpaperItem::fromVideo(*PexelsVideo::fromJson(CatalogueFixtures::video(4, kMedia)));
    const WallpaperItem photo = WallpaperItem::fromPhoto(*PexelsPhoto::fromJson(CatalogueFixtures::photo(4, kMedia)));
    QCOMPARE(WallpaperItem::fromJson(video.toJson()), video);
    QCOMPARE(WallpaperItem::fromJson(photo.toJson()), photo);
    QVERIFY(!photo.toJson().contains(QStringLiteral("duration")));
    QVERIFY(!photo.toJson().contains(QStringLiteral("videoFiles")));
    // The video fixture carries three files, as the id list in the video test shows.
    QCOMPARE(video.toJson().value(QStringLiteral("videoFiles")).toArray().size(), 3);

    WallpaperItem other = photo;
    other.previewUrl += QStringLiteral("&x=1");
    QCOMPARE(other.id, photo.id);
    QVERIFY(other != photo);
    WallpaperItem noFiles = video;
    // A present but empty list must differ from the three files.
    noFiles.videoFiles = QList<PexelsVideoFile>{};
    QVERIFY(noFiles != video);
    // An absent list must differ too, so equality tells absent, empty and filled apart.
    noFiles.videoFiles.reset();
    QVERIFY(noFiles != video);
    // Changing one height inside a nested file is enough to break equality with a fresh conversion
    // of the same record.
    video.videoFiles->last().height = 2161;
    QVERIFY(WallpaperItem::fromVideo(*PexelsVideo::fromJson(CatalogueFixtures::video(4, kMedia))) != video);
}

// Records that are not items of the catalogue's own may carry extra keys. Decoding ignores those
// keys, treats a null duration as absent, and still insists on isVideo.
void TestCatalogRecords::itemFromJsonRejectsBrokenRecords()
{
    const WallpaperItem photo = WallpaperItem::fromPhoto(*PexelsPhoto::fromJson(CatalogueFixtures::photo(4, kMedia)));
    QJsonObject json = photo.toJson();
    json.insert(QStringLiteral("favoriteDate"), 7.5e8); // a library record's own keys are ignored
    json.insert(QStringLiteral("duration"), QJsonValue());
    QCOMPARE(WallpaperItem::fromJson(json), photo);
    json.remove(QStringLiteral("isVideo"));
    QVERIFY(!WallpaperItem::fromJson(json));
    json = photo.toJson();
    // Each entry of videoFiles is decoded as a full video file. This one lacks file_type and link,
    // and the error must point at its index.
    json.insert(QStringLiteral("videoFiles"), QJsonArray{QJsonObject{{QStringLiteral("id"), 1}}});
    QString error;
    QVERIFY(!WallpaperItem::fromJson(json, &error));
    QVERIFY2(error.contains(QLatin1String("videoFiles[0]")), qPrintable(error));
}

// Fourteen distinct categories, starting with all and ending with pet. Each raw value must map
// back to its own category, and each label key is filter_ followed by the raw value.
void TestCatalogRecords::categoriesAndFilters()
{
    const auto categories = WallpaperCategory::allCases();
    QCOMPARE(categories.size(), 14);
    QCOMPARE(categories.first(), WallpaperCategory::all);
    QCOMPARE(categories.last(), WallpaperCategory::pet);
    QSet<WallpaperCategory> unique(categories.begin(), categories.end());
    QCOMPARE(unique.size(), 14);
    for (const WallpaperCategory category : categories) {
        QCOMPARE(WallpaperCategory::fromRawValue(category.rawValue()), category);
        QCOMPARE(category.labelKey(), QStringLiteral("filter_") + category.rawValue());
    }
    // searchTerms may differ from the raw value, and for all it is empty.
    QCOMPARE(WallpaperCategory(WallpaperCategory::all).searchTerms(), QString());
    QCOMPARE(WallpaperCategory(WallpaperCategory::lifestyle).searchTerms(), QStringLiteral("sunset sunrise"));
    QCOMPARE(WallpaperCategory(WallpaperCategory::star).searchTerms(), QStringLiteral("celebrity star"));
    QVERIFY(!WallpaperCategory::fromRawValue(QStringLiteral("technology")));
    QVERIFY(!WallpaperCategory::fromRawValue(QStringLiteral("animals")));
    // Raw values are matched exactly, so capitalised text finds nothing.
    QVERIFY(!WallpaperCategory::fromRawValue(QStringLiteral("Nature")));

    // The type's raw value, label key and case name can all differ: allTypes is stored as
    // all_types, and image is labelled type_photo. Only video searches videos, and photo is not a
    // raw value.
    QCOMPARE(WallpaperType::fromRawValue(QStringLiteral("all_types")), WallpaperType(WallpaperType::allTypes));
    QCOMPARE(WallpaperType(WallpaperType::image).labelKey(), QStringLiteral("type_photo"));
    QVERIFY(WallpaperType(WallpaperType::video).searchesVideos());
    QVERIFY(!WallpaperType(WallpaperType::allTypes).searchesVideos());
    QVERIFY(!WallpaperType::fromRawValue(QStringLiteral("photo")));

    // Orientation keeps horizontal and vertical as its raw values. Only catalogueValue turns them
    // into the catalogue's landscape and portrait, and it is empty for allOrientations.
    QCOMPARE(WallpaperOrientation::allCases().first(), WallpaperOrientation::allOrientations);
    QCOMPARE(WallpaperOrientation(WallpaperOrientation::allOrientations).catalogueValue(), QString());
    QCOMPARE(WallpaperOrientation(WallpaperOrientation::horizontal).catalogueValue(), QStringLiteral("landscape"));
    QCOMPARE(WallpaperOrientation(WallpaperOrientation::vertical).catalogueValue(), QStringLiteral("portrait"));
    QCOMPARE(WallpaperOrientation(WallpaperOrientation::vertical).labelKey(), QStringLiteral("orientation_portrait"));
    QCOMPARE(WallpaperOrientation::fromRawValue(QStringLiteral("horizontal")),
             WallpaperOrientation(WallpaperOrientation::horizontal));
}

// Video titles are rebuilt from the photographer's name in the interface language, word order
// included, whatever English text alt stores. Photos keep their own alt, but the default title and
// an empty alt are replaced by the translated default.
void TestCatalogRecords::shownTitleSpeaksTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("isVideo");
    QTest::addColumn<QString>("alt"); // as the catalogue stores it
    QTest::addColumn<QString>("expected");
    const QString name = QStringLiteral("Anna Ölund");
    QTest::newRow("video in German") << "de" << true << QString(QStringLiteral("Video by ") + name)
                                     << QString(QStringLiteral("Video von ") + name);
    QTest::newRow("video, name first in Japanese") << "ja" << true << QString(QStringLiteral("Video by ") + name)
                                                   << QString(name + QStringLiteral(" によるビデオ"));
    QTest::newRow("photo with its own title") << "de" << false << "Brown rocks by the sea"
                                              << "Brown rocks by the sea";
    QTest::newRow("photo without a title") << "de" << false << "Wallpaper"
                                           << "Hintergrundbild";
    QTest::newRow("photo with an empty title") << "ar" << false << ""
                                               << "خلفية";
}

// localization must stay published while shownTitle runs, since that is where the title texts come
// from. The language is set before the item is built.
void TestCatalogRecords::shownTitleSpeaksTheInterfaceLanguage()
{
    QFETCH(QString, language);
    QFETCH(bool, isVideo);
    QFETCH(QString, alt);
    QFETCH(QString, expected);
    FakeUserDefaults defaults;
    LocalizationManager localization(defaults, {QStringLiteral("en")});
    SharedInstance<LocalizationManager>::Publication published{localization}; // the titles' texts come from it
    // Every code in the rows is expected to be known, since the result is dereferenced unchecked.
    localization.setLanguage(*LocalizationManager::fromCode(language));

    WallpaperItem item;
    item.id = isVideo ? QStringLiteral("video_7") : QStringLiteral("photo_7");
    item.isVideo = isVideo;
    item.alt = alt;
    item.photographer = QStringLiteral("Anna Ölund");
    QCOMPARE(shownTitle(item), expected);
    // Producing the title must leave the item's stored alt untouched.
    QCOMPARE(item.alt, alt);
}

MURALIS_TEST_MAIN(TestCatalogRecords)

} // namespace tst_catalogrecords

#include "tst_catalogrecords.moc"
