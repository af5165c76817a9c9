/*
 * Renders the shell's screens to PNG files in the test output folder for a person to review. It
 * also checks what can be measured on them: the launch screen's opacities and loading state over
 * scripted time, and where the sidebar and detail panels sit in a 1280×854 window. Each test
 * builds its own FakeScheduler, so timed steps move only when the test calls advance. initTestCase
 * sets English and turns Motion off for the whole run; simplifiedChinese switches to Chinese and
 * sets English back at its end.
 */
#include "support/TestMain.h"

#include "app/ContentView.h"
#include "app/ContentViewWithLaunchScreen.h"
#include "app/DetailView.h"
#include "app/LaunchScreenView.h"
#include "app/MenuItemRow.h"
#include "app/PageRegistry.h"
#include "app/SidebarView.h"
#include "core/LocalizationManager.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "platform/fake/FakeScheduler.h"
#include "screens/browse/EmptyStateView.h"
#include "screens/browse/ErrorView.h"
#include "screens/library/DeleteDialogButton.h"
#include "screens/library/FilterChip.h"
#include "screens/library/LoadingView.h"
#include "support/ServicesRig.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tst_shellscreens {

using namespace muralis;
using namespace std::chrono_literals;

// Screenshots of the shell for a person to look at, plus the layout facts that
// can be checked on them.
class TestShellScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void launchScreen();
    void mainWindowOnEachPage_data();
    void mainWindowOnEachPage();
    void sidebarRowStates();
    void statusCardsAndControls();
    void simplifiedChinese();

private:
    static void save(QWidget* widget, const QString& name);

    PageRegistry m_noPages;
    test::ServicesRig m_rig; // its page context holds the notification centre the content listens on
    // Bound to the rig's context; it is declared after m_rig, and members initialize in
    // declaration order, so the referenced object already exists when the reference is bound.
    PageContext& m_context = m_rig.context;
};

void TestShellScreens::initTestCase()
{
    Motion::setEnabled(false);
    LocalizationManager::shared().setLanguage(SupportedLanguage::english);
}

// Writes widget->grab() to <name>.png in the output folder. A failed save fails the running test
// and reports the path, but QVERIFY returns only from this helper, so the caller carries on.
void TestShellScreens::save(QWidget* widget, const QString& name)
{
    const QString path = QDir(muralis::test::outputFolder()).filePath(name + QStringLiteral(".png"));
    QVERIFY2(widget->grab().save(path), qPrintable(path));
}

void TestShellScreens::launchScreen()
{
    FakeScheduler scheduler;
    LaunchScreenView view(scheduler);
    view.resize(1280, 854);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Before any time passes the logo is fully shown and the title hidden. After 300 ms the title
    // is fully shown while loading goes on, which is the moment captured. 1200 ms later (1500 ms
    // in all) loading has ended.
    QCOMPARE(view.logoOpacity(), 1.0);
    QCOMPARE(view.titleOpacity(), 0.0);
    scheduler.advance(300ms);
    QCOMPARE(view.titleOpacity(), 1.0);
    QVERIFY(view.isLoading());
    save(&view, QStringLiteral("launch-screen"));
    scheduler.advance(1200ms);
    QVERIFY(!view.isLoading());
}

void TestShellScreens::mainWindowOnEachPage_data()
{
    QTest::addColumn<MenuItem>("page");
    for (MenuItem item : MenuItems::allCases())
        QTest::newRow(qPrintable(MenuItems::rawValue(item))) << item;
}

void TestShellScreens::mainWindowOnEachPage()
{
    QFETCH(MenuItem, page);
    FakeScheduler scheduler;
    ContentView view(page, m_noPages, m_context, scheduler);
    view.resize(1280, 854);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The 1280×854 window leaves a 20-pixel margin all round: the sidebar spans x 20–299, a
    // 20-pixel gap follows, the detail panel spans x 320–1259, and both are 854 − 2×20 = 814 high.
    QCOMPARE(view.sidebarPanel()->geometry(), QRect(20, 20, 280, 814));
    QCOMPARE(view.detailPanel()->geometry(), QRect(320, 20, 940, 814));
    save(&view, QStringLiteral("main-window-") + MenuItems::rawValue(page));
}

void TestShellScreens::sidebarRowStates()
{
    FakeScheduler scheduler;
    ContentView view(MenuItem::wallpapers, m_noPages, m_context, scheduler);
    view.resize(1280, 854);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Wallpapers is the selected page. The first shot hovers an unselected row and the second
    // hovers the selected one, each time turning the other row's hover off so only one row looks
    // hovered.
    view.sidebar()->row(MenuItem::local)->setHovered(true);
    view.sidebar()->row(MenuItem::wallpapers)->setHovered(false);
    save(view.sidebarPanel(), QStringLiteral("sidebar-hover-local"));
    view.sidebar()->row(MenuItem::local)->setHovered(false);
    view.sidebar()->row(MenuItem::wallpapers)->setHovered(true);
    save(view.sidebarPanel(), QStringLiteral("sidebar-hover-selected"));
}

void TestShellScreens::statusCardsAndControls()
{
    QWidget page;
    page.resize(1280, 640);
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, QColor(0xE8, 0xE6, 0xF2));
    page.setPalette(palette);
    auto* column = new QVBoxLayout(&page);
    auto* cards = new QHBoxLayout;
    // The widgets are created without a parent and are adopted by the page through its layouts, so
    // the page deletes them. The card row's stretch factor of 1 gives it the spare height above
    // the controls.
    cards->addWidget(new LoadingView);
    cards->addWidget(new ErrorView(QStringLiteral("The request timed out.\nCheck the network and try again."), [] {}));
    cards->addWidget(new EmptyStateView);
    column->addLayout(cards, 1);
    auto* controls = new QHBoxLayout;
    controls->addWidget(new FilterChip(QStringLiteral("All"), true, ChipType::download, [] {}));
    controls->addWidget(new FilterChip(QStringLiteral("Videos"), false, ChipType::download, [] {}));
    controls->addWidget(new FilterChip(QStringLiteral("Pictures"), false, ChipType::local, [] {}));
    auto* cancel = new DeleteDialogButton(DeleteDialogButton::plainCancelLook(), QStringLiteral("Cancel"));
    cancel->setFollowsPointer(false);
    cancel->setHovered(true);
    controls->addWidget(cancel);
    controls->addWidget(new DeleteDialogButton(DeleteDialogButton::deleteLook(), QStringLiteral("Delete")));
    controls->addStretch(1);
    column->addLayout(controls);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    save(&page, QStringLiteral("components"));
}

void TestShellScreens::simplifiedChinese()
{
    // The language is set before any widget is built, so each one starts with the Chinese texts.
    // The launch screen lives in its own block and is gone before the content view is created on
    // the same scheduler.
    LocalizationManager::shared().setLanguage(SupportedLanguage::simplifiedChinese);
    FakeScheduler scheduler;
    {
        LaunchScreenView launch(scheduler);
        launch.resize(1280, 854);
        launch.show();
        scheduler.advance(300ms);
        save(&launch, QStringLiteral("zh-launch-screen"));
    }
    ContentView view(MenuItem::about, m_noPages, m_context, scheduler);
    view.resize(1280, 854);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.sidebar()->row(MenuItem::favorites)->setHovered(true);
    save(&view, QStringLiteral("zh-main-window-about"));
    {
        QWidget cards;
        cards.resize(1000, 400);
        auto* row = new QHBoxLayout(&cards);
        row->addWidget(new LoadingView);
        row->addWidget(new EmptyStateView);
        cards.show();
        save(&cards, QStringLiteral("zh-status-cards"));
    }
    LocalizationManager::shared().setLanguage(SupportedLanguage::english);
}

MURALIS_TEST_MAIN(TestShellScreens)

} // namespace tst_shellscreens

#include "tst_shellscreens.moc"
