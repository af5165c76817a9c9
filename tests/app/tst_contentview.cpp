#include "support/TestMain.h"

#include "app/CompactLanguageSwitcher.h"
#include "app/ContentView.h"
#include "app/DetailView.h"
#include "app/GradientAnimationBackground.h"
#include "app/MenuItemRow.h"
#include "app/PageRegistry.h"
#include "app/SidebarView.h"
#include "app/WindowDragArea.h"
#include "core/LocalizationManager.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeUserDefaults.h"
#include "support/ServicesRig.h"

#include <QBackingStore>
#include <QLineEdit>
#include <QPixmapCache>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace tst_contentview {

using namespace muralis;
using namespace std::chrono_literals;

// The main content: page switch from the sidebar, pages built afresh, language
// change, the window's minimum size, the drag strip and the layer slots.
class TestContentView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void sidebarClickSwitchesThePage();
    void pageStartsAfreshAfterASwitch();
    void hiddenWindowHoldsNoPage();
    void languageChangeRedrawsButKeepsThePage();
    void hostWindowGetsTheMinimumSize();
    void hiddenHostWindowIsLeftAlone();
    void dragStripIsReachableBesideThePanels_data();
    void dragStripIsReachableBesideThePanels();
    void layersSitAboveThePanels();
    void rightToLeftMirrorsThePanelsAndTheLanguageMenu();
    void languageMenuTakesEachNamesWidthAfterASwitch();
    void sidebarPanelShowsOneTintAfterABackdropStepAndAHover();

private:
    static void clickRow(ContentView& view, MenuItem item);

    PageRegistry m_noPages;  // every page an empty panel
    test::ServicesRig m_rig; // its page context holds the notification centre the content listens on
    PageContext& m_context = m_rig.context;
};

void TestContentView::initTestCase()
{
    Motion::setEnabled(false);
    LocalizationManager::shared().setLanguage(SupportedLanguage::english);
}

void TestContentView::cleanup()
{
    LocalizationManager::shared().setLanguage(SupportedLanguage::english);
}

void TestContentView::clickRow(ContentView& view, MenuItem item)
{
    MenuItemRow* row = view.sidebar()->row(item);
    QVERIFY(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->labelRect().center().toPoint());
}

void TestContentView::sidebarClickSwitchesThePage()
{
    FakeScheduler scheduler;
    QTest::ignoreMessage(QtInfoMsg, "Initializing with menu item: donate");
    ContentView view(MenuItem::donate, m_noPages, m_context, scheduler);
    view.resize(1280, 854);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.selectedMenuItem(), MenuItem::donate);
    QVERIFY(view.sidebar()->row(MenuItem::donate)->isSelected());
    QCOMPARE(view.detail()->page()->objectName(), QStringLiteral("page_donate"));

    QSignalSpy changed(&view, &ContentView::selectedMenuItemChanged);
    clickRow(view, MenuItem::settings);
    QCOMPARE(view.selectedMenuItem(), MenuItem::settings);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(view.detail()->page()->objectName(), QStringLiteral("page_settings"));
    int selectedRows = 0;
    for (MenuItemRow* row : view.sidebar()->rows())
        selectedRows += row->isSelected() ? 1 : 0;
    QCOMPARE(selectedRows, 1);
    QVERIFY(view.sidebar()->row(MenuItem::settings)->isSelected());

    // A click on the selected row changes nothing.
    DetailView* detail = view.detail();
    clickRow(view, MenuItem::settings);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(view.detail(), detail);

    // A click beside a row's label (in its margin) is not a click on the row.
    MenuItemRow* about = view.sidebar()->row(MenuItem::about);
    QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(1, about->height() / 2));
    QCOMPARE(view.selectedMenuItem(), MenuItem::settings);
}

void TestContentView::pageStartsAfreshAfterASwitch()
{
    int built = 0;
    PageRegistry registry;
    registry.add(MenuItem::wallpapers, [&built](PageContext&, QWidget* parent) {
        ++built;
        auto* search = new QLineEdit(parent);
        search->setObjectName(QStringLiteral("search"));
        return search;
    });
    FakeScheduler scheduler;
    ContentView view(MenuItem::wallpapers, registry, m_context, scheduler);
    view.resize(1280, 854);
    view.show();
    QCOMPARE(built, 1);
    auto* search = qobject_cast<QLineEdit*>(view.detail()->page());
    QVERIFY(search);
    search->setText(QStringLiteral("mountains"));

    clickRow(view, MenuItem::settings);
    QCOMPARE(view.detail()->page()->objectName(), QStringLiteral("page_settings"));
    clickRow(view, MenuItem::wallpapers);
    QCOMPARE(built, 2);
    search = qobject_cast<QLineEdit*>(view.detail()->page());
    QVERIFY(search);
    QVERIFY(search->text().isEmpty());
    QVERIFY(view.detail()->page()->isVisible());
}

// Closed to the tray, the window lets go of its page (and the pictures it holds)
// and of the painted pieces kept for reuse; shown again, it builds the page anew,
// on the page selected.
void TestContentView::hiddenWindowHoldsNoPage()
{
    int built = 0;
    PageRegistry registry;
    registry.add(MenuItem::wallpapers, [&built](PageContext&, QWidget* parent) {
        ++built;
        return new QLineEdit(parent);
    });
    FakeScheduler scheduler;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new ContentView(MenuItem::wallpapers, registry, m_context, scheduler, &window);
    layout->addWidget(view);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPointer<QWidget> page = view->detail()->page();
    QCOMPARE(built, 1);

    // Painted pieces kept for reuse (a card's shadow) go a moment after hiding.
    QPixmap shadow(64, 64);
    shadow.fill(Qt::black);
    QPixmapCache::insert(QStringLiteral("shadow|card"), shadow);
    // So do the symbols rendered for it.
    const auto symbolRendered = [] {
        const int before = SymbolIcon::renderCount();
        SymbolIcon::pixmap(QStringLiteral("heart.fill"), 24, Qt::red);
        return SymbolIcon::renderCount() > before;
    };
    symbolRendered();
    QVERIFY(!symbolRendered());

    window.hide();
    QVERIFY(!view->detail());
    QTRY_VERIFY(!page);
    QVERIFY(QPixmapCache::find(QStringLiteral("shadow|card"), &shadow));
    QCOMPARE(window.backingStore()->size(), window.size());
    scheduler.advance(ContentView::MemoryReleaseDelay);
    QVERIFY(!QPixmapCache::find(QStringLiteral("shadow|card"), &shadow));
    QVERIFY(symbolRendered());
    // So does the image the window is painted into, until it is painted again.
    QVERIFY(window.backingStore()->size().width() * window.backingStore()->size().height() <= 1);
    window.show();
    QCOMPARE(built, 2);
    QVERIFY(view->detail());
    QVERIFY(view->detail()->page()->isVisible());
    QCOMPARE(view->selectedMenuItem(), MenuItem::wallpapers);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.backingStore()->size(), window.size());
    QCOMPARE(window.grab().size(), window.size());
}

void TestContentView::languageChangeRedrawsButKeepsThePage()
{
    FakeScheduler scheduler;
    ContentView view(MenuItem::about, m_noPages, m_context, scheduler);
    view.resize(1280, 854);
    view.show();
    SidebarView* before = view.sidebar();
    // Only the window's own services speak for its language.
    FakeUserDefaults otherDefaults;
    LocalizationManager(otherDefaults, {QStringLiteral("en-US")}).setLanguage(SupportedLanguage::german);
    QCOMPARE(view.sidebar(), before);
    m_rig.app().localization().setLanguage(SupportedLanguage::simplifiedChinese);
    QCOMPARE(view.selectedMenuItem(), MenuItem::about);
    QVERIFY(view.sidebar() != before);
    QVERIFY(view.sidebar()->row(MenuItem::about)->isSelected());
    QCOMPARE(view.detail()->selectedMenuItem(), MenuItem::about);
    QCOMPARE(view.sidebar()->row(MenuItem::settings)->text(), L(QStringLiteral("sidebar_settings")));
    QVERIFY(view.sidebar()->row(MenuItem::settings)->text() != QStringLiteral("Settings"));
}

void TestContentView::hostWindowGetsTheMinimumSize()
{
    FakeScheduler scheduler;
    QWidget window;
    window.setMinimumSize(800, 500);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ContentView(MenuItem::wallpapers, m_noPages, m_context, scheduler));
    QCOMPARE(window.minimumSize(), QSize(800, 500));
    // As it shows, with no turn of the event loop in between.
    window.show();
    QCOMPARE(window.minimumSize(), QSize(ContentView::MinimumWidth, ContentView::MinimumHeight));
    // Lowered while hidden, it is raised again at the next showing.
    window.hide();
    window.setMinimumSize(800, 500);
    window.show();
    QCOMPARE(window.minimumSize(), QSize(ContentView::MinimumWidth, ContentView::MinimumHeight));
}

void TestContentView::hiddenHostWindowIsLeftAlone()
{
    FakeScheduler scheduler;
    QWidget window;
    window.setMinimumSize(1000, 700);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(new ContentView(MenuItem::wallpapers, m_noPages, m_context, scheduler));
    scheduler.advance(1s);
    QCOMPARE(window.minimumSize(), QSize(1000, 700));
}

void TestContentView::dragStripIsReachableBesideThePanels_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("drags");
    QTest::newRow("top edge above the sidebar") << QPoint(100, 10) << true;
    QTest::newRow("left margin") << QPoint(10, 25) << true;
    QTest::newRow("gap between the panels") << QPoint(310, 25) << true;
    QTest::newRow("right margin") << QPoint(1270, 25) << true;
    QTest::newRow("inside the sidebar panel") << QPoint(100, 25) << false;
    QTest::newRow("inside the page panel") << QPoint(600, 25) << false;
    QTest::newRow("gap below the strip") << QPoint(310, 40) << false;
}

void TestContentView::dragStripIsReachableBesideThePanels()
{
    QFETCH(QPoint, point);
    QFETCH(bool, drags);
    FakeScheduler scheduler;
    ContentView view(MenuItem::wallpapers, m_noPages, m_context, scheduler);
    view.resize(1280, 854);
    view.show();
    QCOMPARE(qobject_cast<WindowDragArea*>(view.childAt(point)) != nullptr, drags);
}

void TestContentView::layersSitAboveThePanels()
{
    FakeScheduler scheduler;
    ContentView view(MenuItem::wallpapers, m_noPages, m_context, scheduler);
    auto* menu = new QWidget;
    menu->setObjectName(QStringLiteral("languageMenu"));
    menu->setFixedSize(120, 28);
    view.setLanguageMenu(menu);
    auto* floating = new QWidget;
    floating->setObjectName(QStringLiteral("floatingNotice"));
    auto* centre = new QWidget;
    centre->setObjectName(QStringLiteral("centreNotice"));
    view.setNoticeLayers(floating, centre);
    view.resize(1400, 900);
    view.show();
    QVERIFY(view.languageMenu());
    QCOMPARE(view.languageMenu()->geometry(), QRect(1400 - 30 - 120, 20, 120, 28));
    // The centre notice is the top layer and covers everything.
    QWidget* top = view.childAt(700, 450);
    QVERIFY(top);
    QCOMPARE(top->objectName(), QStringLiteral("centreNotice"));
    QCOMPARE(top->geometry(), view.rect());
    // The sidebar keeps its width and the page panel takes the rest.
    QCOMPARE(view.sidebarPanel()->width(), 280);
    QCOMPARE(view.detailPanel()->geometry(), QRect(320, 20, 1060, 860));
}

void TestContentView::rightToLeftMirrorsThePanelsAndTheLanguageMenu()
{
    FakeScheduler scheduler;
    ContentView view(MenuItem::wallpapers, m_noPages, m_context, scheduler);
    auto* menu = new QWidget;
    menu->setFixedSize(120, 28);
    view.setLanguageMenu(menu);
    view.resize(1400, 900);
    view.show();
    // A change of direction while shown moves everything across.
    view.setLayoutDirection(Qt::RightToLeft);
    QCOMPARE(view.sidebarPanel()->geometry(), QRect(1400 - 20 - 280, 20, 280, 860));
    QCOMPARE(view.detailPanel()->geometry(), QRect(20, 20, 1060, 860));
    QCOMPARE(view.languageMenu()->geometry(), QRect(30, 20, 120, 28));
}

// Switched live from English to each language, the menu takes the width its name
// needs (as it has when the program starts in that language), at its place by the
// trailing edge: "Bahasa Indonesia" is never cut to the width "English" had.
void TestContentView::languageMenuTakesEachNamesWidthAfterASwitch()
{
    FakeScheduler scheduler;
    ContentView view(MenuItem::wallpapers, m_noPages, m_context, scheduler);
    auto* switcher = new CompactLanguageSwitcher(m_rig.app().localization());
    view.setLanguageMenu(switcher);
    view.resize(1280, 800);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (SupportedLanguage language : LocalizationManager::allCases()) {
        m_rig.app().localization().setLanguage(SupportedLanguage::english);
        QCoreApplication::processEvents();
        m_rig.app().localization().setLanguage(language);
        QCoreApplication::processEvents();
        const QString name = LocalizationManager::displayName(language);
        QCOMPARE(switcher->text(), name);
        // The pill holds the name, the chevron and its padding.
        const QFontMetricsF metrics(Palette::font(CompactLanguageSwitcher::FontSize, QFont::Medium));
        QVERIFY2(switcher->width() >= metrics.horizontalAdvance(name) + 2 * CompactLanguageSwitcher::HorizontalPadding
                         + CompactLanguageSwitcher::RowSpacing + CompactLanguageSwitcher::ChevronSize,
                 qPrintable(name));
        QCOMPARE(switcher->size(), switcher->sizeHint());
        const int trailingEdge
            = view.isRightToLeft() ? switcher->geometry().left() : view.width() - switcher->geometry().right() - 1;
        QCOMPARE(trailingEdge, ContentView::LanguageMenuRight);
    }
}

// What the window holds of the sidebar panel (its backing store, which keeps every
// earlier paint) once the backdrop has stepped and a row was then hovered: the panel
// is painted beneath its rows, all of it with one backdrop, so a fresh rendering
// matches it pixel for pixel, and its empty foot is the material over the backdrop.
void TestContentView::sidebarPanelShowsOneTintAfterABackdropStepAndAHover()
{
    FakeScheduler scheduler;
    ContentView view(MenuItem::wallpapers, m_noPages, m_context, scheduler);
    view.resize(1280, 854);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const auto settle = [] { QCoreApplication::processEvents(); }; // the paints asked for so far are done
    settle();

    // Without motion the gradient jumps to new points and the panels take them on.
    GradientAnimationBackground* background = view.background();
    const auto stepped = [background] {
        return background->backdropStartPoint() != QPointF(0, 0) || background->backdropEndPoint() != QPointF(1, 1);
    };
    scheduler.advance(500ms);
    for (int i = 0; i < 20 && !stepped(); ++i)
        scheduler.advance(20'000ms);
    QVERIFY(stepped());
    settle();
    view.sidebar()->row(MenuItem::local)->setHovered(true);
    settle();

    const QRect panel = view.sidebarPanel()->geometry();
    const QImage shown = view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    shown.copy(panel).save(test::outputFolder() + QStringLiteral("/sidebar-after-step-and-hover.png"));
    const QImage rendered = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.copy(panel), rendered.copy(panel));

    const QPoint foot(panel.center().x(), panel.bottom() - 6);
    const QRgb beneath
        = GradientAnimationBackground::renderGradient(view.size(), QRect(foot, QSize(1, 1)),
                                                      background->backdropStartPoint(), background->backdropEndPoint())
              .pixel(0, 0);
    const QColor material = materialColor(Material::Thin);
    const auto over = [&material](int channel) { return channel + (255 - channel) * material.alpha() / 255; };
    const QRgb pixel = shown.pixel(foot);
    QVERIFY2(
        std::abs(qRed(pixel) - over(qRed(beneath))) <= 2 && std::abs(qGreen(pixel) - over(qGreen(beneath))) <= 2
            && std::abs(qBlue(pixel) - over(qBlue(beneath))) <= 2,
        qPrintable(QStringLiteral("foot of the panel: %1, material over the backdrop: %2")
                       .arg(QColor(pixel).name(),
                            QColor(qRgb(over(qRed(beneath)), over(qGreen(beneath)), over(qBlue(beneath)))).name())));
}

MURALIS_TEST_MAIN(TestContentView)

} // namespace tst_contentview

#include "tst_contentview.moc"
