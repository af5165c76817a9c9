// The settings page as a whole: its six sections and sixteen cards, the search
// that narrows them, the cache size measured off the main thread, the card
// frame, and screenshots in English and German.

#include "app/CompactLanguageSwitcher.h"
#include "app/ContentView.h"
#include "app/LanguageChangeListener.h"
#include "app/PageRegistry.h"
#include "catalog/CacheFolder.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/ThumbnailCache.h"
#include "core/LocalizationManager.h"
#include "kit/ClampedLabel.h"
#include "kit/Motion.h"
#include "screens/ScreenPages.h"
#include "screens/settings/PexelsApiKeySetting.h"
#include "screens/settings/SettingsItemRow.h"
#include "screens/settings/SettingsPageRig.h"
#include "screens/settings/SettingsSearchField.h"
#include "screens/settings/SettingsSection.h"
#include "support/HeardAlerts.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace tst_settingsview {

using namespace muralis;
using namespace muralis::test;

namespace {

// Creates the parent folders first, so a path several folders deep can be written, then fills the
// file with size bytes of 'x' so that it takes exactly size bytes. QVERIFY here leaves only this
// helper on a failed open: the test is marked failed but the caller goes on.
void writeFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

// Saves the page scrolled from top to bottom, one screen at a time.
void saveScrolledShots(SettingsPageRig& rig, const QString& prefix)
{
    // Each step is the viewport height less 80, so two shots in a row share an 80-pixel strip. A
    // 600-pixel viewport gives values 0, 520, 1040 and so on, each clamped to the bar's maximum.
    QScrollBar* bar = rig.page->scrollArea()->verticalScrollBar();
    const int step = rig.page->scrollArea()->viewport()->height() - 80;
    int shot = 0;
    // The loop stops only after a shot was taken at the maximum, so the last picture always shows
    // the bottom of the page. A page that does not scroll (maximum 0) gives a single shot.
    for (int value = 0;; value += step) {
        bar->setValue(std::min(value, bar->maximum()));
        QVERIFY(rig.host->grab().save(outputFolder() + QStringLiteral("/%1_%2.png").arg(prefix).arg(++shot)));
        if (value >= bar->maximum())
            break;
    }
    // Scrolling back to the top lets the grabs that follow start from the first screen.
    bar->setValue(0);
}

} // namespace

// QtTest runs these slots in the order they are declared. Each slot with a _data twin runs once
// per row that its twin adds.
class TestSettingsView : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any test. The later checks that read a value such as hoverAmount right
    // after a change depend on Motion staying off for the whole run.
    void initTestCase() { Motion::setEnabled(false); }
    void sixSectionsOfSixteenCards();
    void searchNarrowsTheCards_data();
    void searchNarrowsTheCards();
    void searchIgnoresAccentsAndSaysWhenNothingMatches_data();
    void searchIgnoresAccentsAndSaysWhenNothingMatches();
    void anotherPageCanRevealTheKeyRow();
    void cacheSizeArrivesWhenMeasured();
    void cacheSizeFollowsTheCache_data();
    void cacheSizeFollowsTheCache();
    void cardKeepsItsControlBetween200And280();
    void longDescriptionEndsAfterTwoLines();
    void labelsShowWholeInEveryLanguage_data();
    void labelsShowWholeInEveryLanguage();
    void contentScrollsClearOfTheLanguageMenu_data();
    void contentScrollsClearOfTheLanguageMenu();
    void registeredAsTheSettingsPage();
    void languageSwitchKeepsTheScrolledPlace_data();
    void languageSwitchKeepsTheScrolledPlace();
    void desktopIconsRowOnlyWhereItActs();
    void screenshots();
};

// Compares the section titles in order, then fourteen visible card titles. The two further rows
// are only checked as absent, by their object names.
void TestSettingsView::sixSectionsOfSixteenCards()
{
    SettingsPageRig rig;
    SettingsView& page = rig.showPage();
    QStringList titles;
    for (SettingsSection* section : page.sections())
        titles << section->title();
    QCOMPARE(titles,
             (QStringList{QStringLiteral("🖼️ Wallpaper Settings"), QStringLiteral("📁 Folder Settings"),
                          QStringLiteral("🧹 Cache Management"), QStringLiteral("🔋 Energy Saving Mode"),
                          QStringLiteral("🔑 API Settings"), QStringLiteral("⚙️ App Behavior")}));
    // The list is compared whole, so both the order of the cards from top to bottom and their
    // count matter.
    QCOMPARE(page.visibleCardTitles(),
             (QStringList{QStringLiteral("Wallpaper Change Frequency"), QStringLiteral("Wallpaper Change Mode"),
                          QStringLiteral("Wallpaper Source"), QStringLiteral("Download Folder"),
                          QStringLiteral("Local Wallpaper Folder"), QStringLiteral("Cache Information"),
                          QStringLiteral("Cache Cleanup Frequency"), QStringLiteral("Energy Saving Mode"),
                          QStringLiteral("Video Frame Rate"), QStringLiteral("Dynamic Wallpaper Volume"),
                          QStringLiteral("Pexels API Key"), QStringLiteral("Hide Desktop Icons"),
                          QStringLiteral("Launch at Login"), QStringLiteral("Check for Updates Automatically")}));
    // Linux has no Dock and no menu bar to follow: those settings have no row.
    QVERIFY(!page.findChild<QWidget*>(QStringLiteral("DockIconSetting")));
    QVERIFY(!page.findChild<QWidget*>(QStringLiteral("ImprovedMenuBarSyncSetting")));
    QCOMPARE(page.searchField()->field()->placeholderText(), QStringLiteral("Search settings"));
}

// The online page's way to the key: the key's card comes into view, even past a
// search that hid it, and its field takes the focus.
void TestSettingsView::anotherPageCanRevealTheKeyRow()
{
    SettingsPageRig rig;
    // A short window shows only part of the page at a time. This makes the later check that the
    // card lies inside the viewport a real test of the scroll.
    SettingsView& page = rig.showPage(QSize(1000, 420));
    // hasFocus is only true in an active window, so the focus check at the end needs the window to
    // be active first.
    rig.host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rig.host.get()));
    // By the table below, "frequency" leaves only the two frequency cards, so the key's card
    // starts hidden.
    page.setSearchText(QStringLiteral("frequency"));
    SettingsItemRow* card = page.card(QStringLiteral("PexelsApiKeySetting"));
    QVERIFY(!card->isVisibleTo(&page));

    emit rig.context.routes().revealSettingsRow(QStringLiteral("PexelsApiKeySetting"));
    // runPending runs what the page queued on the rig's scheduler, and processEvents lets the
    // layouts and the scroll settle before the geometry is read.
    rig.scheduler.runPending();
    QCoreApplication::processEvents();
    QVERIFY(page.searchText().isEmpty());
    QWidget* viewport = page.scrollArea()->viewport();
    // The card's rectangle in viewport coordinates must lie wholly inside the viewport. On failure
    // the message prints where it ended up.
    const QRect shown(card->mapTo(viewport, QPoint(0, 0)), card->size());
    QVERIFY2(viewport->rect().contains(shown),
             qPrintable(QStringLiteral("card at %1,%2 %3x%4")
                            .arg(shown.x())
                            .arg(shown.y())
                            .arg(shown.width())
                            .arg(shown.height())));
    QLineEdit* field = page.row<PexelsApiKeySetting>(QStringLiteral("PexelsApiKeySetting"))->keyField();
    QVERIFY(field->hasFocus());
}

// sections is the number of sections left visible. An empty cards list with 6 sections stands for
// "every card", and an empty list with 0 sections stands for "none", as read at the comparison in
// the test.
void TestSettingsView::searchNarrowsTheCards_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<int>("sections");
    const auto en = SupportedLanguage::english;
    QTest::newRow("empty shows all") << en << "" << QStringList{} << 6;
    // Blanks alone count as no search at all, so every card stays visible.
    QTest::newRow("blanks show all") << en << "   " << QStringList{} << 6;
    // Upper-case text still matches, and its two matches lie in two different sections, hence 2.
    QTest::newRow("title, any case") << en << "FREQUENCY"
                                     << QStringList{QStringLiteral("Wallpaper Change Frequency"),
                                                    QStringLiteral("Cache Cleanup Frequency")}
                                     << 2;
    // "log in" matches only one card.
    QTest::newRow("description") << en << "log in" << QStringList{QStringLiteral("Launch at Login")} << 1;
    QTest::newRow("the cache size in the description")
        << en << "cache size" << QStringList{QStringLiteral("Cache Information")} << 1;
    QTest::newRow("title and description") << en << "hide" << QStringList{QStringLiteral("Hide Desktop Icons")} << 1;
    // No row mentions the Dock, so the search finds nothing and every section hides.
    QTest::newRow("no Dock on Linux") << en << "dock" << QStringList{} << 0;
    QTest::newRow("no match hides every section") << en << "zebra" << QStringList{} << 0;
    // The search runs on the translated texts, so a German word finds the German title.
    QTest::newRow("German texts") << SupportedLanguage::german << "symbol"
                                  << QStringList{QStringLiteral("Desktop-Symbole ausblenden")} << 1;
}

// An empty card means no card may match, which selects the no-match branch of the test.
void TestSettingsView::searchIgnoresAccentsAndSaysWhenNothingMatches_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("card");
    QTest::newRow("French key without its accent") << SupportedLanguage::french << "cle"
                                                   << "Clé API Pexels";
    QTest::newRow("French key typed in capitals") << SupportedLanguage::french << "CLÉ"
                                                  << "Clé API Pexels";
    QTest::newRow("German without umlaut") << SupportedLanguage::german << "schlussel"
                                           << "Pexels-API-Schlüssel";
    // "wlasnego" is not in the card's title, so this row passes only if the search also looks at
    // another text of the card.
    QTest::newRow("Polish without the stroke") << SupportedLanguage::polish << "wlasnego"
                                               << "Klucz API Pexels";
    QTest::newRow("Vietnamese without tones") << SupportedLanguage::vietnamese << "khoa api"
                                              << "Khóa API Pexels";
    // Even an accented search word must come back in the no-match message and in the alert.
    QTest::newRow("nothing matches") << SupportedLanguage::french << "zèbre"
                                     << "";
}

void TestSettingsView::searchIgnoresAccentsAndSaysWhenNothingMatches()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(QString, text);
    QFETCH(QString, card);
    SettingsPageRig rig;
    rig.app().localization().setLanguage(language);
    SettingsView& page = rig.showPage();
    // Before anything is typed there is no no-match message.
    QVERIFY(page.noMatchText().isEmpty());
    QLineEdit* field = page.searchField()->field();
    field->setFocus();
    // HeardAlerts is created after the page is shown, so it only collects what the typing
    // announces.
    test::HeardAlerts heard;
    // Typed as an input method hands over accented letters.
    field->insert(text);
    if (card.isEmpty()) {
        QVERIFY(page.visibleCardTitles().isEmpty());
        // The no-match message quotes the typed text, and the message is printed on failure.
        QVERIFY2(page.noMatchText().contains(text), qPrintable(page.noMatchText()));
        QVERIFY(page.findChild<QLabel*>(QStringLiteral("settingsNoMatch"))->isVisibleTo(&page));
        // Heard once, when the rows run out, not again at the next letter.
        field->insert(QStringLiteral("x"));
        QCOMPARE(heard.texts().size(), 1);
        QVERIFY(heard.texts().first().contains(text));
    } else {
        QVERIFY2(page.visibleCardTitles().contains(card), qPrintable(page.visibleCardTitles().join(u'|')));
        QVERIFY(page.noMatchText().isEmpty());
        // Finding a card announces nothing.
        QVERIFY(heard.texts().isEmpty());
    }
    // The field's clear button is a named stop of Tab; Escape clears the search as well.
    auto* clearButton = field->findChild<QToolButton*>();
    // The & test requires the button's focus policy to include Tab focus.
    QVERIFY(clearButton && (clearButton->focusPolicy() & Qt::TabFocus));
    // The button's accessible name is the localized "clear" text.
    QCOMPARE(clearButton->accessibleName(), L(QStringLiteral("clear")));
    // Escape must empty the field and remove the no-match message.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(field->text().isEmpty());
    QVERIFY(page.noMatchText().isEmpty());
}

void TestSettingsView::searchNarrowsTheCards()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(QString, text);
    QFETCH(QStringList, cards);
    QFETCH(int, sections);
    SettingsPageRig rig;
    rig.app().localization().setLanguage(language);
    SettingsView& page = rig.showPage();
    const QStringList all = page.visibleCardTitles();
    // Fourteen cards show before any search, whatever the language.
    QCOMPARE(all.size(), 14);
    QLineEdit* field = page.searchField()->field();
    field->setFocus();
    // keyClicks types one key at a time, so the search runs at every letter, not only on the whole
    // text.
    QTest::keyClicks(field, text);
    // searchText keeps the text as typed, blanks included, such as "   ".
    QCOMPARE(page.searchText(), text);
    // For "zebra" the row holds {} and 0, so the expected list is {}. For "" it holds {} and 6, so
    // the expected list is all.
    QCOMPARE(page.visibleCardTitles(), cards.isEmpty() && sections == 6 ? all : cards);
    int shownSections = 0;
    for (SettingsSection* section : page.sections())
        shownSections += section->isVisibleTo(&page) ? 1 : 0;
    QCOMPARE(shownSections, sections);
    // Clearing the field shows everything again.
    field->clear();
    QCOMPARE(page.visibleCardTitles(), all);
    // rig.saves stays 0, so searching stores no setting.
    QCOMPARE(rig.saves, 0);
}

void TestSettingsView::cacheSizeArrivesWhenMeasured()
{
    SettingsPageRig rig;
    const CacheFolder& cache = rig.app().cacheFolder();
    // Thumbnail and video caches hold 1536 + 512 = 2048 bytes, the size expected below.
    writeFile(QDir(cache.thumbnailCacheDirectory()).filePath(QStringLiteral("thumb_photo_1.jpg")), 1536);
    writeFile(QDir(cache.videoCacheDirectory()).filePath(QStringLiteral("video_1_small.mp4")), 512);
    // The downloads are not the cache.
    writeFile(QDir(rig.app().library().downloadsFolderPath()).filePath(QStringLiteral("photo_1_large2x.jpg")), 100'000);

    // The page is built and shown by hand, not through showPage, so its state can be read before
    // the scheduler runs the measurement.
    rig.page = new SettingsView(SettingsServices::from(rig.pageServices()), rig.context);
    rig.show(rig.page.data());
    // Until the measurement ends the description ends with ": ".
    QVERIFY(rig.page->isMeasuringCache());
    QCOMPARE(rig.page->card(QStringLiteral("CacheInfoSetting"))->subtitle(), QStringLiteral("Current cache size: "));
    rig.scheduler.runPending();
    // The expected text comes from the same formatter, so the check does not depend on how units
    // are written.
    const QString size = SettingsManager::formatByteCount(2048);
    QCOMPARE(rig.page->cacheSize(), size);
    QCOMPARE(rig.page->card(QStringLiteral("CacheInfoSetting"))->subtitle(),
             QStringLiteral("Current cache size: ") + size);

    // A change of a setting leaves it as it is; showing the page again measures again.
    writeFile(QDir(cache.videoCacheDirectory()).filePath(QStringLiteral("video_2_medium.mp4")), 4096);
    // A setting change followed by runPending must leave the old 2048 value, even though a
    // 4096-byte file was just added.
    rig.settings().setEnergySavingMode(EnergySavingMode::aggressive);
    rig.scheduler.runPending();
    QCOMPARE(rig.page->cacheSize(), size);
    // Hiding and showing again measures anew: 2048 + 4096 = 6144 bytes.
    rig.page->hide();
    rig.page->show();
    rig.scheduler.runPending();
    QCOMPARE(rig.page->cacheSize(), SettingsManager::formatByteCount(2048 + 4096));

    // An empty cache shows the size of nothing.
    QVERIFY(QDir(cache.cacheDirectory()).removeRecursively());
    rig.page->refreshCacheSize();
    rig.scheduler.runPending();
    QCOMPARE(rig.page->card(QStringLiteral("CacheInfoSetting"))->subtitle(), QStringLiteral("Current cache size: 0 B"));
}

void TestSettingsView::cacheSizeFollowsTheCache_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a download ended") << "download";
    QTest::newRow("the cache kept a thumbnail") << "thumbnail";
}

// While the page shows, the size follows what the cache holds: it is measured again
// after each download and each file the cache keeps.
void TestSettingsView::cacheSizeFollowsTheCache()
{
    // The row names which of two events the size must follow.
    QFETCH(QString, change);
    SettingsPageRig rig;
    CacheFolder& cache = rig.app().cacheFolder();
    writeFile(QDir(cache.videoCacheDirectory()).filePath(QStringLiteral("video_1_small.mp4")), 2048);
    SettingsView& page = rig.showPage();
    rig.scheduler.runPending();
    // The first measurement after showing gives the 2048-byte starting size.
    QCOMPARE(page.cacheSize(), SettingsManager::formatByteCount(2048));

    if (change == u"download") {
        writeFile(QDir(cache.videoCacheDirectory()).filePath(QStringLiteral("video_2_small.mp4")), 4096);
        // A default-built outcome is enough, so the content of the outcome does not decide the
        // re-measure.
        emit rig.app().downloads().downloadFinished(DownloadOutcome{});
    } else {
        WallpaperItem item;
        item.id = QStringLiteral("photo_7");
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // The thumbnail cache writes the picture under the item's id, which adds a file to the
        // cache.
        rig.app().thumbnails().cacheThumbnail(picture, item);
    }
    // pumpUntil polls, running the scheduler each time, until the size differs from the starting
    // 2048.
    QVERIFY(rig.pumpUntil([&] {
        rig.scheduler.runPending();
        return page.cacheSize() != SettingsManager::formatByteCount(2048);
    }));
    // The expected size is summed from the clearable folders themselves, so the encoded
    // thumbnail's byte count need not be known.
    QCOMPARE(page.cacheSize(), SettingsManager::formatByteCount(CacheFolder::folderBytes(cache.clearableFolders())));
}

void TestSettingsView::cardKeepsItsControlBetween200And280()
{
    SettingsPageRig rig;
    SettingsView& page = rig.showPage();
    // A middle, a narrow and a wide window. At each size, every card's control must be 200 to 280
    // pixels wide and end inside its card.
    for (QSize size : {QSize(1100, 820), QSize(700, 600), QSize(1900, 900)}) {
        rig.host->resize(size);
        // Without this the widths would still be those of the previous size.
        QCoreApplication::processEvents(); // the layouts take the new size
        for (SettingsSection* section : page.sections()) {
            for (SettingsItemRow* card : section->rows()) {
                const int width = card->content()->width();
                QVERIFY2(width >= 200 && width <= 280,
                         qPrintable(card->title() + QStringLiteral(": ") + QString::number(width)));
                QVERIFY2(card->content()->geometry().right() < card->width(), qPrintable(card->title()));
            }
        }
    }
}

void TestSettingsView::longDescriptionEndsAfterTwoLines()
{
    // The description is 60 repeats of "word ", 300 characters in all, far more than two lines at
    // 640 pixels wide.
    SettingsItemRow card(
        {QStringLiteral("A title that is long enough to wrap onto a second line when the card is narrow"),
         QString(60, u'w').replace(u'w', QStringLiteral("word ")), new QWidget});
    card.resize(640, 200);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // shownSubtitleLines gives the lines actually drawn. The description stops at two, and the
    // second ends with an ellipsis.
    const QStringList lines = card.shownSubtitleLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.last().endsWith(QStringLiteral("…")));
    // The title wraps instead of being cut.
    QVERIFY(card.titleLabel()->wordWrap());
    // Hovering and leaving brings every value back to rest.
    card.setHovered(true);
    // With Motion off, the hover value lands at 1.0 and back at 0.0 at once.
    QCOMPARE(card.hoverAmount(), 1.0);
    card.setHovered(false);
    QCOMPARE(card.hoverAmount(), 0.0);
    // A section without cards still shows its title.
    SettingsSection empty(QStringLiteral("🔋 Empty"), {});
    QCOMPARE(empty.rows().size(), 0);
    // The leading emoji and its space are left out of the shown title.
    QCOMPARE(empty.titleLabel()->text(), QStringLiteral("Empty"));
    // An empty search on a section without rows reports 0, and the section still does not hide.
    QCOMPARE(empty.applySearch(QString()), 0);
    QVERIFY(!empty.isHidden());
}

void TestSettingsView::contentScrollsClearOfTheLanguageMenu_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::newRow("English") << SupportedLanguage::english;
    // Arabic is laid out right to left, so the menu sits at the top-left corner there.
    QTest::newRow("Arabic") << SupportedLanguage::arabic;
    QTest::newRow("Japanese") << SupportedLanguage::japanese;
}

// The window's language menu floats over the page's top trailing corner: at no
// scroll position does any of the page's content show beneath it.
void TestSettingsView::contentScrollsClearOfTheLanguageMenu()
{
    QFETCH(SupportedLanguage, language);
    SettingsPageRig rig;
    rig.app().localization().setLanguage(language);
    SettingsView& page = rig.showPage();
    // A new switcher's size hint stands for the size of the menu over the page.
    const QSize menu = CompactLanguageSwitcher(rig.app().localization()).sizeHint();
    // Where the menu is in the page's own coordinates (the page panel starts PanelMargin in).
    const int inset = ContentView::LanguageMenuRight - ContentView::PanelMargin;
    const int top = ContentView::LanguageMenuTop - ContentView::PanelMargin;
    // visualRect mirrors the rectangle when the page runs right to left.
    const QRect menuRect
        = QStyle::visualRect(page.layoutDirection(), page.rect(),
                             QRect(page.width() - inset - menu.width(), top, menu.width(), menu.height()));
    QWidget* viewport = page.scrollArea()->viewport();
    // Only the part of a widget inside the viewport can show, so each widget is clipped to this
    // rectangle before the overlap test.
    const QRect shown(viewport->mapTo(&page, QPoint(0, 0)), viewport->size());
    QScrollBar* bar = page.scrollArea()->verticalScrollBar();
    // A page that does not scroll would test only one position.
    QVERIFY(bar->maximum() > 0);
    QStringList covered;
    // Steps of 10 pixels. Going up to maximum + 10, clamped, makes sure the last position checked
    // is the maximum itself.
    for (int position = 0; position <= bar->maximum() + 10; position += 10) {
        bar->setValue(std::min(position, bar->maximum()));
        for (QWidget* widget : page.findChildren<QWidget*>()) {
            // Only buttons, labels, line edits and combo boxes count as content. Frames and
            // backgrounds may lie under the menu.
            const bool content = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget)
                || qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget);
            // Widgets outside the scroll area's viewport do not scroll and are left out.
            if (!content || !widget->isVisibleTo(&page) || !viewport->isAncestorOf(widget))
                continue;
            const QRect at = QRect(widget->mapTo(&page, QPoint(0, 0)), widget->size()).intersected(shown);
            if (at.intersects(menuRect))
                covered << QStringLiteral("%1 at %2").arg(widget->objectName(), QString::number(bar->value()));
        }
    }
    // On failure the first five overlaps are printed, each with its scroll value.
    QVERIFY2(covered.isEmpty(), qPrintable(covered.mid(0, 5).join(QStringLiteral(", "))));
}

void TestSettingsView::languageSwitchKeepsTheScrolledPlace_data()
{
    QTest::addColumn<SupportedLanguage>("from");
    QTest::addColumn<SupportedLanguage>("to");
    QTest::newRow("English to Spanish") << SupportedLanguage::english << SupportedLanguage::spanish;
    QTest::newRow("Thai to German") << SupportedLanguage::thai << SupportedLanguage::german;
    // The rows mix scripts and directions, including right to left.
    QTest::newRow("Arabic to Japanese") << SupportedLanguage::arabic << SupportedLanguage::japanese;
}

// The page is made anew in the new language, scrolled to where the old one was:
// the card at the top of the view stays there.
void TestSettingsView::languageSwitchKeepsTheScrolledPlace()
{
    QFETCH(SupportedLanguage, from);
    QFETCH(SupportedLanguage, to);
    SettingsPageRig rig;
    rig.app().localization().setLanguage(from);
    // The listener builds its content from the factory, and per the note above it builds it anew
    // on each language change.
    auto* listener = new LanguageChangeListener(
        [&rig] { return new SettingsView(SettingsServices::from(rig.pageServices()), rig.context); },
        rig.app().localization());
    rig.show(listener, QSize(920, 740));
    rig.scheduler.runPending();
    // page() asks the listener each time, because a language change replaces the page it held.
    const auto page = [listener] { return qobject_cast<SettingsView*>(listener->content()); };
    // The cache's row, halfway down the page, at the view's top.
    const auto cardTop = [&] {
        QWidget* row = page()->findChild<QWidget*>(QStringLiteral("CacheInfoSetting"));
        return row->mapTo(page()->scrollArea()->viewport(), QPoint(0, 0)).y();
    };
    QScrollBar* bar = page()->scrollArea()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // Adding the row's offset scrolls it to the top. A row 600 pixels down at value 0 gives value
    // 600 and a top of 0.
    bar->setValue(bar->value() + cardTop());
    QVERIFY(bar->value() > 0);
    const int before = cardTop();
    QCOMPARE(before, 0);

    rig.app().localization().setLanguage(to);
    // Waits up to 2000 ms until a new page exists and has been scrolled away from the top.
    QVERIFY(rig.pumpUntil([&] { return page() && page()->scrollArea()->verticalScrollBar()->value() > 0; }, 2000));
    QCoreApplication::processEvents(); // the new page's layouts settle
    // A 2-pixel slack allows for rounding in the rebuilt layouts.
    QVERIFY2(std::abs(cardTop() - before) <= 2,
             qPrintable(QStringLiteral("card at %1, was at %2").arg(cardTop()).arg(before)));
    rig.app().localization().setLanguage(SupportedLanguage::english);
}

void TestSettingsView::registeredAsTheSettingsPage()
{
    SettingsPageRig rig;
    PageRegistry registry;
    registerScreenPages(registry);
    // The registry builds the page with the host as parent. It is deleted here, so it does not
    // outlive the test's rig.
    QWidget* page = registry.make(MenuItem::settings, rig.context, rig.host.get());
    QVERIFY(qobject_cast<SettingsView*>(page));
    delete page;
}

// A desktop without icons to hide (Plasma, GNOME Shell without an icon extension)
// has no "Hide Desktop Icons" row, also not in a search; it comes back once the
// desktop has such a setting.
void TestSettingsView::desktopIconsRowOnlyWhereItActs()
{
    SettingsPageRig rig;
    // The desktop reports no icon setting before the page is built. Advancing one second lets the
    // availability check finish.
    rig.icons.supported = false;
    SettingsView& page = rig.showPage();
    rig.scheduler.advance(std::chrono::seconds(1));
    const QString title = QStringLiteral("Hide Desktop Icons");
    QVERIFY(!page.visibleCardTitles().contains(title));
    QVERIFY(page.visibleCardTitles().contains(QStringLiteral("Launch at Login")));
    page.setSearchText(QStringLiteral("desktop icons"));
    // The search cannot bring the row back either: nothing matches "desktop icons".
    QVERIFY(page.visibleCardTitles().isEmpty());
    page.setSearchText(QString());

    rig.icons.supported = true;
    // After a new check finds the setting, the row appears on the same page without building it
    // again.
    rig.app().desktopIcons().checkAvailability();
    rig.scheduler.advance(std::chrono::seconds(1));
    QVERIFY(page.visibleCardTitles().contains(title));
}

void TestSettingsView::screenshots()
{
    {
        SettingsPageRig rig;
        // A 3 MiB file makes the download folder non-empty for the shots.
        writeFile(QDir(rig.settings().downloadFolder()).filePath(QStringLiteral("a.jpg")), 3 * 1024 * 1024);
        SettingsView& page = rig.showPage();
        // The cache measurement ends before the first shot.
        rig.scheduler.runPending();
        saveScrolledShots(rig, QStringLiteral("settings_en"));

        page.card(QStringLiteral("WallpaperChangeModeSetting"))->setHovered(true);
        page.searchField()->field()->setFocus();
        QCoreApplication::processEvents();
        QVERIFY(rig.host->grab().save(outputFolder() + QStringLiteral("/settings_en_hover_focus.png")));
        // Hover is turned off again so the search shot shows no hovered card.
        page.card(QStringLiteral("WallpaperChangeModeSetting"))->setHovered(false);

        QTest::keyClicks(page.searchField()->field(), QStringLiteral("frequency"));
        QCoreApplication::processEvents(); // the page shows what the search found
        QVERIFY(rig.host->grab().save(outputFolder() + QStringLiteral("/settings_en_search.png")));
    }
    {
        SettingsPageRig rig;
        rig.app().localization().setLanguage(SupportedLanguage::german);
        // A stored key puts the key field in its filled state in the German shots.
        rig.settings().setPexelsApiKey(QStringLiteral("0123456789abcdef"));
        SettingsView& page = rig.showPage();
        saveScrolledShots(rig, QStringLiteral("settings_de"));
        QTest::keyClicks(page.searchField()->field(), QStringLiteral("Symbol"));
        QCoreApplication::processEvents(); // the page shows what the search found
        QVERIFY(rig.host->grab().save(outputFolder() + QStringLiteral("/settings_de_search.png")));
    }
    {
        // French, at the main window's first size, where its long titles are tightest.
        SettingsPageRig rig;
        rig.app().localization().setLanguage(SupportedLanguage::french);
        rig.showPage(QSize(920, 740));
        saveScrolledShots(rig, QStringLiteral("settings_fr"));
    }
}

void TestSettingsView::labelsShowWholeInEveryLanguage_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    // One row per supported language, named by its raw value.
    for (SupportedLanguage language : LocalizationManager::allCases())
        QTest::newRow(qPrintable(LocalizationManager::rawValue(language))) << language;
}

// At the main window's first size, where the cards are narrowest, every label of the
// page shows whole: each card's title and each row's label ("Frecuencia de
// comprobación") wraps within its room and shows every line, none sliced or cut
// off below, no word wider than its label. Only a card's description may end
// after its second line, as it is meant to; its two lines show whole too.
void TestSettingsView::labelsShowWholeInEveryLanguage()
{
    QFETCH(SupportedLanguage, language);
    SettingsPageRig rig;
    rig.app().localization().setLanguage(language);
    SettingsView& page = rig.showPage(QSize(920, 740));
    QCoreApplication::processEvents(); // the layouts settle
    QStringList cut;
    // A QLabel counts as cut when a word is wider than its content rectangle, when its wrapped
    // height needs more than it has, or, unwrapped, when its size hint exceeds its width or
    // height.
    for (QLabel* label : page.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&page) || label->text().isEmpty())
            continue;
        const QFontMetricsF metrics(label->font());
        bool wordFits = true;
        for (const QString& word : label->text().split(u' ', Qt::SkipEmptyParts))
            wordFits = wordFits && metrics.horizontalAdvance(word) <= label->contentsRect().width();
        const bool heightFits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                                  : label->sizeHint().height() <= label->height();
        const bool widthFits = label->wordWrap() || label->sizeHint().width() <= label->width();
        if (!heightFits || !wordFits || !widthFits)
            cut << label->text();
    }
    for (ClampedLabel* label : page.findChildren<ClampedLabel*>()) {
        if (!label->isVisibleTo(&page) || label->text().isEmpty())
            continue;
        // Only the description may end early. Its drawn lines must still fit, just as every other
        // clamped label must be neither cut nor too tall.
        const bool description = label->objectName() == u"settingsCardSubtitle";
        if ((!description && label->isCut(label->width())) || label->heightForWidth(label->width()) > label->height())
            cut << label->text();
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
}

MURALIS_TEST_MAIN(TestSettingsView)

} // namespace tst_settingsview

#include "tst_settingsview.moc"
