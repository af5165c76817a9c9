// The preview sheet's rules as tables: which progress reports it follows, what its
// preview area shows, the custom size and the sheet's size.
#include "core/LocalizationManager.h"
#include "kit/SheetButton.h"
#include "screens/browse/CustomResolutionView.h"
#include "screens/browse/WallpaperPreviewView.h"

#include "support/HeardAlerts.h"
#include "support/TestMain.h"
#include <QLabel>
#include <QLineEdit>

namespace tst_previewrules {

using namespace muralis;

using State = WallpaperPreviewView::PreviewAreaState;

// Each slot pair is a Qt data-driven test. The _data slot fills a table with QTest::addColumn and
// QTest::newRow. The matching slot then runs once per row and reads the columns with QFETCH, using
// the same names and types.
class TestPreviewRules : public QObject {
    Q_OBJECT
private slots:
    void followsOnlyTheItemsProgress_data();
    void followsOnlyTheItemsProgress();
    void choosesWhatThePreviewAreaShows_data();
    void choosesWhatThePreviewAreaShows();
    void readsWholeNumbers_data();
    void readsWholeNumbers();
    void acceptsOnlySizesOfAtLeastOne_data();
    void acceptsOnlySizesOfAtLeastOne();
    void fitsTheSheetOnTheScreen_data();
    void fitsTheSheetOnTheScreen();
    void customSizeSheetSaysWhy_data();
    void customSizeSheetSaysWhy();
};

// These rows fix how acceptsProgress matches. A download id counts when the item's id is followed
// by an underscore and a suffix. The bare id does not count, and neither does a longer id that
// merely starts with the same characters. A video's id also matches behind a "video_" prefix.
void TestPreviewRules::followsOnlyTheItemsProgress_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("downloadId");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("its download") << "photo_1"
                                  << "photo_1_large" << true;
    // This row guards against prefix matching: "photo_12_large" begins with "photo_1" yet must be
    // refused.
    QTest::newRow("photo_12 is not photo_1") << "photo_1"
                                             << "photo_12_large" << false;
    QTest::newRow("the id alone") << "photo_1"
                                  << "photo_1" << false;
    QTest::newRow("its video preview fetch") << "video_5"
                                             << "video_video_5_medium" << true;
    QTest::newRow("a download of the video") << "video_5"
                                             << "video_5_original" << true;
    QTest::newRow("another video's fetch") << "video_5"
                                           << "video_video_55_medium" << false;
    // An id that opens with another word is refused, even though the item's download id appears
    // inside it.
    QTest::newRow("a notice key, not a download id") << "photo_1"
                                                     << "download_photo_1_large" << false;
}

// acceptsProgress and previewAreaState are static, so these rules are checked without building a
// preview view.
void TestPreviewRules::followsOnlyTheItemsProgress()
{
    QFETCH(QString, item);
    QFETCH(QString, downloadId);
    QFETCH(bool, accepted);
    QCOMPARE(WallpaperPreviewView::acceptsProgress(item, downloadId), accepted);
}

// The rows read as a precedence. Setting the wallpaper overrides everything and shows the media.
// Otherwise a download beats loading, loading alone shows the spinner, and with nothing running
// the media shows.
void TestPreviewRules::choosesWhatThePreviewAreaShows_data()
{
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("downloading");
    QTest::addColumn<bool>("setting");
    QTest::addColumn<State>("state");
    QTest::newRow("loading") << true << false << false << State::spinner;
    QTest::newRow("a download wins over loading") << true << true << false << State::downloadProgress;
    QTest::newRow("downloading") << false << true << false << State::downloadProgress;
    QTest::newRow("nothing runs") << false << false << false << State::media;
    QTest::newRow("setting while loading") << true << false << true << State::media;
    QTest::newRow("setting while downloading") << false << true << true << State::media;
    QTest::newRow("all three") << true << true << true << State::media;
}

void TestPreviewRules::choosesWhatThePreviewAreaShows()
{
    QFETCH(bool, loading);
    QFETCH(bool, downloading);
    QFETCH(bool, setting);
    QFETCH(State, state);
    QCOMPARE(WallpaperPreviewView::previewAreaState(loading, downloading, setting), state);
}

// These rows fix the syntax parseWholeNumber accepts: at most one leading + or - sign, then ASCII
// digits only, with no blanks or decimal point. The value must also fit in qint64, so
// 9223372036854775807 parses and one more is refused rather than wrapped. Refused rows carry 0 as
// a filler that is never compared.
void TestPreviewRules::readsWholeNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << "1920" << true << qint64(1920);
    QTest::newRow("plus sign") << "+1920" << true << qint64(1920);
    QTest::newRow("minus sign") << "-5" << true << qint64(-5);
    QTest::newRow("zero") << "0" << true << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("a sign alone") << "+" << false << qint64(0);
    QTest::newRow("letters") << "19a0" << false << qint64(0);
    QTest::newRow("leading blank") << " 1920" << false << qint64(0);
    QTest::newRow("trailing blank") << "1920 " << false << qint64(0);
    QTest::newRow("decimal") << "19.5" << false << qint64(0);
    QTest::newRow("largest 64-bit") << "9223372036854775807" << true << qint64(9223372036854775807LL);
    QTest::newRow("beyond 64 bits") << "9223372036854775808" << false << qint64(0);
    // These are decimal digits in Unicode, yet they are refused, so only ASCII digits count.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢٣") << false << qint64(0);
}

void TestPreviewRules::readsWholeNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, parses);
    QFETCH(qint64, value);
    // An empty optional means refused, which keeps a valid "0" distinct from a failure.
    const std::optional<qint64> parsed = CustomResolutionView::parseWholeNumber(text);
    QCOMPARE(parsed.has_value(), parses);
    // The value is read only when a parse is expected, since dereferencing an empty optional is
    // undefined behaviour.
    if (parses)
        QCOMPARE(*parsed, value);
}

// Each row is checked twice. The two-argument isAcceptableSize needs both texts to parse to at
// least 1. The three-argument form also caps width and height, each against the bound's matching
// side. For example, 1080x1920 passes within 3840x2160 because 1080 ≤ 3840 and 1920 ≤ 2160, while
// 3841x2160 fails only the cap.
void TestPreviewRules::acceptsOnlySizesOfAtLeastOne_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("acceptedWithin3840x2160"); // the size of the photo it is cut from
    QTest::newRow("the item's size") << "3840"
                                     << "2160" << true << true;
    QTest::newRow("wider than the photo") << "3841"
                                          << "2160" << true << false;
    QTest::newRow("taller than the photo") << "1000"
                                           << "2161" << true << false;
    QTest::newRow("upright inside a landscape photo") << "1080"
                                                      << "1920" << true << true;
    QTest::newRow("one by one") << "1"
                                << "1" << true << true;
    QTest::newRow("zero width") << "0"
                                << "1080" << false << false;
    QTest::newRow("negative height") << "1920"
                                     << "-5" << false << false;
    QTest::newRow("empty width") << ""
                                 << "1080" << false << false;
    QTest::newRow("letters") << "abc"
                             << "1080" << false << false;
}

void TestPreviewRules::acceptsOnlySizesOfAtLeastOne()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(bool, accepted);
    QFETCH(bool, acceptedWithin3840x2160);
    QCOMPARE(CustomResolutionView::isAcceptableSize(width, height), accepted);
    QCOMPARE(CustomResolutionView::isAcceptableSize(width, height, QSize(3840, 2160)), acceptedWithin3840x2160);
}

// The rows agree with width = min(1300, available − 32) and height = min(1000, available − 48).
// For example, 1024x700 gives 992x652, and 1366x740 keeps the 1300 cap but drops to 692 high.
void TestPreviewRules::fitsTheSheetOnTheScreen_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("sheet");
    QTest::newRow("room enough") << QSize(1920, 1080) << QSize(1300, 1000);
    QTest::newRow("a laptop screen") << QSize(1366, 740) << QSize(1300, 692);
    QTest::newRow("small") << QSize(1024, 700) << QSize(992, 652);
}

void TestPreviewRules::fitsTheSheetOnTheScreen()
{
    QFETCH(QSize, available);
    QFETCH(QSize, sheet);
    QCOMPARE(WallpaperPreviewView::sheetSize(available), sheet);
}

// Zero and letters share one message, while an empty field gets its own prompt.
void TestPreviewRules::customSizeSheetSaysWhy_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("reason"); // the text's key, or "at most" for the photo's size
    QTest::newRow("a size it can have") << "1920"
                                        << "";
    QTest::newRow("letters") << "wide"
                             << "custom_size_whole_numbers";
    QTest::newRow("empty") << ""
                           << "enter_custom_resolution";
    QTest::newRow("zero") << "0"
                          << "custom_size_whole_numbers";
    // 99999 is wider than the 3840-wide photo built below, so the refusal is the limit caption's
    // text.
    QTest::newRow("past the photo") << "99999"
                                    << "at most";
}

// Beside a size it cannot download, the sheet says why, and its fields tell a
// screen reader the same; the download button waits.
void TestPreviewRules::customSizeSheetSaysWhy()
{
    QFETCH(QString, width);
    QFETCH(QString, reason);
    // The photo's 3840x2560 sets the largest size the sheet accepts, so a width of 1920 fits and
    // 99999 does not.
    WallpaperItem photo;
    photo.id = QStringLiteral("7");
    photo.width = 3840;
    photo.height = 2560;
    int downloads = 0;
    // The download callback only counts calls; the width and height it receives are ignored here.
    CustomResolutionView sheet(photo, QString(), QString(), [&](int, int) { ++downloads; });
    sheet.show();
    // The window must be exposed before the checks, because isVisible on the captions depends on
    // the sheet being shown.
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    sheet.widthField()->setText(width);
    // The empty reason maps to no text, "at most" maps to the sheet's own limit caption, and any
    // other key maps to its localized string through L.
    const QString expected = reason.isEmpty() ? QString()
        : reason == QLatin1String("at most")  ? sheet.limitCaption()->text()
                                              : L(reason);
    // The refusal caption is visible exactly when a reason exists, and it shows that reason.
    QCOMPARE(sheet.refusalCaption()->isVisible(), !expected.isEmpty());
    QCOMPARE(sheet.refusalCaption()->text(), expected);
    // The fields tell the reason, else the largest size there is.
    const QString described = expected.isEmpty() ? sheet.limitCaption()->text() : expected;
    // Both fields carry the same description, so a screen reader hears it from either one.
    QCOMPARE(sheet.widthField()->accessibleDescription(), described);
    QCOMPARE(sheet.heightField()->accessibleDescription(), described);
    // The download button stays disabled while the size is refused.
    QCOMPARE(sheet.downloadButton()->isEnabled(), expected.isEmpty());
    if (!expected.isEmpty()) {
        // Enter, which presses no button now, is answered with the reason.
        test::HeardAlerts heard;
        // Return is sent to the width field; heard must then hold exactly the one reason,
        // announced once.
        QTest::keyClick(sheet.widthField(), Qt::Key_Return);
        QCOMPARE(heard.texts(), QStringList{expected});
        // The refused Enter must not close the sheet.
        QVERIFY(sheet.isVisible());
    }
    // confirmDownload is called even for refused sizes, so this path is covered too: the callback
    // runs once for an accepted size and never for a refused one.
    sheet.confirmDownload();
    QCOMPARE(downloads, expected.isEmpty() ? 1 : 0);
}

MURALIS_TEST_MAIN(TestPreviewRules)

} // namespace tst_previewrules

#include "tst_previewrules.moc"
