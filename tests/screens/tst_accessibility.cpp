// The main window and its sheets as a person with only a keyboard, or with a
// screen reader, meets them: every control named in the interface language (also
// after a live switch), every one reached with Tab, the cards of a grid with the
// arrow keys, and a wallpaper set without the pointer.

#include "support/TestMain.h"

#include "MainWindowRig.h"
#include "app/ContentView.h"
#include "app/ContentViewWithLaunchScreen.h"
#include "app/DetailView.h"
#include "app/MainWindow.h"
#include "app/MenuItemRow.h"
#include "app/PageRegistry.h"
#include "app/SidebarView.h"
#include "app/display/DisplayMenu.h"
#include "app/display/DisplayOptionRow.h"
#include "app/display/DisplaySelectionView.h"
#include "app/display/WallpaperActionButton.h"
#include "catalog/CatalogueRenditions.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/PexelsAPIService.h"
#include "catalog/UpdateManager.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "kit/AccessibleRole.h"
#include "kit/BorderedButton.h"
#include "kit/CardGrid.h"
#include "kit/CircularProgressView.h"
#include "kit/FocusOrder.h"
#include "kit/FocusRing.h"
#include "kit/GlobalFloatingNotification.h"
#include "kit/Motion.h"
#include "kit/SelectableChip.h"
#include "kit/SheetButton.h"
#include "platform/widgets/QtFilePanels.h"
#include "screens/ScreenPages.h"
#include "screens/browse/CustomResolutionView.h"
#include "screens/browse/DownloadMenu.h"
#include "screens/browse/DownloadMenuRow.h"
#include "screens/browse/PaginationView.h"
#include "screens/browse/PreviewActionBar.h"
#include "screens/browse/WallpaperFilterChip.h"
#include "screens/browse/WallpaperFilterView.h"
#include "screens/browse/WallpaperGridItem.h"
#include "screens/browse/WallpaperGridView.h"
#include "screens/browse/WallpaperPreviewView.h"
#include "screens/browse/WallpapersView.h"
#include "screens/library/CustomDeleteConfirmationView.h"
#include "screens/library/DeleteConfirmationOverlay.h"
#include "screens/library/DownloadsView.h"
#include "screens/library/LibraryActions.h"
#include "screens/library/LibraryCard.h"
#include "screens/library/LocalWallpapersView.h"
#include "screens/settings/SegmentedPicker.h"
#include "support/CatalogueFixtures.h"
#include "support/HeardAlerts.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace tst_accessibility {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

namespace {

using Language = LocalizationManager::SupportedLanguage;

// True as soon as one character belongs to the Arabic script. An empty string gives false.
// `nameProblems` uses it both ways: Arabic in an English name is a problem, and Arabic anywhere in
// an Arabic name clears it.
bool hasArabic(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
}
// Only letters count, so digits, punctuation and symbols never make a name Latin. For example,
// "1920 × 1080" gives false and passes in either language, while "Next" gives true.
bool hasLatinLetters(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.isLetter() && c.script() == QChar::Script_Latin; });
}

// Decides which accessible nodes the tests treat as controls a person can act on. Every control
// found this way must carry a name, and the Tab tests must reach it. Roles are checked first, then
// the widget's focus policy, then the accessibility state.
bool isInteractive(QAccessibleInterface* iface)
{
    // These roles count as controls whatever their focus policy. A card reported as a ListItem is
    // therefore collected even when Tab never stops on it; the Tab checks later excuse such cards
    // through `isInsideCard`.
    switch (iface->role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
        return true;
    default:
        break;
    }
    // A widget is a control when Tab stops on it (a label that takes a click's focus to select its text is not).
    if (auto* widget = qobject_cast<QWidget*>(iface->object()))
        return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->isWindow();
    // Interfaces with no QWidget behind them have no focus policy to read, so only their reported
    // focusable state can make them controls.
    return iface->state().focusable;
}

// The controls a person can act on, shown, under `iface`.
void collectControls(QAccessibleInterface* iface, QList<QAccessibleInterface*>& controls)
{
    // A null, invalid or invisible node ends the walk for its whole subtree. Children of a hidden
    // container are never collected, whatever their own state says.
    if (!iface || !iface->isValid() || iface->state().invisible)
        return;
    // A control's children are still visited, so a button inside a list item is collected as well
    // as the item. Parents come before their children: the list is in depth-first pre-order of the
    // accessibility tree, which is what a screen reader walks, not the QObject tree.
    if (isInteractive(iface))
        controls.append(iface);
    for (int i = 0; i < iface->childCount(); ++i)
        collectControls(iface->child(i), controls);
}

// Builds a one-line label for failure messages: class name, objectName, role as a hexadecimal
// number, and accessible name. When the interface has no object, "?" and an empty objectName stand
// in their place.
QString describe(QAccessibleInterface* iface)
{
    QObject* object = iface->object();
    return QStringLiteral("%1 \"%2\" (role %3, name \"%4\")")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?"),
             object ? object->objectName() : QString(), QString::number(int(iface->role()), 16),
             iface->text(QAccessible::Name));
}

// What is wrong with the names of the controls under `root` in `language`.
QStringList nameProblems(QWidget* root, Language language)
{
    // The check starts at the accessible interface of `root`, so it covers only what is shown
    // under that widget, such as the main window or one sheet.
    QList<QAccessibleInterface*> controls;
    collectControls(QAccessible::queryAccessibleInterface(root), controls);
    QStringList problems;
    for (QAccessibleInterface* iface : std::as_const(controls)) {
        // Trimming makes a name of spaces alone count as empty.
        const QString name = iface->text(QAccessible::Name).trimmed();
        // A control without a name is reported once. The language check is then skipped, because
        // there is no text to test.
        if (name.isEmpty()) {
            problems << QStringLiteral("no name: ") + describe(iface);
            continue;
        }
        // In Arabic, a name fails only when it has Latin letters and no Arabic at all, so a mixed
        // name like an Arabic label with a Latin unit passes. In English, a single Arabic
        // character fails the name.
        const bool arabic = language == Language::arabic;
        // In Arabic a name in Latin letters alone was left in English; in English no Arabic is left over.
        if (arabic ? (hasLatinLetters(name) && !hasArabic(name)) : hasArabic(name))
            problems << QStringLiteral("not in the language: ") + describe(iface);
        // A checkable button must report itself as checkable, and its checked flag must match the
        // widget. Otherwise a screen reader cannot say whether the toggle is on.
        if (auto* button = qobject_cast<QAbstractButton*>(iface->object()); button && button->isCheckable()) {
            if (!iface->state().checkable || bool(iface->state().checked) != button->isChecked())
                problems << QStringLiteral("checked state not told: ") + describe(iface);
        }
        // A tooltip that differs from the name must reach the reader as the Description. A tooltip
        // equal to the name needs nothing, because the name already says it.
        if (auto* widget = qobject_cast<QWidget*>(iface->object()); widget && !widget->toolTip().isEmpty()
            && widget->toolTip() != name && iface->text(QAccessible::Description).isEmpty())
            problems << QStringLiteral("tooltip not told: ") + describe(iface);
    }
    // An empty list means every control passed. Each entry is one line, ready to be joined into a
    // QVERIFY2 message.
    return problems;
}

// The widgets Tab visits from the focus, once round the window.
QList<QWidget*> tabCycle(QWidget* window)
{
    // Each Tab press records the newly focused widget. The walk stops when focus is lost or when
    // Tab comes back to the first widget it recorded. The cap of 500 presses ends a walk whose
    // loop never returns to that first widget.
    QList<QWidget*> cycle;
    for (int i = 0; i < 500; ++i) {
        QWidget* focus = QApplication::focusWidget();
        // With nothing focused, the key goes to the window itself, so Qt picks the window's first
        // stop.
        QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        // Losing focus altogether ends the walk with what was collected so far.
        if (!now || (!cycle.isEmpty() && now == cycle.first()))
            break;
        cycle.append(now);
    }
    return cycle;
}

// The cards the arrow keys reach, from the first.
QList<QWidget*> arrowWalk(CardGrid* grid)
{
    // Focusing the grid and pressing Home puts the current card on the first card, whatever card
    // was current before.
    grid->setFocus(Qt::TabFocusReason);
    QTest::keyClick(grid, Qt::Key_Home);
    QList<QWidget*> walked{grid->currentCard()};
    // In a right-to-left layout the next card lies to the left, so the Arabic rows walk with Left
    // and the English rows with Right.
    const Qt::Key forward = grid->isRightToLeft() ? Qt::Key_Left : Qt::Key_Right;
    for (int i = 0; i < 100; ++i) {
        QTest::keyClick(grid, forward);
        // At the last card the key no longer moves the current card, so it equals the last one
        // recorded and the walk ends. The list then holds the cards in arrow order, ready to
        // compare with `gridCards()`. The cap of 100 presses bounds the walk.
        if (grid->currentCard() == walked.last())
            break;
        walked.append(grid->currentCard());
    }
    return walked;
}

// The window the program opened over `main` (a sheet, the display choice), if any.
QWidget* openedWindow(QWidget* main)
{
    // Returns the first visible top-level widget other than `main` that is a dialog, a plain
    // window or a tool window. Menus are skipped by their class. Tooltips and popups fall out by
    // their window type.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != main && top->isVisible() && !qobject_cast<QMenu*>(top)
            && (top->windowType() == Qt::Dialog || top->windowType() == Qt::Window || top->windowType() == Qt::Tool))
            return top;
    return nullptr;
}

// Presses Tab until `wanted` holds of the focused widget; false when it never does.
template<typename Wanted>
bool tabUntil(Wanted wanted, int most = 80)
{
    // The focused widget is checked before each press, so nothing is pressed when it already
    // matches. After `most` presses without a match the result is false.
    for (int i = 0; i < most; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && wanted(focus))
            return true;
        // With nothing focused, Tab goes to the active window, which lets Qt place the focus on
        // its first stop.
        QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_Tab);
    }
    return false;
}

// The buttons of a group of which one is chosen (radio buttons) are one stop of
// Tab: the arrow keys go from the one in `cycle` to the others.
QList<QWidget*> arrowReachedChoices(const QList<QWidget*>& cycle)
{
    // For each auto-exclusive button in the cycle, Down is pressed repeatedly and each newly
    // focused widget is recorded. Example: with A in the cycle and B and C in its group, Down
    // gives B, then C, then A again, which stops the walk with [B, C].
    QList<QWidget*> reached;
    for (QWidget* stop : cycle) {
        auto* button = qobject_cast<QAbstractButton*>(stop);
        if (!button || !button->autoExclusive())
            continue;
        button->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 20; ++i) {
            // The key goes to whatever holds focus now, because each Down moves the focus to
            // another button of the group.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QWidget* now = QApplication::focusWidget();
            // Reaching a widget already recorded, or the starting button, means the group has been
            // gone round. The cap of 20 bounds a group that never returns.
            if (reached.contains(now) || now == stop)
                break;
            reached.append(now);
        }
    }
    return reached;
}

// A chip of a named group whose one stop of Tab (another chip of it) is in `cycle`.
bool reachedInItsGroup(QWidget* widget, const QList<QWidget*>& cycle)
{
    // Only a SelectableChip whose parent reports the Grouping role qualifies. It counts as reached
    // when any chip directly under that same parent is a Tab stop, because the arrows go from that
    // stop to the rest of the group.
    QWidget* box = widget->parentWidget();
    if (!qobject_cast<SelectableChip*>(widget) || !box
        || QAccessible::queryAccessibleInterface(box)->role() != QAccessible::Grouping)
        return false;
    const QList<SelectableChip*> chips = box->findChildren<SelectableChip*>(Qt::FindDirectChildrenOnly);
    return std::any_of(chips.cbegin(), chips.cend(), [&cycle](SelectableChip* chip) { return cycle.contains(chip); });
}

bool isInsideCard(QWidget* widget)
{
    // Climbs from the widget itself upwards. At the first ancestor whose parent is a CardGrid, the
    // answer is whether that ancestor is one of the grid's cards, so a grid's other children give
    // false. Reaching the top without any grid also gives false.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* grid = qobject_cast<CardGrid*>(w->parentWidget()))
            return grid->gridCards().contains(w);
    return false;
}

// What is wrong with where the keyboard is in `window`: nowhere, in a widget that
// does not show, or read by a screen reader at a place outside the window.
QString focusProblem(QWidget* window)
{
    // The checks run in order, and the first that fails is returned as text. An empty string means
    // the focus is fine.
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("no focus");
    const QString name = QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->objectName();
    // The focus being in a sheet or a preview counts as a problem when `window` is the one being
    // checked.
    if (focus->window() != window)
        return QStringLiteral("focus in another window: ") + name;
    // An empty visible region catches a widget that is shown but clipped away entirely, for
    // example a control scrolled out of a scroll area.
    if (!focus->isVisible() || focus->visibleRegion().isEmpty())
        return QStringLiteral("focus on a hidden widget: ") + name;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focus);
    // A composite widget, such as a grid, hands the reader its focused part, for example the
    // current card. That part's visibility and place are what get checked, not those of the whole
    // widget.
    QAccessibleInterface* read = iface->focusChild() ? iface->focusChild() : iface;
    if (auto* part = qobject_cast<QWidget*>(read->object()); part && part->visibleRegion().isEmpty())
        return QStringLiteral("focused part hidden: ") + part->objectName();
    // The interface's rectangle is in global screen coordinates, so the window's own rectangle is
    // mapped to global coordinates before comparing. Example: a window at 100,100 of 1280×640
    // gives 100,100 to 1379,739, and a card read at y 800 fails.
    const QRect extents = read->rect();
    const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
    if (!inside.contains(extents))
        return QStringLiteral("%1 read at %2,%3 %4x%5, outside the window")
            .arg(name)
            .arg(extents.x())
            .arg(extents.y())
            .arg(extents.width())
            .arg(extents.height());
    // Nothing wrong was found.
    return {};
}

} // namespace

// Each test that needs the program builds its own MainWindowRig and drives it with keys or
// accessibility calls. The `_data` slots give the rows that their paired tests fetch.
class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pagesNameEveryControlAndTabReachesIt_data();
    void pagesNameEveryControlAndTabReachesIt();
    void sheetsNameEveryControlAndTabReachesIt_data();
    void sheetsNameEveryControlAndTabReachesIt();
    void keyboardAloneSetsAWallpaper_data();
    void keyboardAloneSetsAWallpaper();
    void focusGoesWhereTheAttentionIs_data();
    void focusGoesWhereTheAttentionIs();
    void folderPanelGivesTheWindowBack_data();
    void folderPanelGivesTheWindowBack();
    void noticeIsAnnouncedOnceWithItsOwnText();
    void controlsTellWhatTheyAreAndHold_data();
    void controlsTellWhatTheyAreAndHold();
    void accessibleActionsDoWhatAClickDoes_data();
    void accessibleActionsDoWhatAClickDoes();
};

void TestAccessibility::initTestCase()
{
    // Both are set once in `initTestCase`, before any test builds a window, so every row runs
    // under the same motion and focus-ring setup.
    Motion::setEnabled(false);
    FocusRing::install();
}

void TestAccessibility::pagesNameEveryControlAndTabReachesIt_data()
{
    // There is one row per sidebar page in each language. The Arabic rows switch the language
    // while the page is already open.
    QTest::addColumn<MenuItem>("page");
    QTest::addColumn<Language>("language");
    for (MenuItem page : MenuItems::allCases()) {
        // The UTF-8 bytes are kept in a local variable, so `constData()` stays valid while
        // `addRow` formats the row names.
        const QByteArray name = MenuItems::rawValue(page).toUtf8();
        QTest::addRow("%s, English", name.constData()) << page << Language::english;
        QTest::addRow("%s, Arabic after a live switch", name.constData()) << page << Language::arabic;
    }
}

void TestAccessibility::pagesNameEveryControlAndTabReachesIt()
{
    QFETCH(MenuItem, page);
    QFETCH(Language, language);
    // The scope guard resets the language on every way out of the test, including the early return
    // of a failed QVERIFY.
    MainWindowRig program;
    const auto backToEnglish = qScopeGuard([&] { program.localization().setLanguage(Language::english); });
    QVERIFY(program.stockLibrary());
    MainWindow& window = program.open(page);
    QVERIFY(program.pageReady(page));
    if (language != Language::english) {
        // The page is built anew in the new language.
        const QPointer<QWidget> before = program.content()->detail();
        program.localization().setLanguage(language);
        // The wait needs the old page gone and a new page visible, so the checks below run on the
        // page built in Arabic and not on the English one still being replaced.
        QVERIFY(program.rig.pumpUntil([&] {
            QWidget* now = program.content()->detail();
            return now && !before && now->isVisible(); // the old page gone, the new one on screen
        }));
        QVERIFY(program.pageReady(page));
    }
    // The window's layout direction must follow the language: right-to-left exactly when it is
    // Arabic.
    QCOMPARE(window.isRightToLeft(), language == Language::arabic);

    const QStringList problems = nameProblems(&window, language);
    // All the problems are reported together in one failure, one per line.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

    // Tab goes round every control shown; a grid is one stop whose cards the arrows reach.
    program.content()->sidebar()->setFocus(Qt::OtherFocusReason);
    const QList<QWidget*> cycle = tabCycle(&window);
    // Setting SHOW_CYCLE prints every Tab stop with its class, objectName, accessible name and
    // position in the window. This helps find which control broke the cycle.
    if (qEnvironmentVariableIsSet("SHOW_CYCLE"))
        for (QWidget* w : cycle)
            qDebug() << w->metaObject()->className() << w->objectName() << w->accessibleName()
                     << w->mapTo(&window, QPoint(0, 0));
    // The same collection used for naming gives the list of controls that must each be reached.
    QList<QAccessibleInterface*> controls;
    collectControls(QAccessible::queryAccessibleInterface(&window), controls);
    QStringList unreached;
    for (QAccessibleInterface* iface : std::as_const(controls)) {
        auto* widget = qobject_cast<QWidget*>(iface->object());
        // A control that is off now (a button waiting for its time) is no stop; a
        // chip of a group is reached by the arrows from the group's one stop.
        if (!widget || widget->isWindow() || !widget->isEnabled() || cycle.contains(widget) || isInsideCard(widget)
            || reachedInItsGroup(widget, cycle))
            continue;
        unreached << describe(iface);
    }
    // Everything a person could act on but Tab never reached is listed in the one failure.
    QVERIFY2(unreached.isEmpty(), qPrintable(unreached.join(QLatin1Char('\n'))));

    // A shown grid is a single Tab stop. Comparing the whole lists checks that the arrow walk from
    // the first card reaches every card, in order and with none extra.
    if (CardGrid* grid = shownGrid(&window)) {
        QVERIFY(cycle.contains(grid));
        QCOMPARE(arrowWalk(grid), grid->gridCards());
    }
    if (page == MenuItem::wallpapers) {
        // The pager gets its own check because its number buttons are built for the current page.
        auto* pager = window.findChild<PaginationView*>();
        QVERIFY(pager);
        QList<QWidget*> pagerControls;
        // Only visible children whose focus policy includes the Tab bit are gathered. Strong focus
        // includes that bit, so such buttons count too.
        for (QWidget* child : pager->findChildren<QWidget*>())
            if (child->isVisible() && (child->focusPolicy() & Qt::TabFocus))
                pagerControls << child;
        QVERIFY(pagerControls.size() >= 6); // pages 1 to 4, Next, Last, the field and Go
        // Each pager control must be a stop of Tab. A failure names the control by objectName and
        // accessible name.
        for (QWidget* control : std::as_const(pagerControls))
            QVERIFY2(cycle.contains(control),
                     qPrintable(control->objectName() + QStringLiteral(": ") + control->accessibleName()));
    }
}

// Each value picks one sheet. The test below derives both the page to open and the path of keys
// that opens the sheet from it.
enum class Sheet {
    onlinePreview,
    videoPreview,
    customSize,
    displayChoice,
    downloadPreview,
    localPreview,
    favoritePreview,
    updateSettings
};

void TestAccessibility::sheetsNameEveryControlAndTabReachesIt_data()
{
    QTest::addColumn<Sheet>("sheet");
    QTest::addColumn<Language>("language");
    // Row names pair each sheet with a readable label. Every sheet runs once in English and once
    // in Arabic.
    const QList<std::pair<Sheet, const char*>> sheets{{Sheet::onlinePreview, "online preview"},
                                                      {Sheet::videoPreview, "video preview"},
                                                      {Sheet::customSize, "custom size"},
                                                      {Sheet::displayChoice, "display choice"},
                                                      {Sheet::downloadPreview, "download preview"},
                                                      {Sheet::localPreview, "local preview"},
                                                      {Sheet::favoritePreview, "favourite preview"},
                                                      {Sheet::updateSettings, "update settings"}};
    for (const auto& [sheet, name] : sheets) {
        QTest::addRow("%s, English", name) << sheet << Language::english;
        QTest::addRow("%s, Arabic", name) << sheet << Language::arabic;
    }
}

// Each sheet opened with the keyboard takes the focus, names its controls in the
// language, lets Tab reach them all, and Escape closes it with the focus back
// where it was.
void TestAccessibility::sheetsNameEveryControlAndTabReachesIt()
{
    // Unlike the pages test, the language is set before the window opens here, so each sheet is
    // built straight in it.
    QFETCH(Sheet, sheet);
    QFETCH(Language, language);
    MainWindowRig program;
    const auto backToEnglish = qScopeGuard([&] { program.localization().setLanguage(Language::english); });
    // Two side-by-side screens, Left at x 0 and Right at x 1920, each 1920×1080, are set up before
    // the window opens for the display-choice row.
    if (sheet == Sheet::displayChoice)
        program.rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                                         FakeDisplays::screen(2, QStringLiteral("Right"), {1920, 0, 1920, 1080})});
    program.localization().setLanguage(language);
    QVERIFY(program.stockLibrary());
    // Library previews and the update settings open from their own pages. The online previews, the
    // custom size and the display choice all start from the wallpapers page.
    const MenuItem page = sheet == Sheet::downloadPreview ? MenuItem::downloads
        : sheet == Sheet::localPreview                    ? MenuItem::local
        : sheet == Sheet::favoritePreview                 ? MenuItem::favorites
        : sheet == Sheet::updateSettings                  ? MenuItem::about
                                                          : MenuItem::wallpapers;
    MainWindow& window = program.open(page);
    QVERIFY(program.pageReady(page));

    // Opened from the keyboard: Enter on the current card, Space on the button.
    QWidget* opener = nullptr;
    // The update settings open with Space on their button; every other sheet opens with Return on
    // the grid's current card.
    if (sheet == Sheet::updateSettings) {
        QVERIFY(tabUntil([](QWidget* w) { return w->objectName() == QLatin1String("updateSettingsButton"); }));
        opener = QApplication::focusWidget();
        QTest::keyClick(opener, Qt::Key_Space);
    } else {
        if (sheet == Sheet::videoPreview) {
            // The videos, chosen with the keyboard.
            // The type chips are one stop; End chooses the last, the videos.
            QVERIFY(tabUntil([](QWidget* w) { return w->objectName().startsWith(QLatin1String("type_")); }));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("type_video"));
            // The wait needs the grid to hold the video count and the catalogue to be idle, so
            // Return then opens a video and not a photo left from before.
            QVERIFY(program.rig.pumpUntil([&] {
                CardGrid* videos = shownGrid(&window);
                return videos && videos->gridCards().size() == MainWindowRig::Videos
                    && !program.app().catalogue().isLoading();
            }));
        }
        CardGrid* grid = shownGrid(&window);
        QVERIFY(grid);
        QVERIFY(tabUntil([grid](QWidget* w) { return w == grid; }));
        // The opener is remembered because Escape must give the focus back to it.
        opener = grid;
        QTest::keyClick(grid, Qt::Key_Return);
    }
    QWidget* opened = nullptr;
    // The lambda stores the window it finds in `opened`, so a true result leaves the sheet ready
    // to use.
    QVERIFY(program.rig.pumpUntil([&] { return (opened = openedWindow(&window)) != nullptr; }));
    // These two sheets open from the preview: the preview must first be active and hold the focus,
    // then Tab goes to the right button inside it.
    if (sheet == Sheet::customSize || sheet == Sheet::displayChoice) {
        auto* preview = qobject_cast<WallpaperPreviewView*>(opened);
        QVERIFY(preview);
        QVERIFY(QTest::qWaitForWindowActive(preview));
        QTRY_VERIFY(QApplication::focusWidget()
                    && (QApplication::focusWidget() == preview || preview->isAncestorOf(QApplication::focusWidget())));
        // This first assignment is replaced two lines on. The opener that Escape must return to is
        // the preview's button, not the preview's first focused control.
        opener = QApplication::focusWidget();
        // The custom size from the download button's menu (Down opens it), the display choice from Set.
        const QString button = QLatin1String(sheet == Sheet::customSize ? "downloadButton" : "setWallpaperButton");
        QVERIFY(tabUntil([&](QWidget* w) { return w->objectName() == button && preview->isAncestorOf(w); }));
        opener = QApplication::focusWidget();
        if (sheet == Sheet::customSize) {
            // Down opens the download menu. Up to ten more Downs then walk it until the custom row
            // holds the focus.
            QTest::keyClick(opener, Qt::Key_Down);
            for (int i = 0; i < 10 && QApplication::focusWidget()->objectName() != QLatin1String("downloadRow_custom");
                 ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("downloadRow_custom"));
            // The custom sheet closes back onto the preview's download button.
        }
        // Return acts on what holds the focus: the custom row, or the preview's Set button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // This search keeps the last matching top-level and leaves out the preview as well as the
        // main window. `openedWindow` would return the preview itself here.
        QVERIFY(program.rig.pumpUntil([&] {
            QWidget* now = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top != &window && top != preview && top->isVisible() && !qobject_cast<QMenu*>(top)
                    && top->windowType() != Qt::ToolTip)
                    now = top;
            return (opened = now) != nullptr;
        }));
    }
    // Every sheet must be active, hold the focus inside itself and follow the language's direction
    // before its controls are checked.
    QVERIFY(QTest::qWaitForWindowActive(opened));
    QTRY_VERIFY(QApplication::focusWidget()
                && (QApplication::focusWidget() == opened || opened->isAncestorOf(QApplication::focusWidget())));
    QCOMPARE(opened->isRightToLeft(), language == Language::arabic);

    const QStringList problems = nameProblems(opened, language);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // Radio buttons reached with the arrows from their group's one stop are added to the cycle, so
    // they count as reached.
    QList<QWidget*> cycle = tabCycle(opened);
    cycle += arrowReachedChoices(cycle);
    QList<QAccessibleInterface*> controls;
    collectControls(QAccessible::queryAccessibleInterface(opened), controls);
    QStringList unreached;
    for (QAccessibleInterface* iface : std::as_const(controls)) {
        auto* widget = qobject_cast<QWidget*>(iface->object());
        // The sheet itself is the window being walked, not a control that Tab should stop on.
        if (!widget || widget == opened || !widget->isEnabled() || cycle.contains(widget))
            continue;
        unreached << describe(iface);
    }
    QVERIFY2(unreached.isEmpty(), qPrintable(unreached.join(QLatin1Char('\n'))));

    // Escape closes it; the focus is back on what opened it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!opened || !opened->isVisible());
    // The focus must come back to what opened the sheet: the grid, the update button, or the
    // preview's button. The failure message names where it went instead.
    QTRY_VERIFY2(
        QApplication::focusWidget() == opener,
        qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none")));
}

void TestAccessibility::keyboardAloneSetsAWallpaper_data()
{
    // The two rows reach the same Set action, one through the preview and one through the card's
    // own button.
    QTest::addColumn<bool>("fromPreview");
    QTest::newRow("Enter opens the preview, its set button") << true;
    QTest::newRow("Tab into the card, its Set as Background") << false;
}

// On the stand-in catalogue: a search typed, the arrows to the second card, Enter,
// Tab to the set button, Enter: the desktop shows that item.
void TestAccessibility::keyboardAloneSetsAWallpaper()
{
    QFETCH(bool, fromPreview);
    MainWindowRig program;
    CatalogueFixtures::serveStandInCatalogue(program.rig.server, MainWindowRig::Photos, 0);
    MainWindow& window = program.open(MenuItem::wallpapers);
    QVERIFY(program.pageReady(MenuItem::wallpapers));
    auto* view = window.findChild<WallpapersView*>();
    QVERIFY(view);

    // Tab goes to the search field, then "lake" is typed and Return starts the search.
    QVERIFY(tabUntil([&](QWidget* w) { return w == view->filterView()->searchField(); }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("lake"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The wait needs a search request whose query is "lake" and a grid refilled with Photos cards,
    // so the arrows below move over the results.
    QVERIFY(program.rig.pumpUntil([&] {
        const QList<HttpRequest> requests = program.rig.server.requests();
        const bool searched = std::any_of(requests.cbegin(), requests.cend(), [](const HttpRequest& r) {
            return r.path == QLatin1String("/v1/search")
                && r.queryValue(QStringLiteral("query")) == QLatin1String("lake");
        });
        return searched && !program.app().catalogue().isLoading()
            && view->gridView()->cards().size() == MainWindowRig::Photos;
    }));
    WallpaperGridView* grid = view->gridView();
    QVERIFY(tabUntil([grid](QWidget* w) { return w == grid; }));
    // These rows run in English, so Right moves the current card from index 0 to index 1.
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->currentIndex(), 1);
    // The second card's id is kept to check what ends up on the desktop.
    const QString wanted = grid->cards().at(1)->wallpaper().id;

    // From the preview, Tab is limited to the preview's own Set button. Otherwise Tab walks from
    // the grid into the current card to its Set button.
    if (fromPreview) {
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(program.rig.pumpUntil([&] { return view->preview() && view->preview()->isVisible(); }));
        WallpaperPreviewView* preview = view->preview();
        QVERIFY(QTest::qWaitForWindowActive(preview));
        QTRY_VERIFY(QApplication::focusWidget()
                    && (QApplication::focusWidget() == preview || preview->isAncestorOf(QApplication::focusWidget())));
        QVERIFY(tabUntil([&](QWidget* w) {
            return preview->isAncestorOf(w) && w->objectName() == QLatin1String("setWallpaperButton");
        }));
    } else {
        QVERIFY(tabUntil(
            [&](QWidget* w) { return w == static_cast<QWidget*>(grid->cards().at(1)->setWallpaperButton()); }));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Each round moves the scheduler on 100 ms. The wait ends when the wanted id is among the
    // items set and display 1 has an image. A failure shows the items set and the errors.
    QVERIFY2(program.rig.pumpUntil([&] {
        program.rig.scheduler.advance(100ms);
        return program.itemsSet().contains(wanted) && !program.rig.desktop.image(1).isEmpty();
    }),
             qPrintable(program.itemsSet().join(u',') + QStringLiteral(" | ") + program.errors().join(u',')));
    // Exactly one item was set, and display 1's image path contains its id.
    QCOMPARE(program.itemsSet(), QStringList{wanted});
    QVERIFY2(program.rig.desktop.image(1).contains(wanted), qPrintable(program.rig.desktop.image(1)));
}

// One value per keyboard journey. The data rows pair each with the page it starts on.
enum class Flow {
    nextPage,
    pageNumber,
    deleteDownload,
    deleteLocal,
    deleteOnlyDownload,
    folderChosen,
    folderCancelled,
    checkForUpdates,
    backTabOutOfGrid,
    sheetClosed,
    lastFavoriteGone,
    fullScreenPreview,
    favoriteMenu,
    downloadFinished,
    sizeReplaced,
    customSizeRefused,
    searchResults,
    clearCache,
    startFocus,
    chipGroups,
    cardDisplayMenuByKeys,
    localCardOnOneDisplay,
    localCardChoiceCancelled,
    copyEmail,
};

// Each row names the action and the page opened before it.
void TestAccessibility::focusGoesWhereTheAttentionIs_data()
{
    QTest::addColumn<Flow>("flow");
    QTest::addColumn<MenuItem>("page");
    QTest::newRow("Next in the pager") << Flow::nextPage << MenuItem::wallpapers;
    QTest::newRow("a page number") << Flow::pageNumber << MenuItem::wallpapers;
    QTest::newRow("a download deleted") << Flow::deleteDownload << MenuItem::downloads;
    QTest::newRow("a local file deleted") << Flow::deleteLocal << MenuItem::local;
    QTest::newRow("the only download deleted") << Flow::deleteOnlyDownload << MenuItem::downloads;
    QTest::newRow("a folder chosen") << Flow::folderChosen << MenuItem::local;
    QTest::newRow("the folder panel cancelled") << Flow::folderCancelled << MenuItem::local;
    QTest::newRow("Check for Updates") << Flow::checkForUpdates << MenuItem::about;
    QTest::newRow("Shift+Tab out of the grid") << Flow::backTabOutOfGrid << MenuItem::wallpapers;
    QTest::newRow("a sheet closed with its button") << Flow::sheetClosed << MenuItem::about;
    QTest::newRow("the last favourite removed") << Flow::lastFavoriteGone << MenuItem::favorites;
    QTest::newRow("the preview's photo full screen") << Flow::fullScreenPreview << MenuItem::wallpapers;
    QTest::newRow("the menu key on a favourite") << Flow::favoriteMenu << MenuItem::favorites;
    QTest::newRow("a download finished") << Flow::downloadFinished << MenuItem::wallpapers;
    QTest::newRow("a download replaced at another size") << Flow::sizeReplaced << MenuItem::wallpapers;
    QTest::newRow("a custom size refused") << Flow::customSizeRefused << MenuItem::wallpapers;
    QTest::newRow("a search's results") << Flow::searchResults << MenuItem::wallpapers;
    QTest::newRow("Clear Cache") << Flow::clearCache << MenuItem::settings;
    QTest::newRow("the window opened") << Flow::startFocus << MenuItem::wallpapers;
    QTest::newRow("the chip groups") << Flow::chipGroups << MenuItem::wallpapers;
    QTest::newRow("a card's display menu by keys") << Flow::cardDisplayMenuByKeys << MenuItem::wallpapers;
    QTest::newRow("a local card on one display") << Flow::localCardOnOneDisplay << MenuItem::local;
    QTest::newRow("a local card's display choice cancelled") << Flow::localCardChoiceCancelled << MenuItem::local;
    QTest::newRow("Copy Email on About") << Flow::copyEmail << MenuItem::about;
}

// After each action a keyboard user repeats every day, the focus is on a control
// that shows, inside the window, where their attention is; what changed out of
// sight is announced.
void TestAccessibility::focusGoesWhereTheAttentionIs()
{
    QFETCH(Flow, flow);
    QFETCH(MenuItem, page);
    // A contact address is configured, so the Copy Email row can compare the clipboard with it.
    const QString email = QStringLiteral("support@muralis-wallpaper.example.org");
    MainWindowRig program(ServicesRig::Options{.configure = [&](AppConfig& config) { config.contactEmail = email; }});
    // Each page of results its own photos, as the catalogue pages them.
    const QUrl media = program.rig.server.url();
    // The page number comes from the query, and 0 or a missing value becomes 1. Photo ids are the
    // page number times 100 plus the index: page 2 gives 201 onward, page 3 gives 301.
    program.rig.server.route("GET", QStringLiteral("/v1/search"), [media](const HttpRequest& request) {
        const int number = std::max(1, request.queryValue(QStringLiteral("page")).toInt());
        QList<QJsonObject> photos;
        for (int i = 1; i <= MainWindowRig::Photos; ++i)
            photos << CatalogueFixtures::photo(number * 100 + i, media);
        return HttpResponse::json(CatalogueFixtures::photosPage(photos, number, 15, MainWindowRig::TotalResults));
    });
    // Two screens are set up for the three rows that choose a display.
    if (flow == Flow::cardDisplayMenuByKeys || flow == Flow::localCardOnOneDisplay
        || flow == Flow::localCardChoiceCancelled)
        program.rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                                         FakeDisplays::screen(2, QStringLiteral("Right"), {1920, 0, 1920, 1080})});
    // The update answer is held back 300 ms, so the check is still running when the test looks
    // right after the press. Its low version is what the test later hears reported as already
    // installed.
    HttpResponse noUpdate
        = HttpResponse::json(R"({"version": "0.0.1", "download_url": "https://example.invalid/",)"
                             R"( "release_notes": "First.", "release_date": "2026-01-01", "file_size": "40 MB"})");
    noUpdate.delayMs = 300;
    program.rig.server.route("GET", QStringLiteral("/app/update/check.php"), noUpdate);
    QVERIFY(program.stockLibrary());
    // One download is removed before the window opens. The wait lasts until exactly one is left,
    // so the page starts with a single card.
    if (flow == Flow::deleteOnlyDownload) {
        LibraryStore& library = program.app().library();
        library.deleteDownloadedItem(library.downloadedItems().first());
        QVERIFY(program.rig.pumpUntil([&] {
            program.rig.scheduler.advance(100ms);
            return library.downloadedItems().size() == 1;
        }));
    }
    MainWindow& window = program.open(page);
    // With a single card, the page is taken as ready once the grid shows that one card.
    if (flow == Flow::deleteOnlyDownload)
        QVERIFY(program.rig.pumpUntil([&] {
            program.rig.scheduler.advance(100ms);
            return shownGrid(&window) && shownGrid(&window)->gridCards().size() == 1;
        }));
    else
        QVERIFY(program.pageReady(page));
    // The alerts are collected only from here on, once the page is ready, so what the page said
    // while opening is not among them.
    HeardAlerts heard;
    // Returns a predicate that matches a widget by its objectName, for use with `tabUntil`.
    const auto named
        = [](const char* name) { return [name](QWidget* w) { return w->objectName() == QLatin1String(name); }; };
    // Like a plain wait, but each round moves the scheduler on 100 ms, so timers the program runs
    // on it can fire.
    const auto advance = [&](auto done) {
        return program.rig.pumpUntil([&] {
            program.rig.scheduler.advance(100ms);
            return done();
        });
    };
    // Time passes: animations end, the panel folds if it will.
    const auto settle = [&] {
        program.rig.pumpUntil(
            [&] {
                program.rig.scheduler.advance(100ms);
                return false;
            },
            600);
    };

    switch (flow) {
    case Flow::nextPage:
    case Flow::pageNumber: {
        auto* view = window.findChild<WallpapersView*>();
        WallpaperGridView* grid = view->gridView();
        // Next goes from page 1 to page 2. The page_3 button goes straight to page 3.
        QVERIFY(tabUntil(named(flow == Flow::nextPage ? "nextPage" : "page_3")));
        // The pressed button goes with the old pager: the focus passes to no other
        // control on its way to the grid, which a screen reader would read out.
        QWidgetList focused;
        // Every focus change is recorded from the press on, to check that the focus makes one step
        // only.
        const QMetaObject::Connection watch
            = connect(qApp, &QApplication::focusChanged, this, [&focused](QWidget*, QWidget* now) { focused << now; });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Given the route above, page 2 begins with photo_201 and page 3 with photo_301.
        const QString first = QStringLiteral("photo_%1").arg(flow == Flow::nextPage ? 201 : 301);
        QVERIFY(advance([&] {
            const auto cards = grid->cards();
            return std::any_of(cards.begin(), cards.end(), [&](auto* card) { return card->wallpaper().id == first; })
                && !program.app().catalogue().isLoading();
        }));
        // The wait for the grid comes first, then the watcher is disconnected; after that, the one
        // recorded change must be to the grid.
        QTRY_COMPARE(QApplication::focusWidget(), grid);
        disconnect(watch);
        QCOMPARE(focused, QWidgetList{grid});
        // The new page starts with its first card current.
        QCOMPARE(grid->currentIndex(), 0);
        // The page change is announced with the page number, the page count and the result count.
        QTRY_VERIFY2(heard.texts().contains(flow == Flow::nextPage ? QStringLiteral("Page 2 of 4 · 60 results")
                                                                   : QStringLiteral("Page 3 of 4 · 60 results")),
                     qPrintable(heard.texts().join(u'|')));
        break;
    }
    case Flow::deleteDownload:
    case Flow::deleteLocal:
    case Flow::deleteOnlyDownload: {
        // The cards are captured before the delete, so the card that follows can be checked after
        // it.
        CardGrid* grid = shownGrid(&window);
        const QList<QWidget*> cards = grid->gridCards();
        QVERIFY(tabUntil([grid](QWidget* w) { return w == grid; }));
        QCOMPARE(grid->currentCard(), cards.at(0));
        // Tab walks from the grid into the first card to its delete button.
        QWidget* remover = static_cast<LibraryCard*>(cards.at(0))->deleteButton();
        QVERIFY(tabUntil([remover](QWidget* w) { return w == remover; }));
        QTest::keyClick(remover, Qt::Key_Return);
        DeleteConfirmationOverlay* dialog = nullptr;
        // The confirmation must open with the focus on Cancel. Tab must then reach Delete within 4
        // presses.
        QVERIFY(advance([&] {
            dialog = window.findChild<DeleteConfirmationOverlay*>();
            return dialog && dialog->cancelButton()->hasFocus();
        }));
        QVERIFY(tabUntil([dialog](QWidget* w) { return w == dialog->deleteButton(); }, 4));
        // From the answer on, the focus goes straight to the next card: never back
        // to the deleted card's controls, which a screen reader would read out.
        QWidgetList focused;
        QWidgetList currentCards;
        const QMetaObject::Connection watch
            = connect(qApp, &QApplication::focusChanged, this, [&focused](QWidget*, QWidget* now) { focused << now; });
        // The current-card changes are watched as well, to check that the current card moves
        // straight to the card that follows.
        const QMetaObject::Connection watchCurrent = connect(grid, &CardGrid::currentCardChanged, this,
                                                             [&currentCards](QWidget* card) { currentCards << card; });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // With the only card gone there is no next card, so the focus must leave the grid in a
        // single change.
        if (flow == Flow::deleteOnlyDownload) {
            // The page's nearest control, outside the emptied grid, in one step.
            QVERIFY(advance([&] { return grid->gridCards().isEmpty() || !grid->isVisible(); }));
            settle();
            disconnect(watch);
            disconnect(watchCurrent);
            // The one focus change lands outside the grid but still inside the downloads page. The
            // current card either never changed or changed once, to none.
            QCOMPARE(focused.size(), 1);
            QVERIFY(focused.first() && focused.first() != grid && !grid->isAncestorOf(focused.first()));
            QVERIFY(window.findChild<DownloadsView*>()->isAncestorOf(focused.first()));
            QCOMPARE(QApplication::focusWidget(), focused.first());
            QVERIFY(currentCards.isEmpty() || currentCards == QWidgetList{nullptr});
            QTRY_VERIFY2(heard.texts() == QStringList{QStringLiteral("Wallpaper deleted")},
                         qPrintable(heard.texts().join(u'|')));
            break;
        }
        // Deleting the first of two leaves one card. The focus goes back to the grid, with that
        // remaining card current.
        QVERIFY(advance([&] { return grid->gridCards().size() == 1; }));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
        settle();
        disconnect(watch);
        disconnect(watchCurrent);
        // Exactly one focus change, onto the grid, and exactly one current-card change, onto the
        // second card. The only thing heard is the deletion.
        QCOMPARE(focused, QWidgetList{grid});
        QCOMPARE(currentCards, QWidgetList{cards.at(1)});
        QCOMPARE(grid->currentCard(), cards.at(1));
        QTRY_VERIFY2(heard.texts() == QStringList{QStringLiteral("Wallpaper deleted")},
                     qPrintable(heard.texts().join(u'|')));
        break;
    }
    case Flow::folderChosen:
    case Flow::folderCancelled: {
        // A temporary folder with three pictures stands in for the folder a person picks.
        QTemporaryDir other;
        QImage picture(320, 180, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        for (int i = 0; i < 3; ++i)
            picture.save(other.filePath(QStringLiteral("other %1.png").arg(i)));
        // Only when the folder is chosen is an answer queued for the panel. Without one, the panel
        // is cancelled.
        if (flow == Flow::folderChosen)
            program.rig.filePanels.answers.append(other.path());
        auto* view = window.findChild<LocalWallpapersView*>();
        QWidget* opener = view->chooseFolderButton();
        QVERIFY(tabUntil([opener](QWidget* w) { return w == opener; }));
        QTest::keyClick(opener, Qt::Key_Return);
        // The panel was asked for exactly once.
        QCOMPARE(program.rig.filePanels.requests.size(), 1);
        // A chosen folder shows its three pictures. A cancelled panel keeps the two cards that
        // were there.
        const int expected = flow == Flow::folderChosen ? 3 : 2;
        QVERIFY(advance([&] { return shownGrid(&window) && shownGrid(&window)->gridCards().size() == expected; }));
        // The focus goes back to the button that opened the panel, and the window is active again.
        QTRY_COMPARE(QApplication::focusWidget(), opener);
        QVERIFY(window.isActiveWindow());
        break;
    }
    case Flow::checkForUpdates: {
        // Any check already running is waited out, so the press below is what starts one.
        QVERIFY(advance([&] { return !program.app().updates().isCheckingUpdate(); }));
        QVERIFY(tabUntil(named("checkUpdateButton")));
        QWidget* check = QApplication::focusWidget();
        QWidgetList focused;
        const QMetaObject::Connection watch
            = connect(qApp, &QApplication::focusChanged, this, [&focused](QWidget*, QWidget* now) { focused << now; });
        QTest::keyClick(check, Qt::Key_Return);
        // The check has started at once, and the focus has not moved.
        QVERIFY(program.app().updates().isCheckingUpdate());
        // The button keeps the keyboard while it checks; a second press starts nothing more.
        QCOMPARE(QApplication::focusWidget(), check);
        // A second Return while the check runs must start nothing more. The one announcement
        // counted below shows that.
        QTest::keyClick(check, Qt::Key_Return);
        QVERIFY(advance([&] { return !program.app().updates().isCheckingUpdate(); }));
        disconnect(watch);
        QCOMPARE(QApplication::focusWidget(), check);
        // No focus change happened at all during the check.
        QVERIFY(focused.isEmpty());
        // The answer is heard, once.
        QTRY_COMPARE(heard.texts().count(L(QStringLiteral("update_latest_installed"))), 1);
        break;
    }
    case Flow::backTabOutOfGrid: {
        auto* view = window.findChild<WallpapersView*>();
        // Short rows, so that the grid scrolls and the filters fold away.
        window.resize(1280, 640);
        WallpaperGridView* grid = view->gridView();
        QVERIFY(tabUntil([grid](QWidget* w) { return w == grid; }));
        // After each move, the grid's current card must be shown inside the window, so the reader
        // reads it at a place on screen.
        QVERIFY2(focusProblem(&window).isEmpty(), qPrintable(focusProblem(&window)));
        QTest::keyClick(grid, Qt::Key_End);
        settle();
        QVERIFY2(focusProblem(&window).isEmpty(), qPrintable(focusProblem(&window)));
        QTest::keyClick(grid, Qt::Key_Home);
        QVERIFY2(focusProblem(&window).isEmpty(), qPrintable(focusProblem(&window)));
        // Shift+Tab from the grid lands in the filters. After time passes, their folding must not
        // take the focus away.
        QTest::keyClick(grid, Qt::Key_Backtab);
        QWidget* landed = QApplication::focusWidget();
        QVERIFY(landed && view->filterView()->isAncestorOf(landed));
        settle();
        QCOMPARE(QApplication::focusWidget(), landed);
        break;
    }
    case Flow::sheetClosed: {
        // The sheet is closed with its own Done button, reached with Tab and pressed with Return,
        // instead of Escape.
        QVERIFY(tabUntil(named("updateSettingsButton")));
        QWidget* opener = QApplication::focusWidget();
        QTest::keyClick(opener, Qt::Key_Space);
        QWidget* sheet = nullptr;
        QVERIFY(program.rig.pumpUntil([&] { return (sheet = openedWindow(&window)) != nullptr; }));
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QTRY_VERIFY(QApplication::focusWidget() && sheet->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(tabUntil([sheet](QWidget* w) {
            return w->objectName() == QLatin1String("updateSettingsDone") && sheet->isAncestorOf(w);
        }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!sheet->isVisible());
        // The focus goes back to the button that opened the sheet.
        QTRY_COMPARE(QApplication::focusWidget(), opener);
        break;
    }
    case Flow::fullScreenPreview: {
        auto* view = window.findChild<WallpapersView*>();
        WallpaperGridView* grid = view->gridView();
        QVERIFY(tabUntil([grid](QWidget* w) { return w == grid; }));
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(program.rig.pumpUntil([&] { return view->preview() && view->preview()->isVisible(); }));
        WallpaperPreviewView* preview = view->preview();
        QVERIFY(QTest::qWaitForWindowActive(preview));
        // The preview has finished loading before Tab looks for the picture, which can take the
        // focus.
        QVERIFY(program.rig.pumpUntil([preview] { return !preview->isLoading(); }));
        QTRY_VERIFY(QApplication::focusWidget() && preview->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(tabUntil(named("previewImage")));
        QWidget* photo = QApplication::focusWidget();
        // Return on the picture opens it full screen. The close button over it must take the
        // focus.
        QTest::keyClick(photo, Qt::Key_Return);
        // The keyboard goes with the picture, onto the one button over it, and stays there.
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("fullScreenCloseButton"));
        QWidget* close = QApplication::focusWidget();
        // The close button is the only stop, so Tab keeps the focus on it.
        QTest::keyClick(close, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), close);
        QVERIFY2(focusProblem(preview).isEmpty(), qPrintable(focusProblem(preview)));
        // Escape leaves full screen and puts the focus back on the picture. That picture must
        // still be shown inside the preview.
        QTest::keyClick(close, Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), photo);
        QVERIFY2(focusProblem(preview).isEmpty(), qPrintable(focusProblem(preview)));
        // The sheet itself is no stop of Tab: it goes from control to control.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != preview);
        }
        // Closing the preview gives the focus back to the grid it was opened from.
        preview->close();
        QTRY_VERIFY(!preview->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
        break;
    }
    case Flow::favoriteMenu: {
        CardGrid* grid = shownGrid(&window);
        QVERIFY(tabUntil([grid](QWidget* w) { return w == grid; }));
        // The Menu key on the grid opens the current card's menu, whose first entry must be
        // Preview in the interface language.
        QTest::keyClick(grid, Qt::Key_Menu);
        QMenu* menu = grid->cardMenu();
        QVERIFY(menu && !menu->actions().isEmpty());
        QCOMPARE(menu->actions().first()->text(), L(QStringLiteral("preview")));
        // As a person does: down onto the first entry, Enter.
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // The menu must be exposed before keys reach it. Down then makes the first entry active.
        QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction(), menu->actions().first());
        QTest::keyClick(menu, Qt::Key_Return);
        QWidget* sheet = nullptr;
        QVERIFY(program.rig.pumpUntil([&] { return (sheet = openedWindow(&window)) != nullptr; }));
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        // Escape goes to the focused control in the sheet, or to the sheet itself when nothing in
        // it has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Escape);
        QTRY_VERIFY(!sheet->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
        break;
    }
    case Flow::lastFavoriteGone: {
        CardGrid* grid = shownGrid(&window);
        QVERIFY(tabUntil([grid](QWidget* w) { return w == grid; }));
        // Every favourite is removed through the library, not by keys, so the grid empties while
        // it holds the focus.
        for (const FavoriteItem& favorite : program.app().library().favoriteItems())
            program.app().library().toggleFavorite(favorite.wallpaper);
        QVERIFY(advance([&] { return program.app().library().favoriteItems().isEmpty(); }));
        // Nothing is left on the page: the keyboard goes to the page's own tab, where
        // the person is, not to the first one.
        QTRY_COMPARE(QApplication::focusWidget(),
                     static_cast<QWidget*>(program.content()->sidebar()->row(MenuItem::favorites)));
        break;
    }
    case Flow::downloadFinished:
    case Flow::sizeReplaced:
    case Flow::customSizeRefused: {
        auto* view = window.findChild<WallpapersView*>();
        // A photo of the library (downloaded at one size) or one not downloaded yet.
        const WallpaperItem item = flow == Flow::sizeReplaced
            ? program.app().library().downloadedItems().first().wallpaper
            : view->gridView()->cards().first()->wallpaper();
        // The preview is opened directly, not by keys, because this row checks the menu and the
        // notice.
        view->openPreview(item);
        WallpaperPreviewView* preview = view->preview();
        QVERIFY(QTest::qWaitForWindowActive(preview));
        QVERIFY(program.rig.pumpUntil([preview] { return !preview->isLoading(); }));
        QVERIFY(tabUntil([&](QWidget* w) {
            return preview->isAncestorOf(w) && w->objectName() == QLatin1String("downloadButton");
        }));
        QWidget* opener = QApplication::focusWidget();
        // Down on the download button opens its menu, which must be visible at once.
        QTest::keyClick(opener, Qt::Key_Down);
        DownloadMenu* menu = preview->actionBar()->downloadMenu();
        QVERIFY(menu->isVisible());
        // A menu of radio items: the kept size is checked, still reached, and says so;
        // the others say which download they replace.
        QCOMPARE(QAccessible::queryAccessibleInterface(menu)->role(), QAccessible::PopupMenu);
        DownloadMenuRow* kept = nullptr;
        DownloadMenuRow* other = nullptr;
        // Every row must be a checkable menu item. The first checked row is the kept size and the
        // first unchecked row is the other.
        for (DownloadMenuRow* row : menu->rows()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(row);
            QCOMPARE(iface->role(), QAccessible::MenuItem);
            QVERIFY(iface->state().checkable);
            if (iface->state().checked)
                kept = row;
            else if (!other)
                other = row;
        }
        QVERIFY(other);
        // A checked row exists only in the row where the photo was downloaded already.
        QCOMPARE(kept != nullptr, flow == Flow::sizeReplaced);
        if (kept) {
            // The kept row's description is the completion text. The other row's description
            // contains the text before the size placeholder of the replace text: for a template "A
            // {size} B", only "A" is looked for, so the filled-in size does not matter.
            QCOMPARE(QAccessible::queryAccessibleInterface(kept)->text(QAccessible::Description),
                     L(QStringLiteral("download_complete")));
            QVERIFY(QAccessible::queryAccessibleInterface(other)
                        ->text(QAccessible::Description)
                        .contains(
                            L(QStringLiteral("replaces_download")).section(QStringLiteral("{size}"), 0, 0).trimmed()));
            // Tab must reach the checked row within 12 presses, so the kept size is still a stop.
            QVERIFY(tabUntil([kept](QWidget* w) { return w == kept; }, 12));
        }
        if (flow == Flow::customSizeRefused) {
            // The custom row is reached with Tab, and Return opens the custom size sheet.
            QVERIFY(tabUntil([menu](QWidget* w) { return w == menu->customRow(); }, 12));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            CustomResolutionView* sheet = nullptr;
            QVERIFY(program.rig.pumpUntil([&] { return (sheet = preview->customResolutionSheet()) != nullptr; }));
            QVERIFY(QTest::qWaitForWindowActive(sheet));
            sheet->widthField()->setFocus(Qt::TabFocusReason);
            sheet->widthField()->selectAll();
            // The width field's text is selected first, so the typed 99999 replaces it instead of
            // adding to it.
            QTest::keyClicks(sheet->widthField(), QStringLiteral("99999"));
            // Clearing just before Return leaves only what Return itself causes in the list of
            // heard alerts.
            heard.clear();
            QTest::keyClick(sheet->widthField(), Qt::Key_Return);
            // Enter presses no button: what stands in the way is heard, and the sheet stays.
            QTRY_COMPARE(heard.texts(), QStringList{sheet->limitCaption()->text()});
            QVERIFY(sheet->isVisible());
            QVERIFY(sheet->widthField()->accessibleDescription().contains(sheet->limitCaption()->text()));
            // Closing the sheet by code leaves the focus to be checked in the preview.
            sheet->close();
            QVERIFY2(focusProblem(preview).isEmpty(), qPrintable(focusProblem(preview)));
            break;
        }
        // The key is read before the press, so the check below uses the size that was chosen.
        const QString chosenKey = other->key();
        QVERIFY(tabUntil([other](QWidget* w) { return w == other; }, 12));
        heard.clear();
        // Return on a row closes the menu, and the focus is back on the download button at once,
        // before the download ends.
        QTest::keyClick(other, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), opener);
        QVERIFY(advance([&] { return program.app().library().isDownloaded(item, chosenKey); }));
        // Heard to its end, once, in the window the person is in.
        QTRY_COMPARE(heard.texts().count(L(QStringLiteral("download_complete"))), 1);
        for (const HeardAlerts::Alert& alert : heard.alerts())
            if (alert.text == L(QStringLiteral("download_complete")))
                QCOMPARE(alert.window.data(), static_cast<QWidget*>(preview));
        if (flow == Flow::sizeReplaced) {
            // The kept size is the new one.
            QTRY_VERIFY(QAccessible::queryAccessibleInterface(other)->state().checked);
            QVERIFY(!QAccessible::queryAccessibleInterface(kept)->state().checked);
        }
        // The focus must still be shown inside the preview before it closes.
        QVERIFY2(focusProblem(preview).isEmpty(), qPrintable(focusProblem(preview)));
        preview->close();
        QTRY_VERIFY(!preview->isVisible());
        break;
    }
    case Flow::searchResults: {
        auto* view = window.findChild<WallpapersView*>();
        // The search runs on the first page, where the route above gives 4 pages.
        QVERIFY(tabUntil([&](QWidget* w) { return w == view->filterView()->searchField(); }));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("lake"));
        heard.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // What the search found is heard where the person typed it, once.
        QVERIFY2(advance([&] { return heard.texts().count(QStringLiteral("Page 1 of 4 · 60 results")) == 1; }),
                 qPrintable(heard.texts().join(u'|')));
        settle();
        QCOMPARE(heard.texts().count(QStringLiteral("Page 1 of 4 · 60 results")), 1);
        QLineEdit* field = view->filterView()->searchField();
        // The focus stays in the search field where the person typed.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
        // Escape clears the words and searches without them.
        const qsizetype before = program.rig.server.requests().size();
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(field->text().isEmpty());
        QVERIFY(advance([&] {
            const QList<HttpRequest> requests = program.rig.server.requests();
            return std::any_of(requests.cbegin() + before, requests.cend(), [](const HttpRequest& r) {
                return r.path == QLatin1String("/v1/search")
                    && r.queryValue(QStringLiteral("query")) != QLatin1String("lake");
            });
        }));
        break;
    }
    case Flow::clearCache: {
        QVERIFY(tabUntil(named("clearCache")));
        QWidget* clear = QApplication::focusWidget();
        QTest::keyClick(clear, Qt::Key_Space);
        // The confirmation may be a child of the window or a top-level of its own, so both places
        // are searched by name.
        QWidget* alert = nullptr;
        QVERIFY(program.rig.pumpUntil([&] {
            alert = window.findChild<QWidget*>(QStringLiteral("clearCacheAlert"));
            if (!alert)
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->objectName() == QLatin1String("clearCacheAlert") && top->isVisible())
                        alert = top;
            return alert && alert->isVisible();
        }));
        auto* confirm = alert->findChild<QAbstractButton*>(QStringLiteral("clear"));
        QVERIFY(confirm);
        // Its confirm button is clicked directly, because only the focus afterwards is under test.
        confirm->click();
        QVERIFY(advance([&] { return !alert->isVisible(); }));
        settle();
        // The keyboard is back on the button, which stays where it is while the cache empties.
        QTRY_COMPARE(QApplication::focusWidget(), clear);
        QVERIFY(clear->isEnabled());
        break;
    }
    case Flow::startFocus: {
        // Nothing pressed yet: the keyboard is on the window's first control.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == &window);
        // The first focus must be the first Tab stop that FocusOrder gives for the window, and the
        // window must report the Window role.
        QCOMPARE(QApplication::focusWidget(), FocusOrder::tabStops(&window).value(0));
        QCOMPARE(QAccessible::queryAccessibleInterface(&window)->role(), QAccessible::Window);
        break;
    }
    case Flow::chipGroups: {
        auto* filters = window.findChild<WallpapersView*>()->filterView();
        const QList<QList<WallpaperFilterChip*>> groups{filters->categoryChips(), filters->orientationChips(),
                                                        filters->typeChips()};
        // A full Tab cycle from the sidebar gives the stops the group checks need.
        program.content()->sidebar()->setFocus(Qt::OtherFocusReason);
        const QList<QWidget*> cycle = tabCycle(&window);
        for (const QList<WallpaperFilterChip*>& group : groups) {
            // One stop of Tab each, the chosen chip; the group is named.
            const qsizetype stops = std::count_if(group.cbegin(), group.cend(),
                                                  [&cycle](WallpaperFilterChip* chip) { return cycle.contains(chip); });
            QCOMPARE(stops, 1);
            // The chips' parent is a named Grouping, and it is the first chip's accessible parent,
            // so a reader names the group when the focus enters it.
            QAccessibleInterface* box = QAccessible::queryAccessibleInterface(group.first()->parentWidget());
            QCOMPARE(box->role(), QAccessible::Grouping);
            QVERIFY(!box->text(QAccessible::Name).isEmpty());
            QCOMPARE(QAccessible::queryAccessibleInterface(group.first())->parent()->object(), box->object());
        }
        // The arrows choose, as a click does, and the focus goes along.
        const QList<WallpaperFilterChip*> categories = filters->categoryChips();
        QVERIFY(tabUntil([&](QWidget* w) { return w == categories.first(); }));
        const qsizetype before = program.rig.server.requests().size();
        // In English, Right moves to the next chip and selects it, as a click would. The new
        // selection sends a new request to the server.
        QTest::keyClick(categories.first(), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(categories.at(1)));
        QVERIFY(categories.at(1)->isSelected() && !categories.first()->isSelected());
        QVERIFY(advance([&] { return program.rig.server.requests().size() > before; }));
        // End goes to the last chip and selects it. Right from the last chip goes back round to
        // the first.
        QTest::keyClick(categories.at(1), Qt::Key_End);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(categories.last()));
        QVERIFY(categories.last()->isSelected());
        QTest::keyClick(categories.last(), Qt::Key_Right); // round to the first
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(categories.first()));
        // Tab leaves the group for the next one in one step.
        QTest::keyClick(categories.first(), Qt::Key_Tab);
        QVERIFY(filters->orientationChips().contains(static_cast<WallpaperFilterChip*>(QApplication::focusWidget())));
        break;
    }
    case Flow::cardDisplayMenuByKeys: {
        auto* view = window.findChild<WallpapersView*>();
        WallpaperGridView* grid = view->gridView();
        QVERIFY(tabUntil([grid](QWidget* w) { return w == grid; }));
        // The card's Set button must report that it opens a popup before Down opens it.
        WallpaperActionButton* pill = grid->cards().first()->setWallpaperButton();
        QVERIFY(tabUntil([pill](QWidget* w) { return w == pill; }));
        QVERIFY(QAccessible::queryAccessibleInterface(pill)->state().hasPopup);
        // Down opens the display menu. The button reports itself as expanded, and the first row
        // takes the focus.
        QTest::keyClick(pill, Qt::Key_Down);
        DisplayMenu* menu = pill->displayMenu();
        QVERIFY(menu && menu->isVisible());
        QVERIFY(QAccessible::queryAccessibleInterface(pill)->state().expanded);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(menu->rows().first()));
        // Open while the pointer is elsewhere: time passes, the menu stays.
        settle();
        QVERIFY(menu->isVisible());
        // Escape closes the menu and gives the focus back to the button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!pill->displayMenu() || !pill->displayMenu()->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pill));
        // The menu is fetched again after reopening, because the pointer from before may no longer
        // be the menu shown.
        QTest::keyClick(pill, Qt::Key_Down);
        menu = pill->displayMenu();
        QVERIFY(menu && menu->isVisible());
        // All displays first, then Left, then Right: down twice, Enter.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Row 2 is the third row, the Right display. The test checks it holds the focus before
        // Return.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(menu->rows().at(2)));
        const QString wanted = pill->wallpaper().id;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Only display 2 gets the picture, and the focus goes back to the Set button.
        QVERIFY(advance([&] { return program.rig.desktop.image(2).contains(wanted); }));
        QVERIFY(!program.rig.desktop.image(1).contains(wanted));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pill));
        break;
    }
    case Flow::copyEmail: {
        QVERIFY(tabUntil(named("copyEmailButton")));
        QWidget* copy = QApplication::focusWidget();
        QTest::keyClick(copy, Qt::Key_Space);
        // Space on the button puts the configured address on the clipboard.
        QCOMPARE(program.rig.clipboard.text(), email);
        // Nothing on the page changes: the copy is heard, once, and the keyboard stays.
        QTRY_COMPARE(heard.texts().count(L(QStringLiteral("email_copied"))), 1);
        settle();
        QCOMPARE(heard.texts().count(L(QStringLiteral("email_copied"))), 1);
        QCOMPARE(QApplication::focusWidget(), copy);
        break;
    }
    case Flow::localCardOnOneDisplay:
    case Flow::localCardChoiceCancelled: {
        CardGrid* grid = shownGrid(&window);
        QVERIFY(tabUntil([grid](QWidget* w) { return w == grid; }));
        // Tab walks from the grid into the first card to its action button.
        auto* card = static_cast<LibraryCard*>(grid->gridCards().first());
        QWidget* set = card->actionButton();
        QVERIFY(tabUntil([set](QWidget* w) { return w == set; }));
        // Return opens the display choice as a top-level DisplaySelectionView, which the wait
        // finds among the top-level widgets.
        QTest::keyClick(set, Qt::Key_Return);
        DisplaySelectionView* choice = nullptr;
        QVERIFY(program.rig.pumpUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* v = qobject_cast<DisplaySelectionView*>(top); v && v->isVisible())
                    choice = v;
            return choice != nullptr;
        }));
        QVERIFY(QTest::qWaitForWindowActive(choice));
        // The choice opens with the focus on one of its rows.
        QTRY_VERIFY(qobject_cast<DisplayOptionRow*>(QApplication::focusWidget()));
        // While the choice is open, the card keeps the button it was opened from.
        settle();
        QVERIFY(set->isVisible());
        if (flow == Flow::localCardChoiceCancelled) {
            // Escape cancels. The focus goes back to the button, and neither display has an image.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_VERIFY(!choice->isVisible());
            // Back on the button it was opened from, not on the card's Delete beside it.
            QTRY_COMPARE(QApplication::focusWidget(), set);
            QVERIFY(program.rig.desktop.image(1).isEmpty() && program.rig.desktop.image(2).isEmpty());
            break;
        }
        // Each arrow goes one row on and chooses the row it is on.
        for (const quint32 display : {quint32(1), quint32(2)}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QVERIFY(!choice->selectedTarget().isAll());
            QCOMPARE(choice->selectedTarget().display().id, display);
            auto* row = qobject_cast<DisplayOptionRow*>(QApplication::focusWidget());
            QVERIFY(row && row->isChecked() && row->target() == choice->selectedTarget());
        }
        // Tab reaches the Set button within 6 presses, and Space presses it.
        QVERIFY(tabUntil([choice](QWidget* w) { return w == choice->setButton(); }, 6));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // Only display 2 shows a local file, and display 1 stays empty.
        QVERIFY(advance([&] { return !program.rig.desktop.image(2).isEmpty(); }));
        QVERIFY2(program.rig.desktop.image(2).contains(QStringLiteral("local")),
                 qPrintable(program.rig.desktop.image(2)));
        QVERIFY(program.rig.desktop.image(1).isEmpty());
        // Back on the button it was chosen from: Enter there sets again, never deletes.
        QTRY_COMPARE(QApplication::focusWidget(), set);
        break;
    }
    }
    // These three rows already checked the focus inside the preview, so the main window's checks
    // below do not apply.
    if (flow == Flow::downloadFinished || flow == Flow::sizeReplaced || flow == Flow::customSizeRefused)
        return; // ended in the preview, checked there
    // Every other row ends with the focus shown inside the main window.
    QVERIFY2(focusProblem(&window).isEmpty(), qPrintable(focusProblem(&window)));
    // Never thrown back to the sidebar's start, unless the page has nothing left to reach.
    QVERIFY(flow == Flow::lastFavoriteGone || flow == Flow::startFocus
            || !program.content()->sidebar()->isAncestorOf(QApplication::focusWidget()));
}

// The three ways a desktop can answer once the panel is gone.
enum class PanelDesktop { handsToNoWindow, keepsItActiveSilently, personWentElsewhere };

void TestAccessibility::folderPanelGivesTheWindowBack_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<PanelDesktop>("desktop");
    // There is no cancelled row for a person who went elsewhere: that row chooses a folder only.
    QTest::newRow("chosen, input to no window") << true << PanelDesktop::handsToNoWindow;
    QTest::newRow("cancelled, input to no window") << false << PanelDesktop::handsToNoWindow;
    QTest::newRow("chosen, kept active silently") << true << PanelDesktop::keepsItActiveSilently;
    QTest::newRow("cancelled, kept active silently") << false << PanelDesktop::keepsItActiveSilently;
    QTest::newRow("chosen, person in another program") << true << PanelDesktop::personWentElsewhere;
}

// Qt's own folder panel closes and Qt is left with no active window: the window
// manager either hands the input to no window and activates the window on request,
// or holds the window active already and answers the request with nothing. Either
// way the window is active again and the control that opened the panel has the
// keyboard; when the person went to another program, it keeps the input.
void TestAccessibility::folderPanelGivesTheWindowBack()
{
    QFETCH(bool, chosen);
    QFETCH(PanelDesktop, desktop);
    QTemporaryDir folder;
    // A bare window is enough here: a panel and a handback are all that is under test.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // A button placed before the opener shows that the focus is restored to the opener, not merely
    // given to the window's first control.
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    auto* opener = new QPushButton(QStringLiteral("Select Folder"), &window);
    layout->addWidget(before);
    layout->addWidget(opener);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    opener->setFocus(Qt::TabFocusReason);

    // In two of the rows, activation requests do nothing, standing for a window manager that
    // ignores them.
    QtFilePanels::Handback handback = QtFilePanels::desktopHandback();
    if (desktop != PanelDesktop::handsToNoWindow)
        handback.requestActivation = [](QWidget*) {};
    int holdsAsked = 0; // the settling step after the panel asks whether the desktop holds the input
    // The desktop is said to hold the input only for this window, and only when the person did not
    // go elsewhere.
    handback.desktopHoldsInput = [&](QWidget* asked) {
        ++holdsAsked;
        return asked == &window && desktop != PanelDesktop::personWentElsewhere;
    };
    QtFilePanels panels(QtFilePanels::Chooser::qts, handback);
    // Queued with zero delay, this runs once the event loop turns, which happens while
    // `chooseFolder` waits on the panel.
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<QFileDialog*>(top); panel && panel->isVisible())
                dialog = panel;
        QVERIFY(dialog);
        // When the panel finishes, the active window is cleared, leaving Qt with no active window,
        // as described above.
        QObject::connect(dialog, &QDialog::finished, [] { QApplication::setActiveWindow(nullptr); });
        if (chosen) {
            dialog->selectFile(folder.path());
            // `accept` is called through QDialog, where it is public. Virtual dispatch still runs
            // the panel's own accept.
            static_cast<QDialog*>(dialog)->accept();
        } else {
            dialog->reject();
        }
    });
    // A chosen folder gives an answer. A cancelled panel gives none.
    const std::optional<QString> answer = panels.chooseFolder(QDir::homePath(), QStringLiteral("Select"));
    QCOMPARE(answer.has_value(), chosen);
    // When the person went elsewhere, the desktop was asked at least once, and nothing took the
    // input back.
    if (desktop == PanelDesktop::personWentElsewhere) {
        QTRY_VERIFY(holdsAsked > 0);
        QCOMPARE(QApplication::activeWindow(), nullptr);
        return;
    }
    // Otherwise the window is active again, with the focus on the opener.
    QTRY_COMPARE(QApplication::activeWindow(), &window);
    QTRY_COMPARE(QApplication::focusWidget(), opener);
    QVERIFY(opener->hasFocus());
}

// A notice after another notice is announced once, with its own text, from the
// window the person is in, though the main window and a preview both show it.
void TestAccessibility::noticeIsAnnouncedOnceWithItsOwnText()
{
    MainWindowRig program;
    MainWindow& window = program.open(MenuItem::wallpapers);
    QVERIFY(program.pageReady(MenuItem::wallpapers));
    auto* view = window.findChild<WallpapersView*>();
    view->openPreview(view->gridView()->cards().first()->wallpaper());
    WallpaperPreviewView* preview = view->preview();
    QVERIFY(QTest::qWaitForWindowActive(preview));
    // The preview must be the window with the focus, because the announcements must come from it.
    QTRY_COMPARE(QGuiApplication::focusWindow(), preview->windowHandle());
    HeardAlerts heard;
    GlobalNotificationManager& notices = program.app().notices();
    // Each round moves the scheduler on only 10 ms, up to the 300 given to `pumpUntil`. The
    // condition never holds, so its result is ignored.
    const auto settle = [&] {
        program.rig.pumpUntil(
            [&] {
                program.rig.scheduler.advance(10ms);
                return false;
            },
            300);
    };

    notices.showSuccess(QStringLiteral("Wallpaper set successfully"));
    settle();
    // One success notice is heard once.
    QCOMPARE(heard.texts(), QStringList{QStringLiteral("Wallpaper set successfully")});
    notices.showError(QStringLiteral("The page could not be opened"));
    settle();
    // A second notice, an error this time, is heard once with its own words, and the first is not
    // repeated.
    QCOMPARE(
        heard.texts(),
        (QStringList{QStringLiteral("Wallpaper set successfully"), QStringLiteral("The page could not be opened")}));
    // Every alert is sent from the preview, though the main window shows the notice as well.
    for (const HeardAlerts::Alert& alert : heard.alerts())
        QCOMPARE(alert.window.data(), static_cast<QWidget*>(preview));

    // Gone and come again, the same words are news again.
    program.rig.scheduler.advance(GlobalNotificationManager::ErrorDisplayDuration + 1s);
    settle();
    heard.clear();
    notices.showSuccess(QStringLiteral("Wallpaper set successfully"));
    settle();
    QCOMPARE(heard.texts(), QStringList{QStringLiteral("Wallpaper set successfully")});
}

// Each value names one control to inspect. The test maps it to the page that shows it.
enum class Control {
    changeModePicker,
    energyPicker,
    copyDownloadFolder,
    editLocalFolder,
    updateSettingsButton,
    sidebarRows,
    pageNumbers,
    categoryChips,
    frequencyPicker,
    downloadMenuButton,
    downloadCard,
    pageScrollBar,
    displayChoice,
};

void TestAccessibility::controlsTellWhatTheyAreAndHold_data()
{
    QTest::addColumn<Control>("control");
    QTest::addColumn<Language>("language");
    // Every control runs once in English and once in Arabic.
    const QList<std::pair<Control, const char*>> controls{
        {Control::changeModePicker, "a settings picker"},
        {Control::energyPicker, "a picker titled apart from its row"},
        {Control::copyDownloadFolder, "the download folder's copy button"},
        {Control::editLocalFolder, "the local folder's buttons"},
        {Control::updateSettingsButton, "the update card's settings button"},
        {Control::sidebarRows, "the sidebar's rows"},
        {Control::pageNumbers, "the pager's numbers"},
        {Control::categoryChips, "the category chips"},
        {Control::frequencyPicker, "the check frequency"},
        {Control::downloadMenuButton, "the preview's download button"},
        {Control::downloadCard, "a download's card"},
        {Control::pageScrollBar, "a page's scroll bar"},
        {Control::displayChoice, "the display choice"}};
    for (const auto& [control, name] : controls) {
        QTest::addRow("%s, English", name) << control << Language::english;
        QTest::addRow("%s, Arabic", name) << control << Language::arabic;
    }
}

// Each control a screen reader meets says what it is (role), what it is for (its
// name, in the interface language) and what it holds (value and state).
void TestAccessibility::controlsTellWhatTheyAreAndHold()
{
    QFETCH(Control, control);
    QFETCH(Language, language);
    MainWindowRig program;
    const auto backToEnglish = qScopeGuard([&] { program.localization().setLanguage(Language::english); });
    program.localization().setLanguage(language);
    if (control == Control::displayChoice)
        program.rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                                         FakeDisplays::screen(2, QStringLiteral("Right"), {1920, 0, 1920, 1080})});
    // The files served are 600×1280, so the kept downloads differ from the catalogue's sizes. The
    // download card check needs that difference.
    if (control == Control::downloadCard) // the files kept are of another size than the catalogue's items
        program.rig.server.route("GET", QStringLiteral("/media/photos/*"),
                                 HttpResponse::bytes(CatalogueFixtures::jpeg(QSize(600, 1280)), "image/jpeg"));
    QVERIFY(program.stockLibrary());
    // Settings controls open on the settings page, and the update card and frequency on About.
    // Downloads hold the download card, and everything else is on the wallpapers page.
    const auto pageOf = [](Control c) {
        switch (c) {
        case Control::changeModePicker:
        case Control::energyPicker:
        case Control::copyDownloadFolder:
        case Control::editLocalFolder:
            return MenuItem::settings;
        case Control::updateSettingsButton:
        case Control::frequencyPicker:
            return MenuItem::about;
        case Control::downloadCard:
            return MenuItem::downloads;
        default:
            return MenuItem::wallpapers;
        }
    };
    const MenuItem page = pageOf(control);
    MainWindow& window = program.open(page);
    QVERIFY(program.pageReady(page));
    const auto iface = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w); };
    const auto name = [&](QWidget* w) { return iface(w)->text(QAccessible::Name); };
    // QVERIFY2 returns from its enclosing function, which must return void. Wrapping it in an
    // inner lambda lets `child` return a pointer; a failure is recorded, and `child` then returns
    // null.
    const auto child = [&](const char* objectName) {
        QWidget* found = window.findChild<QWidget*>(QLatin1String(objectName));
        [&] { QVERIFY2(found, objectName); }();
        return found;
    };
    // The same inner-lambda wrapper lets the QVERIFY calls sit in a helper that returns the
    // preview.
    const auto openPreview = [&]() -> WallpaperPreviewView* {
        auto* view = window.findChild<WallpapersView*>();
        view->openPreview(view->gridView()->cards().first()->wallpaper());
        WallpaperPreviewView* preview = view->preview();
        [&] {
            QVERIFY(QTest::qWaitForWindowActive(preview));
            QVERIFY(program.rig.pumpUntil([preview] { return !preview->isLoading(); }));
        }();
        return preview;
    };

    switch (control) {
    case Control::changeModePicker:
    case Control::energyPicker: {
        const bool energy = control == Control::energyPicker;
        auto* picker
            = child(energy ? "EnergySavingModeSetting" : "WallpaperChangeModeSetting")->findChild<QComboBox*>();
        QVERIFY(picker);
        // The picker is a combo box, named by its setting's title and not its row, and its value
        // is the current text. It reports a popup.
        QCOMPARE(iface(picker)->role(), QAccessible::ComboBox);
        QCOMPARE(name(picker), L(QLatin1String(energy ? "energy_saving_mode" : "switch_method")));
        QCOMPARE(iface(picker)->text(QAccessible::Value), picker->currentText());
        QVERIFY(iface(picker)->state().hasPopup);
        break;
    }
    case Control::copyDownloadFolder:
    case Control::editLocalFolder: {
        const bool local = control == Control::editLocalFolder;
        QWidget* row = child(local ? "LocalWallpaperPathSetting" : "DownloadPathSetting");
        const QString folder = L(QLatin1String(local ? "local_wallpaper_path" : "download_path"));
        // The copy button is checked in both cases, and the local folder's change button as well.
        // Each name must contain the folder's title, so the reader says which folder it acts on.
        QList<QWidget*> buttons{row->findChild<QWidget*>(QStringLiteral("copyPath"))};
        if (local)
            buttons << row->findChild<QWidget*>(QStringLiteral("changePath"));
        for (QWidget* button : buttons) {
            QVERIFY(button);
            QVERIFY2(name(button).contains(folder), qPrintable(name(button)));
            QCOMPARE(iface(button)->role(), QAccessible::Button);
        }
        break;
    }
    case Control::updateSettingsButton:
        QCOMPARE(name(child("updateSettingsButton")), L(QStringLiteral("update_settings")));
        // The update card's button must not share a name with the sidebar's Settings tab, so the
        // two can be told apart.
        QVERIFY(name(child("updateSettingsButton")) != name(program.content()->sidebar()->row(MenuItem::settings)));
        break;
    case Control::sidebarRows:
        // Every sidebar row is a page tab, and only the open page's row is selected.
        for (MenuItemRow* row : program.content()->sidebar()->rows()) {
            QCOMPARE(iface(row)->role(), QAccessible::PageTab);
            QCOMPARE(bool(iface(row)->state().selected), row == program.content()->sidebar()->row(page));
        }
        break;
    case Control::pageNumbers:
        // Page 1 is current: it is selected and selectable. Page 2 and Next are not selected.
        QVERIFY(iface(child("page_1"))->state().selected);
        QVERIFY(iface(child("page_1"))->state().selectable);
        QVERIFY(!iface(child("page_2"))->state().selected);
        QVERIFY(!iface(child("nextPage"))->state().selected);
        break;
    case Control::categoryChips: {
        const QList<WallpaperFilterChip*> chips = window.findChild<WallpapersView*>()->filterView()->categoryChips();
        // Every category chip is a checkable radio button, and only the first is checked at the
        // start.
        for (WallpaperFilterChip* chip : chips) {
            QCOMPARE(iface(chip)->role(), QAccessible::RadioButton);
            QCOMPARE(bool(iface(chip)->state().checked), chip == chips.first());
            QVERIFY(iface(chip)->state().checkable);
        }
        break;
    }
    case Control::frequencyPicker: {
        QVERIFY(tabUntil([](QWidget* w) { return w->objectName() == QLatin1String("updateSettingsButton"); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QWidget* sheet = nullptr;
        QVERIFY(program.rig.pumpUntil([&] { return (sheet = openedWindow(&window)) != nullptr; }));
        auto* picker = sheet->findChild<QWidget*>(QStringLiteral("checkFrequencyPicker"));
        QVERIFY(picker);
        QCOMPARE(iface(picker)->role(), QAccessible::Grouping);
        QCOMPARE(name(picker), L(QStringLiteral("check_frequency")));
        // The frequency picker is a named group of four segments. Each segment is a named radio
        // button, and exactly one is checked.
        QCOMPARE(iface(picker)->childCount(), 4);
        int checked = 0;
        for (int i = 0; i < iface(picker)->childCount(); ++i) {
            QAccessibleInterface* segment = iface(picker)->child(i);
            QCOMPARE(segment->role(), QAccessible::RadioButton);
            QVERIFY(!segment->text(QAccessible::Name).isEmpty());
            checked += segment->state().checked ? 1 : 0;
        }
        QCOMPARE(checked, 1);
        break;
    }
    case Control::downloadMenuButton: {
        WallpaperPreviewView* preview = openPreview();
        auto* button = preview->findChild<QAbstractButton*>(QStringLiteral("downloadButton"));
        // The preview's download button reports a popup, is closed, and offers the show-menu
        // action.
        QVERIFY(iface(button)->state().hasPopup);
        QVERIFY(!iface(button)->state().expanded);
        QVERIFY(iface(button)->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        break;
    }
    case Control::downloadCard: {
        // The card says the size of the file it keeps, which is what it shows.
        const DownloadedItem kept = program.app().library().downloadedItems().first();
        QWidget* card = nullptr;
        // The card is matched by an objectName made from the kept item's id.
        for (QWidget* c : shownGrid(&window)->gridCards())
            if (c->objectName() == QStringLiteral("downloadCard_") + kept.wallpaper.id)
                card = c;
        QVERIFY(card);
        // The shown size must differ from the catalogue's dimensions, because of the route above.
        // The card's name must contain the label for the shown size, isolated for the text
        // direction.
        const QSize size = kept.shownPixelSize();
        QVERIFY(size != QSize(int(kept.wallpaper.width), int(kept.wallpaper.height)));
        QVERIFY2(name(card).contains(isolatedValue(CatalogueRenditions::sizeLabel(size.width(), size.height()))),
                 qPrintable(name(card)));
        QCOMPARE(iface(card)->role(), QAccessible::ListItem);
        break;
    }
    case Control::pageScrollBar: {
        auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("wallpapersScroll"));
        // The page's scroll bar is named after the page, so a reader says what it scrolls.
        QCOMPARE(name(scroll->verticalScrollBar()), MenuItems::title(MenuItem::wallpapers));
        break;
    }
    case Control::displayChoice: {
        WallpaperPreviewView* preview = openPreview();
        QVERIFY(tabUntil([preview](QWidget* w) {
            return preview->isAncestorOf(w) && w->objectName() == QLatin1String("setWallpaperButton");
        }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QWidget* choice = nullptr;
        QVERIFY(program.rig.pumpUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("displaySelectionView") && top->isVisible())
                    choice = top;
            return choice != nullptr;
        }));
        QVERIFY(QTest::qWaitForWindowActive(choice));
        // The choice is a Dialog. The focus starts on a row that is a radio button, and one Tab
        // goes to Cancel.
        QCOMPARE(iface(choice)->role(), QAccessible::Dialog);
        // The keyboard starts on the choice, and Tab goes on to the buttons below it.
        QTRY_VERIFY(qobject_cast<DisplayOptionRow*>(QApplication::focusWidget()));
        QCOMPARE(iface(QApplication::focusWidget())->role(), QAccessible::RadioButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cancelButton"));
        break;
    }
    }
}

// Each value names one accessible action, and the control it is tried on.
enum class Action { chipToggle, displayToggle, switchToggle, segmentToggle, menuShow };

void TestAccessibility::accessibleActionsDoWhatAClickDoes_data()
{
    QTest::addColumn<Action>("action");
    QTest::newRow("Toggle on a category chip") << Action::chipToggle;
    QTest::newRow("Toggle on a display of the choice") << Action::displayToggle;
    QTest::newRow("Toggle on a settings switch") << Action::switchToggle;
    QTest::newRow("Toggle on a frequency") << Action::segmentToggle;
    QTest::newRow("ShowMenu on the download button") << Action::menuShow;
}

// What a screen reader's actions do is what a click does, the control's own
// reaction included (a search, a display chosen, a setting saved, a menu open).
void TestAccessibility::accessibleActionsDoWhatAClickDoes()
{
    QFETCH(Action, action);
    MainWindowRig program;
    // Two screens for every row, so the display choice opened by the display row has displays to
    // offer.
    program.rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                                     FakeDisplays::screen(2, QStringLiteral("Right"), {1920, 0, 1920, 1080})});
    const MenuItem page = action == Action::switchToggle ? MenuItem::settings
        : action == Action::segmentToggle                ? MenuItem::about
                                                         : MenuItem::wallpapers;
    MainWindow& window = program.open(page);
    QVERIFY(program.pageReady(page));
    // The action must be listed before it is done. QVERIFY2 returns from this void lambda on
    // failure, skipping the action.
    const auto act = [](QWidget* w, const QString& name) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY2(iface->actionInterface()->actionNames().contains(name), qPrintable(name));
        iface->actionInterface()->doAction(name);
    };
    const QString toggle = QAccessibleActionInterface::toggleAction();

    switch (action) {
    case Action::chipToggle: {
        // The third category chip is used, so the toggle changes the selection away from the first
        // chip.
        WallpaperFilterChip* chip = window.findChild<WallpapersView*>()->filterView()->categoryChips().at(2);
        const qsizetype before = program.rig.server.requests().size();
        act(chip, toggle);
        QTRY_VERIFY(chip->isSelected());
        // The toggle must cause a new search request, as a click does.
        QVERIFY(program.rig.pumpUntil([&] {
            program.rig.scheduler.advance(100ms);
            const QList<HttpRequest> requests = program.rig.server.requests();
            return std::any_of(requests.cbegin() + before, requests.cend(),
                               [](const HttpRequest& r) { return r.path == QLatin1String("/v1/search"); });
        }));
        break;
    }
    case Action::displayToggle: {
        auto* view = window.findChild<WallpapersView*>();
        view->openPreview(view->gridView()->cards().first()->wallpaper());
        QVERIFY(QTest::qWaitForWindowActive(view->preview()));
        // Set is clicked in the preview to open the display choice. The Right row is then found by
        // display id 2.
        view->preview()->findChild<QAbstractButton*>(QStringLiteral("setWallpaperButton"))->click();
        DisplaySelectionView* choice = nullptr;
        QVERIFY(program.rig.pumpUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* v = qobject_cast<DisplaySelectionView*>(top); v && v->isVisible())
                    choice = v;
            return choice != nullptr;
        }));
        DisplayOptionRow* right = nullptr;
        for (DisplayOptionRow* row : choice->findChildren<DisplayOptionRow*>())
            if (!row->target().isAll() && row->target().display().id == 2)
                right = row;
        QVERIFY(right);
        act(right, toggle);
        // Toggling the row chooses it as the choice's target and selects it.
        QCOMPARE(choice->selectedTarget(), right->target());
        QVERIFY(right->isSelected());
        break;
    }
    case Action::switchToggle: {
        auto* line = window.findChild<QWidget*>(QStringLiteral("LaunchAtLoginSetting"));
        QVERIFY(line);
        auto* toggleWidget = line->findChild<QAbstractButton*>();
        QVERIFY(toggleWidget && toggleWidget->isCheckable());
        // The setting must flip, and the switch's checked state must follow it.
        const bool before = program.app().settings().launchAtLogin();
        act(toggleWidget, toggle);
        QTRY_COMPARE(program.app().settings().launchAtLogin(), !before);
        QCOMPARE(toggleWidget->isChecked(), !before);
        break;
    }
    case Action::segmentToggle: {
        QVERIFY(tabUntil([](QWidget* w) { return w->objectName() == QLatin1String("updateSettingsButton"); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QWidget* sheet = nullptr;
        QVERIFY(program.rig.pumpUntil([&] { return (sheet = openedWindow(&window)) != nullptr; }));
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        auto* picker = sheet->findChild<SegmentedPicker*>();
        // The picker may be hidden while automatic checks are off. Turning them on shows it.
        if (!picker->isVisible()) {
            sheet->findChild<QAbstractButton*>(QStringLiteral("autoCheckUpdateSwitch"))->click();
            QTRY_VERIFY(picker->isVisible());
        }
        // The index is two steps round from the current one: with four segments, 0 gives 2 and 3
        // gives 1.
        const int other = (picker->currentIndex() + 2) % int(picker->titles().size());
        act(picker->segmentButton(other), toggle);
        QCOMPARE(picker->currentIndex(), other);
        // The saved frequency's place in the list of all frequencies must match the segment
        // chosen, so the segments and the setting are in the same order.
        QCOMPARE(int(allCases<UpdateCheckFrequency>().indexOf(program.app().settings().updateCheckFrequency())), other);
        // The arrows choose as well, and the focus goes with the choice.
        QTest::keyClick(picker->segmentButton(other), Qt::Key_Right);
        QCOMPARE(picker->currentIndex(), (other + 1) % int(picker->titles().size()));
        QCOMPARE(sheet->focusWidget(), static_cast<QWidget*>(picker->segmentButton(picker->currentIndex())));
        break;
    }
    case Action::menuShow: {
        auto* view = window.findChild<WallpapersView*>();
        view->openPreview(view->gridView()->cards().first()->wallpaper());
        WallpaperPreviewView* preview = view->preview();
        QVERIFY(QTest::qWaitForWindowActive(preview));
        QVERIFY(program.rig.pumpUntil([preview] { return !preview->isLoading(); }));
        auto* button = preview->findChild<QAbstractButton*>(QStringLiteral("downloadButton"));
        // The show-menu action opens the menu, marks the button expanded and puts the focus inside
        // the menu.
        act(button, QAccessibleActionInterface::showMenuAction());
        auto* menu = preview->findChild<QWidget*>(QStringLiteral("downloadMenu"));
        QVERIFY(menu->isVisible());
        QVERIFY(QAccessible::queryAccessibleInterface(button)->state().expanded);
        QVERIFY(menu->isAncestorOf(QApplication::focusWidget()));
        // The menu keeps the keyboard: the arrows go round its rows and never leave it.
        QWidget* first = QApplication::focusWidget();
        // Up and then Down must come back to the first focused row, so the arrows go round the
        // rows.
        QTest::keyClick(first, Qt::Key_Up);
        QVERIFY(menu->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), first);
        // Twelve presses alternating Down and Tab must all leave the focus inside the menu.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), i % 2 ? Qt::Key_Tab : Qt::Key_Down);
            QVERIFY(menu->isAncestorOf(QApplication::focusWidget()));
        }
        // Escape closes the menu and gives the focus back to the button, which is no longer
        // expanded.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
        QVERIFY(!QAccessible::queryAccessibleInterface(button)->state().expanded);
        // Enter opens it as well, as on any button with a menu.
        QTest::keyClick(button, Qt::Key_Return);
        QVERIFY(menu->isVisible());
        break;
    }
    }
}

// The 1920 by 1080 here matches the size of each fake screen the display rows set up.
MURALIS_TEST_MAIN_ON_SCREEN(TestAccessibility, 1920, 1080)

} // namespace tst_accessibility

#include "tst_accessibility.moc"
