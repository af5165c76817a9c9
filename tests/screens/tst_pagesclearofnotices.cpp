/*
 * Checks that no control of a page lies under what floats over it: the floating download notice in
 * one test, the window's language menu in the other. Each test builds a page, shows the overlay
 * and takes the overlay's rectangle in content coordinates. It then moves every vertical scroll
 * bar of the page through 21 positions. At each position it clips each visible button, combo box,
 * line edit or slider to the scroll viewports around it and tests that part against the rectangle.
 * The names of the controls it finds are collected, duplicates are dropped, and the test fails
 * with that list if it is not empty.
 */
#include "support/TestMain.h"

#include "app/CompactLanguageSwitcher.h"
#include "app/ContentView.h"
#include "app/PageRegistry.h"
#include "catalog/UpdateManager.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "kit/CircularProgressView.h"
#include "kit/GlobalFloatingNotification.h"
#include "kit/Motion.h"
#include "screens/ScreenPages.h"
#include "support/CatalogueFixtures.h"
#include "support/ServicesRig.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tst_pagesclearofnotices {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

// Every page under the window's floating notice (a download running): no control a
// person may need lies under the notice's card while it shows, at any scroll position.
class TestPagesClearOfNotices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void noControlLiesUnderTheNotice_data();
    void noControlLiesUnderTheNotice();
    void noControlLiesUnderTheLanguageMenu_data();
    void noControlLiesUnderTheLanguageMenu();
};

void TestPagesClearOfNotices::noControlLiesUnderTheNotice_data()
{
    QTest::addColumn<MenuItem>("page");
    QTest::addColumn<SupportedLanguage>("language");
    // One row for each page in English, plus the settings page in three more languages, whose
    // texts and direction change the layout.
    for (MenuItem item : MenuItems::allCases())
        QTest::newRow(qPrintable(MenuItems::rawValue(item))) << item << SupportedLanguage::english;
    QTest::newRow("settings in Spanish") << MenuItem::settings << SupportedLanguage::spanish;
    QTest::newRow("settings in Thai") << MenuItem::settings << SupportedLanguage::thai;
    QTest::newRow("settings in Arabic") << MenuItem::settings << SupportedLanguage::arabic;
}

void TestPagesClearOfNotices::noControlLiesUnderTheNotice()
{
    QFETCH(MenuItem, page);
    QFETCH(SupportedLanguage, language);
    ServicesRig rig;
    // The online page with a page of results and its pagination bar.
    CatalogueFixtures::serveStandInCatalogue(rig.server, 40, 8);
    rig.app().localization().setLanguage(language);
    // The guard puts English back when the test ends, even when a QVERIFY returns early, so later
    // rows start in English.
    const auto restore = qScopeGuard([&rig] { rig.app().localization().setLanguage(SupportedLanguage::english); });
    PageRegistry registry;
    registerScreenPages(registry);

    // The window's content beside the sidebar at the window's first size: the page
    // in its panel, and the notice layer over all of it, as the main window has them.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    // The page sits in margins as wide as the content panel's, so its placement matches the main
    // window.
    const int margin = ContentView::PanelMargin;
    layout->setContentsMargins(margin, margin, margin, margin);
    QWidget* view = registry.make(page, rig.context, content);
    QVERIFY(view);
    layout->addWidget(view);
    auto* notice = new GlobalFloatingNotification(rig.app().notices(), content);
    // The width left for the page when the window is at its smallest: the minimum width less the
    // sidebar and the spacing beside it.
    rig.show(content,
             QSize(ContentView::MinimumWidth - ContentView::SidebarWidth - ContentView::PanelSpacing,
                   ContentView::MinimumHeight));
    rig.scheduler.advance(500ms);
    // Only the online page has to wait, until its pagination bar with the jump button exists.
    // Every other page passes at once.
    QVERIFY(rig.pumpUntil([&] {
        rig.scheduler.advance(100ms);
        return page != MenuItem::wallpapers || view->findChild<QWidget*>(QStringLiteral("jumpButton"));
    }));

    DownloadStats stats{40'000, 100'000, 99.3 * 1024, rig.scheduler.now()};
    rig.app().notices().showDownloading(QStringLiteral("download_photo_1_large2x"),
                                        L(QStringLiteral("downloading_photo")), 0.4, stats);
    // Pending tasks are run so the notice is shown. finishTransition then jumps to its end state,
    // and processEvents lets the layout settle before coveredArea is read.
    rig.scheduler.runPending();
    QVERIFY(notice->isCardShown());
    notice->finishTransition();
    QCoreApplication::processEvents();
    const QRect covered = notice->coveredArea();
    QVERIFY(!covered.isEmpty());

    // What shows of a control: its rectangle within every scrolling view around it.
    const auto shownPart = [content](QWidget* control) {
        QRect shown(control->mapTo(content, QPoint(0, 0)), control->size());
        for (QWidget* w = control->parentWidget(); w && w != content; w = w->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w)
                shown &= QRect(w->mapTo(content, QPoint(0, 0)), w->size());
        return shown;
    };
    // Only visible scroll areas that can scroll vertically are moved.
    QList<QScrollBar*> bars;
    for (QAbstractScrollArea* area : view->findChildren<QAbstractScrollArea*>())
        if (area->isVisible() && area->verticalScrollBar()->maximum() > 0)
            bars << area->verticalScrollBar();
    QStringList under;
    // Steps 0 to 20 give 21 positions from top to bottom. With integer maths, a maximum of 95 at
    // step 7 gives 33.
    for (int step = 0; step <= 20; ++step) {
        for (QScrollBar* bar : std::as_const(bars))
            bar->setValue(bar->maximum() * step / 20);
        for (QWidget* control : view->findChildren<QWidget*>()) {
            const bool isControl = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)
                || qobject_cast<QLineEdit*>(control) || qobject_cast<QAbstractSlider*>(control);
            // Scroll bars are skipped, as are controls hidden within the page.
            if (!isControl || qobject_cast<QScrollBar*>(control) || !control->isVisibleTo(view))
                continue;
            if (shownPart(control).intersects(covered))
                under << QLatin1String(control->metaObject()->className()) + (u' ' + control->objectName());
        }
        // With nothing to scroll, every position looks the same, so one pass is enough.
        if (bars.isEmpty())
            break;
    }
    // A control that lies under the notice at several positions is listed only once.
    under.removeDuplicates();
    QVERIFY2(under.isEmpty(), qPrintable(under.join(QStringLiteral(", "))));

    // The notices gone, the page has its whole height again.
    rig.app().notices().hideDownloading(QStringLiteral("photo_1_large2x"));
    rig.app().notices().hideSearching();
    // The scheduler is moved forward by the error display time and the transition is finished, so
    // the notice layer covers nothing afterwards.
    rig.scheduler.advance(GlobalNotificationManager::ErrorDisplayDuration);
    notice->finishTransition();
    QVERIFY(notice->coveredArea().isEmpty());
    // Each scroll area's viewport plus its top and bottom margins must fill the whole area, so no
    // height stays reserved once the notice is gone.
    for (QAbstractScrollArea* area : view->findChildren<QAbstractScrollArea*>())
        QCOMPARE(area->viewport()->height() + area->contentsMargins().top() + area->contentsMargins().bottom(),
                 area->height());
}

void TestPagesClearOfNotices::noControlLiesUnderTheLanguageMenu_data()
{
    QTest::addColumn<MenuItem>("page");
    QTest::addColumn<SupportedLanguage>("language");
    // Indonesian names its language the widest ("Bahasa Indonesia").
    for (MenuItem item : {MenuItem::about, MenuItem::settings, MenuItem::donate})
        QTest::newRow(qPrintable(MenuItems::rawValue(item) + QStringLiteral(" in Indonesian")))
            << item << SupportedLanguage::indonesian;
    QTest::newRow("about in English") << MenuItem::about << SupportedLanguage::english;
}

// The window's language menu floats over the top of the page panel: scrolled to any
// place, no control of a page lies under it (the update card's "Pengaturan").
void TestPagesClearOfNotices::noControlLiesUnderTheLanguageMenu()
{
    QFETCH(MenuItem, page);
    QFETCH(SupportedLanguage, language);
    PageRegistry registry; // outlives the window that builds its pages
    registerScreenPages(registry);
    ServicesRig rig;
    rig.app().localization().setLanguage(language);
    const auto restore = qScopeGuard([&rig] { rig.app().localization().setLanguage(SupportedLanguage::english); });
    // A newer version found: the about page at its tallest.
    rig.server.route(
        "GET", QStringLiteral("/app/update/check.php"),
        HttpResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("version"), QStringLiteral("1.2.0")},
                                                     {QStringLiteral("download_url"),
                                                      QStringLiteral("https://example.org/muralis/download")},
                                                     {QStringLiteral("release_notes"), QStringLiteral("Notes")},
                                                     {QStringLiteral("release_date"), QStringLiteral("2026-09-30")},
                                                     {QStringLiteral("file_size"), QStringLiteral("24 MB")}})
                               .toJson()));
    // The update card must be on the about page before it is built, which is why the check waits
    // for the new version.
    rig.app().updates().checkForUpdates();
    QVERIFY(rig.pumpUntil([&] { return rig.app().updates().hasNewVersion(); }));
    auto* content = new ContentView(page, registry, rig.context, rig.scheduler);
    content->setLanguageMenu(new CompactLanguageSwitcher(rig.app().localization()));
    // 1280 wide as the window opens, as tall as a 720 screen leaves it below a panel.
    rig.show(content, QSize(1280, 660));
    rig.scheduler.advance(500ms);
    QCoreApplication::processEvents();
    QWidget* menu = content->languageMenu();
    QVERIFY(menu && menu->isVisible());
    // The menu's rectangle in content coordinates is the area no control may meet.
    const QRect covered(menu->mapTo(content, QPoint(0, 0)), menu->size());

    QWidget* view = content->detailPanel();
    const auto shownPart = [content](QWidget* control) {
        QRect shown(control->mapTo(content, QPoint(0, 0)), control->size());
        for (QWidget* w = control->parentWidget(); w && w != content; w = w->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w)
                shown &= QRect(w->mapTo(content, QPoint(0, 0)), w->size());
        return shown;
    };
    QList<QScrollBar*> bars;
    for (QAbstractScrollArea* area : view->findChildren<QAbstractScrollArea*>())
        if (area->isVisible() && area->verticalScrollBar()->maximum() > 0)
            bars << area->verticalScrollBar();
    // The page must scroll at this size, or the positions stepped through below would not cover
    // its full height.
    QVERIFY(!bars.isEmpty());
    QStringList under;
    // Unlike the notice test, this loop never stops early, since at least one scroll bar exists.
    for (int step = 0; step <= 20; ++step) {
        for (QScrollBar* bar : std::as_const(bars))
            bar->setValue(bar->maximum() * step / 20);
        for (QWidget* control : view->findChildren<QWidget*>()) {
            const bool isControl = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)
                || qobject_cast<QLineEdit*>(control) || qobject_cast<QAbstractSlider*>(control);
            if (!isControl || qobject_cast<QScrollBar*>(control) || !control->isVisibleTo(view))
                continue;
            if (shownPart(control).intersects(covered))
                under << QLatin1String(control->metaObject()->className()) + (u' ' + control->objectName());
        }
    }
    under.removeDuplicates();
    QVERIFY2(under.isEmpty(), qPrintable(under.join(QStringLiteral(", "))));
}

MURALIS_TEST_MAIN(TestPagesClearOfNotices)

} // namespace tst_pagesclearofnotices

#include "tst_pagesclearofnotices.moc"
