// The texts and symbols of the controls stand out from what is really behind them:
// 4.5 : 1, or 3 : 1 for large text and large symbols. Measured on pictures of the
// program's own windows, with the controls in place over their pages, cards and
// photos.

#include "support/TestMain.h"

#include "MainWindowRig.h"
#include "app/MenuItemRow.h"
#include "app/SidebarView.h"
#include "app/display/WallpaperActionButton.h"
#include "catalog/UpdateManager.h"
#include "kit/ActionButton.h"
#include "kit/FocusRing.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "screens/browse/CustomResolutionView.h"
#include "screens/browse/ErrorView.h"
#include "screens/browse/PageButton.h"
#include "screens/browse/PaginationView.h"
#include "screens/browse/WallpaperFilterChip.h"
#include "screens/browse/WallpaperFilterView.h"
#include "screens/browse/WallpaperGridItem.h"
#include "screens/browse/WallpaperPreviewView.h"
#include "screens/library/CustomDeleteConfirmationView.h"
#include "screens/library/DownloadsView.h"
#include "screens/library/FavoritesView.h"
#include "screens/library/LibraryCard.h"
#include "screens/library/LibraryCircleButton.h"
#include "screens/library/LocalWallpaperItemView.h"
#include "screens/library/LocalWallpapersView.h"
#include "screens/settings/SwitchToggle.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>

namespace tst_contrast {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

// Each Reading is held to one of these two thresholds, and tooFaint passes a reading only when its
// contrast is at least the threshold.
constexpr double kText = 4.5;
constexpr double kLarge = 3.0; // large text, and symbols of 24 px and more

// How far the ink inside `area` stands from what is behind it: the background is
// the middle colour of the area (most of it is background), the ink the pixel
// that stands furthest from it.
double inkContrast(const QImage& image, const QRect& area)
{
    // The area is first clipped to the image, so any part of it outside the picture adds no
    // pixels.
    QList<QRgb> pixels;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            pixels.append(image.pixel(x, y));
    // An area wholly outside the picture reads 0, which is below both thresholds, so a misplaced
    // area fails instead of passing unnoticed.
    if (pixels.isEmpty())
        return 0;
    // The pixels are sorted by lightness so the middle element is the median by luminance. It
    // stands for the background only while background pixels are more than half of the area. If
    // ink fills more than half, an ink pixel is taken as the background instead.
    std::sort(pixels.begin(), pixels.end(),
              [](QRgb a, QRgb b) { return Palette::relativeLuminance(a) < Palette::relativeLuminance(b); });
    // For an even count the upper middle is taken: with 4 pixels, index 2.
    const QColor background = QColor(pixels.at(pixels.size() / 2));
    // Starting at 1 means the result is never below 1, even for an area of one colour.
    double best = 1;
    for (QRgb pixel : std::as_const(pixels))
        best = std::max(best, Palette::contrastRatio(QColor(pixel), background));
    return best;
}

// The control's visible face (the shape its focus ring goes round) less `inset`, in `window`.
QRect faceIn(const QWidget* control, const QWidget* window, int inset = 3)
{
    // The face starts as the whole control in its own coordinates. When the muralisFocusInsets
    // property is set, it is trimmed by those margins. It is then rounded out to whole pixels,
    // shrunk by `inset` on every side and moved into `window`. Example: a 100×40 control with
    // insets of 2 gives (2,2,96,36), and inset 3 gives (5,5,90,30) before the move. The inset
    // keeps the sampled pixels off the face's edge.
    QRectF face(QPointF(0, 0), QSizeF(control->size()));
    const QVariant insets = control->property("muralisFocusInsets");
    if (insets.isValid())
        face = face.marginsRemoved(insets.value<QMarginsF>());
    // mapTo needs `window` to be an ancestor of `control`, so the callers pass the window or sheet
    // that holds the control.
    return face.toAlignedRect().adjusted(inset, inset, -inset, -inset).translated(control->mapTo(window, QPoint(0, 0)));
}

// A window's picture as a person sees it.
QImage picture(QWidget* window)
{
    // Format_RGB32 ignores alpha, so every pixel that inkContrast reads is an opaque colour.
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void save(const QImage& image, const QString& name)
{
    // Writes e.g. "contrast-key-error.png" into the output folder. Whether saving works does not
    // affect the result of the test.
    image.save(QDir(outputFolder()).filePath(QStringLiteral("contrast-") + name + QStringLiteral(".png")));
}

// One measured element: a label for the failure message, the ratio that was measured, and the
// ratio it must reach.
struct Reading {
    QString what;
    double contrast;
    double needed;
};

// Returns one line for each reading below its threshold, so an empty list means every reading
// passed. Example: {"Retry", 3.456, 4.5} gives "Retry: 3.46 : 1 (needs 4.5)". The tests call it
// twice, once for the check and once for the message.
QStringList tooFaint(const QList<Reading>& readings)
{
    QStringList faint;
    for (const Reading& r : readings)
        if (r.contrast < r.needed)
            faint << QStringLiteral("%1: %2 : 1 (needs %3)").arg(r.what).arg(r.contrast, 0, 'f', 2).arg(r.needed);
    return faint;
}

// A 600×400 picture in a single colour, so everything behind a card's controls is that one known
// colour.
QByteArray solidJpeg(QColor color)
{
    return CatalogueFixtures::jpeg(QSize(600, 400), color);
}

} // namespace

// QtTest runs these slots in the order they are declared. Each slot ending in _data supplies the
// rows for the slot of the same name without that suffix.
class TestContrast : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void keyErrorScreenButtons();
    void onlineCardButtonsOverPhotos_data();
    void onlineCardButtonsOverPhotos();
    void libraryCardPanelOverPictures_data();
    void libraryCardPanelOverPictures();
    void onlinePageControls();
    void previewSheetButtons();
    void deleteDialogButtons();
    void focusRingOnEveryBackground_data();
    void focusRingOnEveryBackground();
    void secondaryTextsOnTheirBackgrounds_data();
    void secondaryTextsOnTheirBackgrounds();
    void previewHintsOnTheirBackgrounds();
};

void TestContrast::initTestCase()
{
    // Runs once, before every test function, so every case below runs with Motion off.
    Motion::setEnabled(false);
}

// The first screen a new user sees: no key yet, "Enter API Key" and "Retry" on the error card.
void TestContrast::keyErrorScreenButtons()
{
    // Clearing defaultApiKey starts the program with no key, which leads to the error card.
    MainWindowRig program(ServicesRig::Options{.configure = [](AppConfig& config) { config.defaultApiKey.clear(); }});
    MainWindow& window = program.open(MenuItem::wallpapers);
    ErrorView* error = nullptr;
    // Each pass moves the scheduler 100 ms forward. `error` is assigned inside the condition, so
    // it still points to the visible error view after the loop.
    QVERIFY(program.rig.pumpUntil([&] {
        program.rig.scheduler.advance(100ms);
        auto* view = window.findChild<WallpapersView*>();
        return view && (error = view->errorView()) && error->isVisible();
    }));
    // Inset 4 here, one pixel more than the default, for these two buttons.
    QVERIFY(error->keySettingsButton());
    const QImage shot = picture(&window);
    save(shot, QStringLiteral("key-error"));
    const QList<Reading> readings{
        {QStringLiteral("Enter API Key"), inkContrast(shot, faceIn(error->keySettingsButton(), &window, 4)), kText},
        {QStringLiteral("Retry"), inkContrast(shot, faceIn(error->retryButton(), &window, 4)), kText}};
    QVERIFY2(tooFaint(readings).isEmpty(), qPrintable(tooFaint(readings).join(QStringLiteral("; "))));
}

void TestContrast::onlineCardButtonsOverPhotos_data()
{
    // Light, dark and saturated photos, so the hover bar is checked against whatever a real photo
    // may put behind it.
    QTest::addColumn<QColor>("photo");
    QTest::newRow("white photo") << QColor(Qt::white);
    QTest::newRow("black photo") << QColor(Qt::black);
    QTest::newRow("red photo") << QColor(0xe0, 0x20, 0x20);
    QTest::newRow("green photo") << QColor(0x30, 0xc0, 0x50);
    QTest::newRow("blue photo") << QColor(0x10, 0x70, 0xf0);
    QTest::newRow("yellow photo") << QColor(0xff, 0xe0, 0x40);
}

// The hover bar's download, set and favourite buttons over a photo of any colour.
void TestContrast::onlineCardButtonsOverPhotos()
{
    QFETCH(QColor, photo);
    MainWindowRig program;
    // The wildcard route answers every photo request with the same one-colour JPEG.
    program.rig.server.route("GET", QStringLiteral("/media/photos/*"),
                             HttpResponse::bytes(solidJpeg(photo), "image/jpeg"));
    MainWindow& window = program.open(MenuItem::wallpapers);
    QVERIFY(program.pageReady(MenuItem::wallpapers));
    WallpaperGridItem* card = window.findChild<WallpapersView*>()->gridView()->cards().first();
    // Waiting for the thumbnail ensures the photo, not an empty placeholder, is behind the buttons
    // when the picture is taken.
    QVERIFY(program.rig.pumpUntil([card] { return card->hasThumbnail(); }));
    card->handleHover(true);
    QVERIFY(card->downloadButton()->isVisible());
    const QImage shot = picture(&window);
    // QColor::name() gives "#rrggbb", and mid(1) drops the '#': white gives "online-card-ffffff".
    save(shot, QStringLiteral("online-card-") + photo.name().mid(1));
    QList<Reading> readings;
    for (QWidget* pill : QList<QWidget*>{card->downloadButton(), card->setWallpaperButton(), card->favoriteButton()})
        readings.append({pill->objectName(), inkContrast(shot, faceIn(pill, &window)), kText});
    // The favourite button is read a second time, from a new picture taken after the toggle.
    program.app().library().toggleFavorite(card->wallpaper()); // the favourite's red look
    const QImage favorite = picture(&window);
    readings.append(
        {QStringLiteral("favorited"), inkContrast(favorite, faceIn(card->favoriteButton(), &window)), kText});
    QVERIFY2(tooFaint(readings).isEmpty(), qPrintable(tooFaint(readings).join(QStringLiteral("; "))));
}

void TestContrast::libraryCardPanelOverPictures_data()
{
    QTest::addColumn<QColor>("picture");
    QTest::newRow("white picture") << QColor(Qt::white);
    QTest::newRow("red picture") << QColor(0xe0, 0x20, 0x20);
    QTest::newRow("black picture") << QColor(Qt::black);
    QTest::newRow("light yellow picture") << QColor(0xff, 0xf4, 0xa0);
}

// A local card under the pointer: its name, its size line and its delete and set
// buttons, over the picture itself.
void TestContrast::libraryCardPanelOverPictures()
{
    QFETCH(QColor, picture);
    MainWindowRig program;
    // Emptying and recreating the folder leaves shore.png as the only local picture, so the first
    // card shows that colour.
    QDir(program.localFolder.path()).removeRecursively();
    QDir().mkpath(program.localFolder.path());
    program.localPicture(QStringLiteral("shore.png"), picture);
    MainWindow& window = program.open(MenuItem::local);
    LocalWallpaperItemView* card = nullptr;
    // The card is looked up again on each pass, because the page and its cards may not exist yet.
    QVERIFY(program.rig.pumpUntil([&] {
        auto* page = window.findChild<LocalWallpapersView*>();
        const auto cards = page ? page->shownCards() : QList<LocalWallpaperItemView*>();
        card = cards.isEmpty() ? nullptr : cards.first();
        return card && card->hasThumbnail();
    }));
    card->setHovered(true);
    // Qualified because the QColor `picture` fetched above hides the function of the same name.
    const QImage shot = tst_contrast::picture(&window);
    save(shot, QStringLiteral("local-card-") + picture.name().mid(1));
    // An empty optional means the card has no panel text to measure, and the test fails here.
    const std::optional<LibraryCard::PanelTextRects> text = card->panelTextRects();
    QVERIFY(text);
    // The panel rectangles are in the card's coordinates and are moved into the window's.
    const auto inWindow
        = [&](const QRectF& r) { return r.toAlignedRect().translated(card->mapTo(&window, QPoint(0, 0))); };
    const auto symbol = [&](QWidget* button) {
        // The symbol in the middle of the round button, against the disc.
        const QRect face = faceIn(button, &window, 0);
        // Keeps the middle half of the disc on each axis: a 40×40 face loses 10 px on each side
        // and leaves 20×20 around the symbol.
        return face.adjusted(face.width() / 4, face.height() / 4, -face.width() / 4, -face.height() / 4);
    };
    const QList<Reading> readings{
        {QStringLiteral("name"), inkContrast(shot, inWindow(text->title)), kText},
        {QStringLiteral("size"), inkContrast(shot, inWindow(text->subtitle)), kText},
        {QStringLiteral("delete"), inkContrast(shot, symbol(card->deleteButton())), kText},
        {QStringLiteral("set as wallpaper"), inkContrast(shot, symbol(card->actionButton())), kText}};
    QVERIFY2(tooFaint(readings).isEmpty(), qPrintable(tooFaint(readings).join(QStringLiteral("; "))));
}

// The filter chips in each state, the page buttons, the jump button and the round
// search buttons, over the page.
void TestContrast::onlinePageControls()
{
    MainWindowRig program;
    MainWindow& window = program.open(MenuItem::wallpapers);
    QVERIFY(program.pageReady(MenuItem::wallpapers));
    auto* page = window.findChild<WallpapersView*>();
    WallpaperFilterView* filters = page->filterView();
    // The third category chip and page 3 are hovered, so the hovered state of both kinds of
    // control is in the picture.
    filters->categoryChips().at(2)->setHovered(true);
    auto* pager = page->paginationView();
    auto* hoveredPage = pager->findChild<PageButton*>(QStringLiteral("page_3"));
    QVERIFY(hoveredPage);
    hoveredPage->setHovered(true);
    const QImage shot = picture(&window);
    save(shot, QStringLiteral("online-page"));

    QList<Reading> readings;
    // At most the first three chips of each group are read. The label names the state, and
    // selected wins over hovered.
    for (const QList<WallpaperFilterChip*>& group :
         {filters->categoryChips(), filters->orientationChips(), filters->typeChips()})
        for (WallpaperFilterChip* chip : group.mid(0, 3))
            readings.append({chip->objectName()
                                 + (chip->isSelected()      ? QStringLiteral(" (selected)")
                                        : chip->isHovered() ? QStringLiteral(" (hovered)")
                                                            : QString()),
                             inkContrast(shot, faceIn(chip, &window)), kText});
    // Hidden page buttons are skipped, since nothing of them is drawn. The current page is marked
    // in its label.
    for (PageButton* button : pager->findChildren<PageButton*>())
        if (button->isVisible())
            readings.append({button->objectName() + (button->isActive() ? QStringLiteral(" (current)") : QString()),
                             inkContrast(shot, faceIn(button, &window)), kText});
    auto* jump = pager->findChild<QWidget*>(QStringLiteral("jumpButton"));
    readings.append({QStringLiteral("Go"), inkContrast(shot, faceIn(jump, &window, 2)), kText});
    // The round buttons hold symbols, so they are sampled 6 px inside their face and held to the
    // large threshold.
    for (QAbstractButton* round : {filters->searchButton(), filters->collapseButton()})
        readings.append({round->objectName(), inkContrast(shot, faceIn(round, &window, 6)), kLarge});
    QVERIFY2(tooFaint(readings).isEmpty(), qPrintable(tooFaint(readings).join(QStringLiteral("; "))));
}

// The preview's buttons over its dark stage, and its close button.
void TestContrast::previewSheetButtons()
{
    MainWindowRig program;
    MainWindow& window = program.open(MenuItem::wallpapers);
    QVERIFY(program.pageReady(MenuItem::wallpapers));
    auto* page = window.findChild<WallpapersView*>();
    // The preview is its own window, so it is pictured on its own, and the button faces are mapped
    // into it instead of the main window.
    page->openPreview(page->gridView()->cards().first()->wallpaper());
    WallpaperPreviewView* preview = page->preview();
    QVERIFY(preview);
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    // Waiting until it is no longer loading ensures the buttons are pictured over the stage as it
    // finally looks.
    QVERIFY(program.rig.pumpUntil([preview] { return !preview->isLoading(); }));
    const QImage shot = picture(preview);
    save(shot, QStringLiteral("preview"));
    QList<Reading> readings;
    for (const char* name : {"downloadButton", "setWallpaperButton", "favoriteButton"}) {
        auto* button = preview->findChild<QWidget*>(QLatin1String(name));
        QVERIFY(button);
        readings.append({QLatin1String(name), inkContrast(shot, faceIn(button, preview)), kText});
    }
    QVERIFY2(tooFaint(readings).isEmpty(), qPrintable(tooFaint(readings).join(QStringLiteral("; "))));
}

// The confirmation over the downloads page: Cancel and Delete on its card.
void TestContrast::deleteDialogButtons()
{
    MainWindowRig program;
    // stockLibrary fills the library, so the downloads page has a card whose delete button can
    // open the dialog.
    QVERIFY(program.stockLibrary());
    MainWindow& window = program.open(MenuItem::downloads);
    QVERIFY(program.pageReady(MenuItem::downloads));
    auto* page = window.findChild<DownloadsView*>();
    auto* card = shownGrid(&window)->gridCards().first();
    static_cast<LibraryCard*>(card)->deleteButton()->click();
    // The confirmation is created by the click, so the check waits both for it to exist and for it
    // to show.
    QVERIFY(program.rig.pumpUntil(
        [page] { return page->deleteConfirmation() && page->deleteConfirmation()->isVisible(); }));
    DeleteConfirmationOverlay* dialog = page->deleteConfirmation();
    // The whole window is pictured because the dialog lies over the page.
    const QImage shot = picture(&window);
    save(shot, QStringLiteral("delete-dialog"));
    const QList<Reading> readings{
        {QStringLiteral("Cancel"), inkContrast(shot, faceIn(dialog->cancelButton(), &window)), kText},
        {QStringLiteral("Delete"), inkContrast(shot, faceIn(dialog->deleteButton(), &window)), kText}};
    QVERIFY2(tooFaint(readings).isEmpty(), qPrintable(tooFaint(readings).join(QStringLiteral("; "))));
}

void TestContrast::focusRingOnEveryBackground_data()
{
    // Light, dark and mid backgrounds, and the accent and red colours of the program.
    QTest::addColumn<QColor>("background");
    QTest::newRow("white") << QColor(Qt::white);
    QTest::newRow("the window's light panel") << QColor(0xe9, 0xed, 0xf5);
    QTest::newRow("black") << QColor(Qt::black);
    QTest::newRow("the accent itself") << Palette::accent();
    QTest::newRow("red") << Palette::red();
    QTest::newRow("middle grey") << QColor(0x80, 0x80, 0x80);
}

// One of the ring's two bands always stands out (3 : 1, as a control's outline must).
void TestContrast::focusRingOnEveryBackground()
{
    QFETCH(QColor, background);
    // The ring is painted alone onto a filled image, so the only colours in the strip are the
    // ring's bands and the background.
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(background);
    {
        // The painter is destroyed at the closing brace, which ends the painting before the image
        // is read.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        FocusRing::paint(painter, QRectF(20, 20, 80, 40), 8);
    }
    // Along the ring's top edge, beside the control's shape.
    const int reach = int(std::ceil(FocusRing::Reach));
    // The strip spans x 40 to 79 and runs from 2 px above the ring's reach to 2 px inside the
    // shape's top edge. With a reach of 3 it covers y 15 to 21, so the background is still most of
    // the pixels.
    const double contrast = inkContrast(image, QRect(40, 20 - reach - 2, 40, reach + 4));
    QVERIFY2(contrast >= kLarge, qPrintable(QString::number(contrast)));
}

void TestContrast::secondaryTextsOnTheirBackgrounds_data()
{
    QTest::addColumn<MenuItem>("page");
    QTest::newRow("online page and sidebar") << MenuItem::wallpapers;
    QTest::newRow("settings") << MenuItem::settings;
    QTest::newRow("about") << MenuItem::about;
    QTest::newRow("favourites over the moving background") << MenuItem::favorites;
}

// The quieter texts (subtitles, hints, counts, descriptions, a status in colour)
// and the selected sidebar row's texts, each over what is really behind it.
void TestContrast::secondaryTextsOnTheirBackgrounds()
{
    QFETCH(MenuItem, page);
    MainWindowRig program;
    // Answers the update check with a newer version, which only the about page uses to show its
    // update card.
    program.rig.server.route("GET", QStringLiteral("/app/update/check.php"),
                             HttpResponse::json(R"({"version": "9.9.9", "download_url": "https://example.invalid/",)"
                                                R"( "release_notes": "Faster.", "release_date": "2026-12-01",)"
                                                R"( "file_size": "42 MB"})"));
    QVERIFY(program.stockLibrary());
    // The update card is what holds the release date and file size read below, so the check must
    // have found the new version first.
    if (page == MenuItem::about) {
        program.app().updates().checkForUpdates();
        QVERIFY(program.rig.pumpUntil([&] { return program.app().updates().hasNewVersion(); }));
    }
    MainWindow& window = program.open(page);
    QVERIFY(program.pageReady(page));
    // The moving background at a busy moment, the page settled.
    program.rig.pumpUntil(
        [&] {
            program.rig.scheduler.advance(200ms);
            return false;
        },
        800);
    // With no part given, the whole widget is measured. Otherwise `part` is taken in the widget's
    // coordinates, and both are moved into the window's.
    const auto area = [&](const QWidget* w, const QRectF& part = {}) {
        const QRect r = part.isNull() ? w->rect() : part.toAlignedRect();
        return r.translated(w->mapTo(&window, QPoint(0, 0)));
    };
    // Returns the first visible label whose text matches exactly, or null. A null makes the check
    // in `read` fail under the reading's name.
    const auto labelWith = [&](const QString& text) -> QWidget* {
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                return label;
        return nullptr;
    };
    QList<Reading> readings;
    // A failed QVERIFY2 here is recorded and returns from this lambda only, so no reading is added
    // for that widget and the later reads still run.
    const auto read = [&](const QString& what, QWidget* widget, const QRectF& part = {}, double wanted = kText) {
        QVERIFY2(widget && widget->isVisible(), qPrintable(what));
        // Scrolled into view, as a person reading it has it.
        for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(w))
                scroll->ensureWidgetVisible(widget);
        // A new picture is taken for each reading because scrolling may have moved the page. Each
        // save replaces the file, so it ends as the last reading's picture.
        const QImage shot = picture(&window);
        save(shot, QStringLiteral("secondary-") + MenuItems::rawValue(page));
        readings.append({what, inkContrast(shot, area(widget, part)), wanted});
    };

    SidebarView* sidebar = program.content()->sidebar();
    switch (page) {
    case MenuItem::wallpapers: {
        // The selected row and an unselected row are both read, since their backgrounds differ.
        MenuItemRow* selected = sidebar->row(MenuItem::wallpapers);
        MenuItemRow* other = sidebar->row(MenuItem::downloads);
        read(QStringLiteral("selected row's title"), selected, selected->titleRect());
        read(QStringLiteral("selected row's subtitle"), selected, selected->subtitleRect());
        read(QStringLiteral("a row's subtitle"), other, other->subtitleRect());
        read(QStringLiteral("app subtitle"), window.findChild<QWidget*>(QStringLiteral("headerSubtitle")));
        auto* pager = window.findChild<PaginationView*>();
        read(QStringLiteral("page information"), pager->pageInfoLabel());
        read(QStringLiteral("Go to page"), pager->findChild<QLabel*>(QStringLiteral("jumpBefore")));
        read(QStringLiteral("search placeholder"), window.findChild<WallpapersView*>()->filterView()->searchField());
        break;
    }
    case MenuItem::settings: {
        read(QStringLiteral("default key status"), window.findChild<QWidget*>(QStringLiteral("apiKeyStatus")));
        read(QStringLiteral("settings description"),
             window.findChild<QWidget*>(QStringLiteral("settingsCardSubtitle")));
        read(QStringLiteral("folder path"), window.findChild<QWidget*>(QStringLiteral("folderPath")));
        // The first line edit in the window is taken as the settings search. It must be empty so
        // that its placeholder is what shows.
        auto* search = window.findChild<QLineEdit*>();
        QVERIFY(search && search->text().isEmpty());
        read(QStringLiteral("settings search placeholder"), search);
        // A warning colour is still text: the destructive button's red title reads.
        read(QStringLiteral("Clear Cache in red"), window.findChild<QWidget*>(QStringLiteral("clearCache")));
        // A switch that is off is a control all the same: its track (beside the knob,
        // which sits at the start) stands from the row around it.
        SwitchToggle* off = nullptr;
        // Takes the first switch that is visible, enabled and off.
        for (SwitchToggle* toggle : window.findChildren<SwitchToggle*>())
            if (!off && toggle->isVisible() && toggle->isEnabled() && !toggle->isChecked())
                off = toggle;
        QVERIFY(off);
        read(QStringLiteral("the row around a switch"), off);
        readings.removeLast(); // only scrolled into view and pictured
        const QImage shot = picture(&window);
        const QRect place = area(off);
        // The track is sampled half the switch's height in from the end away from the knob: at the
        // right end left to right, at the left end right to left. Example: a 44×24 switch at x 100
        // gives x 131. The row is sampled 4 px outside the switch, on its start side.
        const int trackX
            = off->isRightToLeft() ? place.left() + place.height() / 2 : place.right() - place.height() / 2;
        const QColor track = shot.pixelColor(trackX, place.center().y());
        const QColor row
            = shot.pixelColor(off->isRightToLeft() ? place.right() + 4 : place.left() - 4, place.center().y());
        // Two single pixels are compared directly, against the threshold for large symbols.
        readings.append({QStringLiteral("a switch that is off"), Palette::contrastRatio(track, row), kLarge});
        break;
    }
    case MenuItem::about:
        read(QStringLiteral("release date on green"), window.findChild<QWidget*>(QStringLiteral("releaseDateLabel")));
        read(QStringLiteral("file size on green"), window.findChild<QWidget*>(QStringLiteral("fileSizeLabel")));
        break;
    case MenuItem::favorites:
        // The label is found by the exact text the favourites page reports as its count.
        read(QStringLiteral("count of favourites"), labelWith(window.findChild<FavoritesView*>()->countText()));
        break;
    default:
        break;
    }
    QVERIFY2(tooFaint(readings).isEmpty(), qPrintable(tooFaint(readings).join(QStringLiteral("; "))));
}

// The download menu's line on the kept download, and the custom size sheet's hints.
void TestContrast::previewHintsOnTheirBackgrounds()
{
    MainWindowRig program;
    QVERIFY(program.stockLibrary());
    MainWindow& window = program.open(MenuItem::wallpapers);
    QVERIFY(program.pageReady(MenuItem::wallpapers));
    auto* page = window.findChild<WallpapersView*>();
    // An item whose download is kept: its menu says a new one replaces it.
    const QString keptId = program.app().library().downloadedItems().first().wallpaper.id;
    page->openPreview(page->gridView()->card(keptId)->wallpaper());
    WallpaperPreviewView* preview = page->preview();
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    QVERIFY(program.rig.pumpUntil([preview] { return !preview->isLoading(); }));
    // The download button is given keyboard focus, and Down is sent to it. The note must then be
    // visible before the picture is taken.
    preview->findChild<QWidget*>(QStringLiteral("downloadButton"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    auto* note = preview->findChild<QLabel*>(QStringLiteral("downloadMenuNote"));
    QVERIFY(note && note->isVisible());
    const QImage menuShot = picture(preview);
    save(menuShot, QStringLiteral("download-menu"));
    // The note is measured over its whole label rectangle, moved into the preview's coordinates.
    QList<Reading> readings{{QStringLiteral("replaces heading"),
                             inkContrast(menuShot, QRect(note->mapTo(preview, QPoint(0, 0)), note->size())), kText}};

    preview->openCustomResolution();
    CustomResolutionView* sheet = nullptr;
    QVERIFY(program.rig.pumpUntil([&] { return (sheet = preview->customResolutionSheet()) && sheet->isVisible(); }));
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    // A width of 99999 is typed before the picture, so the hints about that value are shown in it.
    sheet->widthField()->setText(QStringLiteral("99999"));
    const QImage sheetShot = picture(sheet);
    save(sheetShot, QStringLiteral("custom-size"));
    // Only visible labels with the caption pixel size are taken, which picks out the sheet's
    // hints.
    for (QLabel* label : sheet->findChildren<QLabel*>())
        if (label->isVisible() && label->font().pixelSize() == int(CustomResolutionView::CaptionSize))
            readings.append({label->text(),
                             inkContrast(sheetShot, QRect(label->mapTo(sheet, QPoint(0, 0)), label->size())), kText});
    // The menu note plus at least three captions. If fewer are found, a hint is missing from the
    // picture.
    QVERIFY(readings.size() >= 4); // the note, the instruction, the largest size, why not
    QVERIFY2(tooFaint(readings).isEmpty(), qPrintable(tooFaint(readings).join(QStringLiteral("; "))));
}

MURALIS_TEST_MAIN_ON_SCREEN(TestContrast, 1920, 1080)

} // namespace tst_contrast

#include "tst_contrast.moc"
