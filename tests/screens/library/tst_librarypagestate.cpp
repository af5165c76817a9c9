// The library pages keep what they showed for the program's life: a page built
// anew, after a visit to another page or in a new language, shows its filter and
// its place in the grid again.
#include "support/TestMain.h"

#include "app/ContentView.h"
#include "app/PageRegistry.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "kit/Motion.h"
#include "screens/ScreenPages.h"
#include "screens/library/DownloadsRig.h"
#include "screens/library/FilterChip.h"
#include "screens/library/LibraryPage.h"
#include "support/MediaFixtures.h"

#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

namespace tst_librarypagestate {

using namespace muralis;
using namespace muralis::test;
using namespace std::chrono_literals;

using SupportedLanguage = LocalizationManager::SupportedLanguage;

class TestLibraryPageState : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void pageKeepsItsState_data();
    void pageKeepsItsState();
};

void TestLibraryPageState::pageKeepsItsState_data()
{
    QTest::addColumn<MenuItem>("item");
    QTest::addColumn<bool>("languageSwitch");
    for (MenuItem item : {MenuItem::downloads, MenuItem::local, MenuItem::favorites}) {
        const QString name = MenuItems::rawValue(item);
        QTest::newRow(qPrintable(name + QStringLiteral(", another page and back"))) << item << false;
        QTest::newRow(qPrintable(name + QStringLiteral(", language switch"))) << item << true;
    }
}

// A filter (where the page has one) and a place in the grid: the page built anew
// shows the same chip selected, the same cards and the same place. The library
// pages have no search and no pages of results.
void TestLibraryPageState::pageKeepsItsState()
{
    QFETCH(MenuItem, item);
    QFETCH(bool, languageSwitch);
    constexpr int photos = 16;
    constexpr int videos = 4;
    DownloadsRig r([](const DownloadFolders& folders) {
        QList<DownloadedItem> records;
        for (int n = 1; n <= photos + videos; ++n) {
            DownloadedItem record = folders.record(n, n > photos);
            folders.picture(record, QColor(0x2a, 0x7a, 0x8c));
            records << record;
        }
        return records;
    });
    r.servePictures();
    ServicesRig& rig = r.rig;
    QTemporaryDir localFolder;
    for (int n = 1; n <= photos; ++n)
        MediaFixtures::picture(localFolder.filePath(QStringLiteral("picture%1.png").arg(n)), QSize(64, 48),
                               QColor(0x3c, 0x5a, 0x3a));
    for (int n = 1; n <= videos; ++n) {
        const QString path = localFolder.filePath(QStringLiteral("clip%1.mp4").arg(n));
        QVERIFY(MediaFixtures::file(path, "video"));
        QImage frame(64, 36, QImage::Format_RGB32);
        frame.fill(Qt::darkCyan);
        rig.mediaProbe.setVideo(path, QSize(1920, 1080), 8000, frame);
    }
    r.app().settings().setLocalWallpaperPath(QUrl::fromLocalFile(localFolder.path()));
    for (int n = 1; n <= photos + videos; ++n)
        r.library().toggleFavorite(r.folders().record(n, n > photos).wallpaper);

    PageRegistry pages; // outlives the window that builds its pages
    registerScreenPages(pages);
    const auto restore = qScopeGuard([&rig] { rig.app().localization().setLanguage(SupportedLanguage::english); });
    auto* content = new ContentView(item, pages, rig.context, rig.scheduler);
    rig.show(content, QSize(1280, 720));
    const auto shownPage = [&] { return content->findChild<LibraryPage*>(); };
    const auto cardCount = [](LibraryPage* page) { return page->gridView()->cards().size(); };
    LibraryPage* page = shownPage();
    QVERIFY(page);
    QVERIFY(rig.pumpUntil([&] { return page->content() == LibraryPage::Content::grid; }));

    // The photos alone, where the page has a type filter.
    const bool filters = !page->chips().isEmpty();
    QCOMPARE(filters, item != MenuItem::favorites);
    if (filters) {
        page->chips().at(1)->click();
        QVERIFY(page->chips().at(1)->isSelected());
    }
    QScrollBar* scroll = page->scrollArea()->verticalScrollBar();
    QVERIFY(rig.pumpUntil([&] { return scroll->maximum() > 200; }));
    scroll->setValue(200);
    const int cards = cardCount(page);

    const QPointer<LibraryPage> before = page;
    if (languageSwitch) {
        rig.app().localization().setLanguage(SupportedLanguage::french);
    } else {
        content->setSelectedMenuItem(MenuItem::about);
        QVERIFY(rig.pumpUntil([&] { return !before; }));
        content->setSelectedMenuItem(item);
    }
    QVERIFY(rig.pumpUntil([&] { return !before && shownPage(); }));
    page = shownPage();
    QVERIFY(rig.pumpUntil([&] { return page->content() == LibraryPage::Content::grid; }));
    if (filters) {
        QVERIFY(page->chips().at(1)->isSelected());
        QVERIFY(!page->chips().at(0)->isSelected());
    }
    QCOMPARE(cardCount(page), cards);
    scroll = page->scrollArea()->verticalScrollBar();
    QVERIFY2(rig.pumpUntil([&] { return scroll->value() == 200; }),
             qPrintable(QStringLiteral("at %1 of %2").arg(scroll->value()).arg(scroll->maximum())));

    // Scrolled back to the top and away once more: the top is kept as well.
    scroll->setValue(0);
    const QPointer<LibraryPage> second = page;
    content->setSelectedMenuItem(MenuItem::about);
    QVERIFY(rig.pumpUntil([&] { return !second; }));
    content->setSelectedMenuItem(item);
    QVERIFY(rig.pumpUntil([&] { return shownPage() && shownPage()->content() == LibraryPage::Content::grid; }));
    rig.scheduler.advance(100ms);
    QCOMPARE(shownPage()->scrollArea()->verticalScrollBar()->value(), 0);
}

MURALIS_TEST_MAIN(TestLibraryPageState)

} // namespace tst_librarypagestate

#include "tst_librarypagestate.moc"
