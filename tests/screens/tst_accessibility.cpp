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
#include "app/PageRegistry.h"
#include "app/SidebarView.h"
#include "app/display/WallpaperActionButton.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/PexelsAPIService.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "kit/CardGrid.h"
#include "kit/CircularProgressView.h"
#include "kit/FocusRing.h"
#include "kit/GlobalFloatingNotification.h"
#include "kit/Motion.h"
#include "screens/ScreenPages.h"
#include "screens/browse/PaginationView.h"
#include "screens/browse/WallpaperFilterView.h"
#include "screens/browse/WallpaperGridItem.h"
#include "screens/browse/WallpaperGridView.h"
#include "screens/browse/WallpaperPreviewView.h"
#include "screens/browse/WallpapersView.h"
#include "support/CatalogueFixtures.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(muralis::MenuItem)

namespace {

using Language = LocalizationManager::SupportedLanguage;

bool hasArabic(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
}
bool hasLatinLetters(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.isLetter() && c.script() == QChar::Script_Latin; });
}

bool isInteractive(QAccessibleInterface* iface)
{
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
    return iface->state().focusable;
}

// The controls a person can act on, shown, under `iface`.
void collectControls(QAccessibleInterface* iface, QList<QAccessibleInterface*>& controls)
{
    if (!iface || !iface->isValid() || iface->state().invisible)
        return;
    if (isInteractive(iface))
        controls.append(iface);
    for (int i = 0; i < iface->childCount(); ++i)
        collectControls(iface->child(i), controls);
}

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
    QList<QAccessibleInterface*> controls;
    collectControls(QAccessible::queryAccessibleInterface(root), controls);
    QStringList problems;
    for (QAccessibleInterface* iface : std::as_const(controls)) {
        const QString name = iface->text(QAccessible::Name).trimmed();
        if (name.isEmpty()) {
            problems << QStringLiteral("no name: ") + describe(iface);
            continue;
        }
        const bool arabic = language == Language::arabic;
        // In Arabic a name in Latin letters alone was left in English; in English no Arabic is left over.
        if (arabic ? (hasLatinLetters(name) && !hasArabic(name)) : hasArabic(name))
            problems << QStringLiteral("not in the language: ") + describe(iface);
        if (auto* button = qobject_cast<QAbstractButton*>(iface->object()); button && button->isCheckable()) {
            if (!iface->state().checkable || bool(iface->state().checked) != button->isChecked())
                problems << QStringLiteral("checked state not told: ") + describe(iface);
        }
        if (auto* widget = qobject_cast<QWidget*>(iface->object()); widget && !widget->toolTip().isEmpty()
            && widget->toolTip() != name && iface->text(QAccessible::Description).isEmpty())
            problems << QStringLiteral("tooltip not told: ") + describe(iface);
    }
    return problems;
}

// The widgets Tab visits from the focus, once round the window.
QList<QWidget*> tabCycle(QWidget* window)
{
    QList<QWidget*> cycle;
    for (int i = 0; i < 500; ++i) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || (!cycle.isEmpty() && now == cycle.first()))
            break;
        cycle.append(now);
    }
    return cycle;
}

// The cards the arrow keys reach, from the first.
QList<QWidget*> arrowWalk(CardGrid* grid)
{
    grid->setFocus(Qt::TabFocusReason);
    QTest::keyClick(grid, Qt::Key_Home);
    QList<QWidget*> walked{grid->currentCard()};
    const Qt::Key forward = grid->isRightToLeft() ? Qt::Key_Left : Qt::Key_Right;
    for (int i = 0; i < 100; ++i) {
        QTest::keyClick(grid, forward);
        if (grid->currentCard() == walked.last())
            break;
        walked.append(grid->currentCard());
    }
    return walked;
}

// The window the program opened over `main` (a sheet, the display choice), if any.
QWidget* openedWindow(QWidget* main)
{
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
    for (int i = 0; i < most; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && wanted(focus))
            return true;
        QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_Tab);
    }
    return false;
}

// The buttons of a group of which one is chosen (radio buttons) are one stop of
// Tab: the arrow keys go from the one in `cycle` to the others.
QList<QWidget*> arrowReachedChoices(const QList<QWidget*>& cycle)
{
    QList<QWidget*> reached;
    for (QWidget* stop : cycle) {
        auto* button = qobject_cast<QAbstractButton*>(stop);
        if (!button || !button->autoExclusive())
            continue;
        button->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QWidget* now = QApplication::focusWidget();
            if (reached.contains(now) || now == stop)
                break;
            reached.append(now);
        }
    }
    return reached;
}

bool isInsideCard(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* grid = qobject_cast<CardGrid*>(w->parentWidget()))
            return grid->gridCards().contains(w);
    return false;
}

} // namespace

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
};

void TestAccessibility::initTestCase()
{
    Motion::setEnabled(false);
    FocusRing::install();
}

void TestAccessibility::pagesNameEveryControlAndTabReachesIt_data()
{
    QTest::addColumn<MenuItem>("page");
    QTest::addColumn<Language>("language");
    for (MenuItem page : MenuItems::allCases()) {
        const QByteArray name = MenuItems::rawValue(page).toUtf8();
        QTest::newRow(QByteArray(name + ", English")) << page << Language::english;
        QTest::newRow(QByteArray(name + ", Arabic after a live switch")) << page << Language::arabic;
    }
}

void TestAccessibility::pagesNameEveryControlAndTabReachesIt()
{
    QFETCH(MenuItem, page);
    QFETCH(Language, language);
    MainWindowRig program;
    const auto backToEnglish = qScopeGuard([&] { program.localization().setLanguage(Language::english); });
    QVERIFY(program.stockLibrary());
    MainWindow& window = program.open(page);
    QVERIFY(program.pageReady(page));
    if (language != Language::english) {
        // The page is built anew in the new language.
        const QPointer<QWidget> before = program.content()->detail();
        program.localization().setLanguage(language);
        QVERIFY(program.rig.pumpUntil([&] {
            QWidget* now = program.content()->detail();
            return now && now != before && now->isVisible();
        }));
        QVERIFY(program.pageReady(page));
    }
    QCOMPARE(window.isRightToLeft(), language == Language::arabic);

    const QStringList problems = nameProblems(&window, language);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));

    // Tab goes round every control shown; a grid is one stop whose cards the arrows reach.
    program.content()->sidebar()->setFocus(Qt::OtherFocusReason);
    const QList<QWidget*> cycle = tabCycle(&window);
    if (qEnvironmentVariableIsSet("SHOW_CYCLE"))
        for (QWidget* w : cycle)
            qDebug() << w->metaObject()->className() << w->objectName() << w->accessibleName()
                     << w->mapTo(&window, QPoint(0, 0));
    QList<QAccessibleInterface*> controls;
    collectControls(QAccessible::queryAccessibleInterface(&window), controls);
    QStringList unreached;
    for (QAccessibleInterface* iface : std::as_const(controls)) {
        auto* widget = qobject_cast<QWidget*>(iface->object());
        // A control that is off now (a button waiting for its time) is no stop.
        if (!widget || widget->isWindow() || !widget->isEnabled() || cycle.contains(widget) || isInsideCard(widget))
            continue;
        unreached << describe(iface);
    }
    QVERIFY2(unreached.isEmpty(), qPrintable(unreached.join(QLatin1Char('\n'))));

    if (CardGrid* grid = shownGrid(&window)) {
        QVERIFY(cycle.contains(grid));
        QCOMPARE(arrowWalk(grid), grid->gridCards());
    }
    if (page == MenuItem::wallpapers) {
        auto* pager = window.findChild<PaginationView*>();
        QVERIFY(pager);
        QList<QWidget*> pagerControls;
        for (QWidget* child : pager->findChildren<QWidget*>())
            if (child->isVisible() && (child->focusPolicy() & Qt::TabFocus))
                pagerControls << child;
        QVERIFY(pagerControls.size() >= 6); // pages 1 to 4, Next, Last, the field and Go
        for (QWidget* control : std::as_const(pagerControls))
            QVERIFY2(cycle.contains(control),
                     qPrintable(control->objectName() + QStringLiteral(": ") + control->accessibleName()));
    }
}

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
Q_DECLARE_METATYPE(Sheet)

void TestAccessibility::sheetsNameEveryControlAndTabReachesIt_data()
{
    QTest::addColumn<Sheet>("sheet");
    QTest::addColumn<Language>("language");
    const QList<std::pair<Sheet, const char*>> sheets{{Sheet::onlinePreview, "online preview"},
                                                      {Sheet::videoPreview, "video preview"},
                                                      {Sheet::customSize, "custom size"},
                                                      {Sheet::displayChoice, "display choice"},
                                                      {Sheet::downloadPreview, "download preview"},
                                                      {Sheet::localPreview, "local preview"},
                                                      {Sheet::favoritePreview, "favourite preview"},
                                                      {Sheet::updateSettings, "update settings"}};
    for (const auto& [sheet, name] : sheets) {
        QTest::newRow(QByteArray(QByteArray(name) + ", English")) << sheet << Language::english;
        QTest::newRow(QByteArray(QByteArray(name) + ", Arabic")) << sheet << Language::arabic;
    }
}

// Each sheet opened with the keyboard takes the focus, names its controls in the
// language, lets Tab reach them all, and Escape closes it with the focus back
// where it was.
void TestAccessibility::sheetsNameEveryControlAndTabReachesIt()
{
    QFETCH(Sheet, sheet);
    QFETCH(Language, language);
    MainWindowRig program;
    const auto backToEnglish = qScopeGuard([&] { program.localization().setLanguage(Language::english); });
    if (sheet == Sheet::displayChoice)
        program.rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                                         FakeDisplays::screen(2, QStringLiteral("Right"), {1920, 0, 1920, 1080})});
    program.localization().setLanguage(language);
    QVERIFY(program.stockLibrary());
    const MenuItem page = sheet == Sheet::downloadPreview ? MenuItem::downloads
        : sheet == Sheet::localPreview                    ? MenuItem::local
        : sheet == Sheet::favoritePreview                 ? MenuItem::favorites
        : sheet == Sheet::updateSettings                  ? MenuItem::about
                                                          : MenuItem::wallpapers;
    MainWindow& window = program.open(page);
    QVERIFY(program.pageReady(page));

    // Opened from the keyboard: Enter on the current card, Space on the button.
    QWidget* opener = nullptr;
    if (sheet == Sheet::updateSettings) {
        QVERIFY(tabUntil([](QWidget* w) { return w->objectName() == QLatin1String("updateSettingsButton"); }));
        opener = QApplication::focusWidget();
        QTest::keyClick(opener, Qt::Key_Space);
    } else {
        if (sheet == Sheet::videoPreview) {
            // The videos, chosen with the keyboard.
            QVERIFY(tabUntil([](QWidget* w) { return w->objectName() == QLatin1String("type_video"); }));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QVERIFY(program.rig.pumpUntil([&] {
                CardGrid* videos = shownGrid(&window);
                return videos && videos->gridCards().size() == MainWindowRig::Videos
                    && !program.app().catalogue().isLoading();
            }));
        }
        CardGrid* grid = shownGrid(&window);
        QVERIFY(grid);
        QVERIFY(tabUntil([grid](QWidget* w) { return w == grid; }));
        opener = grid;
        QTest::keyClick(grid, Qt::Key_Return);
    }
    QWidget* opened = nullptr;
    QVERIFY(program.rig.pumpUntil([&] { return (opened = openedWindow(&window)) != nullptr; }));
    if (sheet == Sheet::customSize || sheet == Sheet::displayChoice) {
        auto* preview = qobject_cast<WallpaperPreviewView*>(opened);
        QVERIFY(preview);
        QVERIFY(QTest::qWaitForWindowActive(preview));
        QTRY_VERIFY(QApplication::focusWidget()
                    && (QApplication::focusWidget() == preview || preview->isAncestorOf(QApplication::focusWidget())));
        opener = QApplication::focusWidget();
        // The custom size from the download button's menu (Down opens it), the display choice from Set.
        const QString button = QLatin1String(sheet == Sheet::customSize ? "downloadButton" : "setWallpaperButton");
        QVERIFY(tabUntil([&](QWidget* w) { return w->objectName() == button && preview->isAncestorOf(w); }));
        opener = QApplication::focusWidget();
        if (sheet == Sheet::customSize) {
            QTest::keyClick(opener, Qt::Key_Down);
            for (int i = 0; i < 10 && QApplication::focusWidget()->objectName() != QLatin1String("downloadRow_custom");
                 ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("downloadRow_custom"));
            // The custom sheet closes back onto the preview's download button.
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(program.rig.pumpUntil([&] {
            QWidget* now = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top != &window && top != preview && top->isVisible() && !qobject_cast<QMenu*>(top)
                    && top->windowType() != Qt::ToolTip)
                    now = top;
            return (opened = now) != nullptr;
        }));
    }
    QVERIFY(QTest::qWaitForWindowActive(opened));
    QTRY_VERIFY(QApplication::focusWidget()
                && (QApplication::focusWidget() == opened || opened->isAncestorOf(QApplication::focusWidget())));
    QCOMPARE(opened->isRightToLeft(), language == Language::arabic);

    const QStringList problems = nameProblems(opened, language);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QList<QWidget*> cycle = tabCycle(opened);
    cycle += arrowReachedChoices(cycle);
    QList<QAccessibleInterface*> controls;
    collectControls(QAccessible::queryAccessibleInterface(opened), controls);
    QStringList unreached;
    for (QAccessibleInterface* iface : std::as_const(controls)) {
        auto* widget = qobject_cast<QWidget*>(iface->object());
        if (!widget || widget == opened || !widget->isEnabled() || cycle.contains(widget))
            continue;
        unreached << describe(iface);
    }
    QVERIFY2(unreached.isEmpty(), qPrintable(unreached.join(QLatin1Char('\n'))));

    // Escape closes it; the focus is back on what opened it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!opened || !opened->isVisible());
    QTRY_VERIFY2(
        QApplication::focusWidget() == opener,
        qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none")));
}

void TestAccessibility::keyboardAloneSetsAWallpaper_data()
{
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

    QVERIFY(tabUntil([&](QWidget* w) { return w == view->filterView()->searchField(); }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("lake"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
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
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->currentIndex(), 1);
    const QString wanted = grid->cards().at(1)->wallpaper().id;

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
    QVERIFY2(program.rig.pumpUntil([&] {
        program.rig.scheduler.advance(100ms);
        return program.itemsSet().contains(wanted) && !program.rig.desktop.image(1).isEmpty();
    }),
             qPrintable(program.itemsSet().join(u',') + QStringLiteral(" | ") + program.errors().join(u',')));
    QCOMPARE(program.itemsSet(), QStringList{wanted});
    QVERIFY2(program.rig.desktop.image(1).contains(wanted), qPrintable(program.rig.desktop.image(1)));
}

MURALIS_TEST_MAIN_ON_SCREEN(TestAccessibility, 1920, 1080)
#include "tst_accessibility.moc"
