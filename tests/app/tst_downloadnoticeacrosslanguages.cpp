// A download's notice in the main window while the interface language changes under
// it: the card keeps showing the running download, and its end is told in the new
// language.

#include "support/TestMain.h"

#include "AppDelegateTestKit.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/PexelsPhoto.h"
#include "catalog/WallpaperItem.h"
#include "engine/DisplayTarget.h"
#include "engine/WallpaperManager.h"
#include "kit/CircularProgressView.h"
#include "kit/GlobalFloatingNotification.h"
#include "kit/Motion.h"
#include "kit/WallpaperSettingOverlay.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

namespace tst_downloadnoticeacrosslanguages {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

class TestDownloadNoticeAcrossLanguages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void runningDownloadKeepsItsNoticeThroughASwitch_data();
    void runningDownloadKeepsItsNoticeThroughASwitch();
};

void TestDownloadNoticeAcrossLanguages::runningDownloadKeepsItsNoticeThroughASwitch_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<bool>("thenSet");
    QTest::newRow("download, to French") << SupportedLanguage::french << false;
    QTest::newRow("download, to Arabic, right to left") << SupportedLanguage::arabic << false;
    QTest::newRow("download and set, to French") << SupportedLanguage::french << true;
    QTest::newRow("download and set, to Korean") << SupportedLanguage::korean << true;
}

void TestDownloadNoticeAcrossLanguages::runningDownloadKeepsItsNoticeThroughASwitch()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(bool, thenSet);
    FakeProgram program;
    LocalizationManager& localization = program.app().localization();
    const auto backToEnglish = qScopeGuard([&] { localization.setLanguage(SupportedLanguage::english); });
    MainWindow* window = program.addPagedMainWindow(true);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* card = window->findChild<GlobalFloatingNotification*>();
    QVERIFY(card);

    const WallpaperItem item
        = WallpaperItem::fromPhoto(*PexelsPhoto::fromJson(CatalogueFixtures::photo(7, program.rig.server.url())));
    // The picture trickles in over about two seconds; the first answer (the address
    // check) comes at once.
    QImage noise(1920, 1080, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate());
    QByteArray picture;
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "JPEG", 90);
    HttpResponse trickle = HttpResponse::bytes(picture, "image/jpeg");
    trickle.pieceSize = int(trickle.body.size() / 40) + 1;
    trickle.pieceDelayMs = 50;
    program.rig.server.route("GET", QStringLiteral("/media/photos/*"), trickle);
    std::optional<bool> result;
    if (thenSet)
        program.app().wallpapers().setWallpaper(item, DisplayTarget::all(),
                                                [&](const WallpaperManager::Result& r) { result = r.succeeded(); });
    else
        program.app().downloads().downloadWallpaper(item, QStringLiteral("large"));

    // The notice tells what runs, once: the download with its ring in the corner,
    // or the wait to set it in the centre card, with the download's progress.
    const char* runningKey = thenSet ? "downloading_will_set_as_wallpaper" : "downloading_photo";
    auto* centre = window->findChild<WallpaperSettingOverlay*>();
    QVERIFY(centre);
    const auto cardSays = [&](const char* key, SupportedLanguage in) {
        program.scheduler.advance(10ms);
        const QString text = localization.localizedString(QString::fromLatin1(key), in);
        if (thenSet)
            return centre->isCardShown() && !card->isCardShown() && centre->texts().join(u' ').contains(text);
        return card->isVisible() && card->texts().join(u' ').contains(text);
    };
    const auto shown = [&] {
        return thenSet ? (centre->progressRing() ? QStringLiteral("ring") : QStringLiteral("spinner"))
                       : card->indicatorKind();
    };
    const QString indicator = QStringLiteral("ring");
    const auto state = [&]() -> QString {
        return shown() + u' ' + card->texts().join(u'|') + QStringLiteral(" / ") + centre->texts().join(u'|');
    };
    QVERIFY2(
        program.rig.pumpUntil([&] { return cardSays(runningKey, SupportedLanguage::english) && shown() == indicator; }),
        qPrintable(state()));
    QVERIFY(program.app().downloads().isDownloading(thenSet ? QStringLiteral("photo_7_large2x")
                                                            : QStringLiteral("photo_7_large")));

    // The switch rebuilds the window's panels while the transfer runs; the card
    // stays, and speaks the new language.
    localization.setLanguage(language);
    QVERIFY2(program.rig.pumpUntil([&] { return cardSays(runningKey, language) && shown() == indicator; }),
             qPrintable(state()));
    QCOMPARE(window->findChildren<GlobalFloatingNotification*>().size(), 1);

    if (thenSet) {
        // The set ends with its answer to the caller, who tells the user.
        QVERIFY2(program.rig.pumpUntil([&] {
            program.scheduler.advance(10ms);
            return result.has_value();
        }),
                 qPrintable(state()));
        QCOMPARE(result, std::optional<bool>(true));
    } else {
        QVERIFY(program.rig.pumpUntil([&] {
            program.scheduler.advance(10ms);
            return program.app().library().isDownloaded(item, QStringLiteral("large"));
        }));
    }
}

MURALIS_TEST_MAIN(TestDownloadNoticeAcrossLanguages)

} // namespace tst_downloadnoticeacrosslanguages

#include "tst_downloadnoticeacrosslanguages.moc"
