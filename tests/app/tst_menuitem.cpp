/*
 * Checks the seven sidebar pages: their place in allCases, their raw values and the parse back
 * from them, their English titles and subtitles, symbol names that exist as icons, and page
 * colours. It also checks that only exact raw values name a page, and that the icon colour turns
 * white only for the selected page. The shared localization manager is set to English once before
 * any test, since the title and subtitle columns hold English text.
 */
#include "support/TestMain.h"

#include "app/MenuItem.h"
#include "core/LocalizationManager.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"

namespace tst_menuitem {

using namespace muralis;

class TestMenuItem : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pagesInSidebarOrder_data();
    void pagesInSidebarOrder();
    void onlyExactRawValuesNamePages_data();
    void onlyExactRawValuesNamePages();
    void iconColourIsWhiteOnlyWhenSelected();
};

void TestMenuItem::initTestCase()
{
    // Without this, the titles and subtitles would be compared in whatever language the shared
    // manager holds.
    LocalizationManager::shared().setLanguage(SupportedLanguage::english);
}

// Each row gives the index in sidebar order, the item, its raw value, its English title and
// subtitle, its symbol name and its colour.
void TestMenuItem::pagesInSidebarOrder_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<MenuItem>("item");
    QTest::addColumn<QString>("rawValue");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("online wallpapers") << 0 << MenuItem::wallpapers << "wallpapers"
                                       << "Wallpapers"
                                       << "Browse online wallpapers"
                                       << "photo.on.rectangle" << Palette::blue();
    QTest::newRow("downloads") << 1 << MenuItem::downloads << "downloads"
                               << "Downloads"
                               << "Downloaded wallpapers"
                               << "arrow.down.circle" << Palette::green();
    // The local page's raw value "local_wallpapers" differs from its case name, which the parsing
    // test below rejects.
    QTest::newRow("local wallpapers") << 2 << MenuItem::local << "local_wallpapers"
                                      << "Local"
                                      << "Wallpapers on this computer"
                                      << "folder" << Palette::orange();
    QTest::newRow("favourites") << 3 << MenuItem::favorites << "favorites"
                                << "Favorites"
                                << "Wallpapers you love"
                                << "heart" << Palette::pink();
    QTest::newRow("settings") << 4 << MenuItem::settings << "settings"
                              << "Settings"
                              << "Preferences"
                              << "gearshape" << Palette::gray();
    QTest::newRow("about") << 5 << MenuItem::about << "about"
                           << "About"
                           << "App information"
                           << "info.circle" << Palette::indigo();
    QTest::newRow("donate") << 6 << MenuItem::donate << "donate"
                            << "Donate"
                            << "Support our work"
                            << "heart.fill" << Palette::red();
}

void TestMenuItem::pagesInSidebarOrder()
{
    QFETCH(int, index);
    QFETCH(MenuItem, item);
    QFETCH(QString, rawValue);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, symbol);
    QFETCH(QColor, colour);
    const QList<MenuItem> all = MenuItems::allCases();
    // The count is checked again in every row, so any added page fails each row until the table is
    // extended.
    QCOMPARE(all.size(), 7);
    QCOMPARE(all.at(index), item);
    QCOMPARE(MenuItems::rawValue(item), rawValue);
    // The raw value must parse back to the same item.
    QCOMPARE(MenuItems::fromRawValue(rawValue), std::optional<MenuItem>(item));
    QCOMPARE(MenuItems::title(item), title);
    QCOMPARE(MenuItems::subtitle(item), subtitle);
    QCOMPARE(MenuItems::symbolName(item), symbol);
    // On failure, QVERIFY2 prints the missing symbol name.
    QVERIFY2(SymbolIcon::exists(symbol), qPrintable(symbol));
    QCOMPARE(MenuItems::pageColor(item), colour);
}

void TestMenuItem::onlyExactRawValuesNamePages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isPage");
    // Matching is case-sensitive and does not trim, so "Donate", "about " and the empty string
    // name no page.
    QTest::newRow("donate") << "donate" << true;
    QTest::newRow("capitalised") << "Donate" << false;
    QTest::newRow("case name of the local page") << "local" << false;
    QTest::newRow("raw value of the local page") << "local_wallpapers" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("trailing blank") << "about " << false;
}

void TestMenuItem::onlyExactRawValuesNamePages()
{
    QFETCH(QString, text);
    QFETCH(bool, isPage);
    QCOMPARE(MenuItems::fromRawValue(text).has_value(), isPage);
}

void TestMenuItem::iconColourIsWhiteOnlyWhenSelected()
{
    // An unselected page's icon uses the page colour, pink for favourites.
    QCOMPARE(MenuItems::iconColor(MenuItem::favorites, false), Palette::pink());
    QCOMPARE(MenuItems::iconColor(MenuItem::favorites, true), QColor(Qt::white));
}

MURALIS_TEST_MAIN(TestMenuItem)

} // namespace tst_menuitem

#include "tst_menuitem.moc"
