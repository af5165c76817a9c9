/*
 * Tests the online grid's card, covering its size for a column count and orientation, the display
 * menu's rows and the photographer link's address filter. Most checks are on the three pills
 * (download, set wallpaper, favourite), which step through Fit levels as the card narrows or
 * titles lengthen, and on the menu lying under the setting dimming. Cards that need media use
 * ServicesRig, which serves fixture media from its local server and pumps events until a condition
 * holds. showHoveredCard builds a card at a chosen width, waits for its thumbnail and hovers it so
 * its action bar shows. The checks compare Fit values with <, relying on their declared order.
 */
#include "app/display/DisplayMenu.h"
#include "app/display/WallpaperActionButton.h"
#include "catalog/PexelsPhoto.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "kit/ActionButton.h"
#include "kit/CircularProgressView.h"
#include "kit/Motion.h"
#include "kit/WallpaperSettingOverlay.h"
#include "platform/fake/FakeScheduler.h"
#include "screens/browse/CardActionBar.h"
#include "screens/browse/PhotographerCredit.h"
#include "screens/browse/VideoBadge.h"
#include "screens/browse/WallpaperGridItem.h"
#include "support/CatalogueFixtures.h"
#include "support/ServicesRig.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QPushButton>

namespace tst_wallpapergriditem {

using namespace muralis;
using Language = LocalizationManager::SupportedLanguage;
using Fit = CardActionBar::Fit;

namespace {

// A photo card of the online grid, `width` wide (three columns), shown with its
// thumbnail and hovered.
WallpaperGridItem* showHoveredCard(test::ServicesRig& rig, int width,
                                   WallpaperOrientation orientation = WallpaperOrientation::allOrientations)
{
    // The fixture media is served before the item is built from it, so the card's thumbnail
    // request can be answered.
    test::CatalogueFixtures::serveMedia(rig.server);
    const WallpaperItem item
        = WallpaperItem::fromPhoto(*PexelsPhoto::fromJson(test::CatalogueFixtures::photo(1, rig.server.url())));
    // A grid of 3·width + 80 with 3 columns yields cards exactly `width` wide. By the sizesTheCard
    // rows, 48 of margins and two gaps of 16 are taken off first: (3·width + 80 − 48 − 32) / 3 =
    // width.
    auto* card = new WallpaperGridItem(item, orientation, 3 * width + 80, 3, BrowseServices::from(rig.pageServices()));
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->addWidget(card, 0, Qt::AlignCenter);
    // The holder is given at least 400 of width and 40 of height beyond the card, so the card is
    // never clipped.
    rig.show(holder, QSize(std::max(width + 60, 400), card->height() + 40));
    // On failure QVERIFY returns from its enclosing function. Wrapping it in a void lambda lets it
    // be used here, in a function that returns a pointer.
    [&] { QVERIFY(rig.pumpUntil([&] { return card->hasThumbnail(); })); }();
    // Hovering is what shows the action bar, which the callers check next.
    card->handleHover(true);
    return card;
}

// Where a pill shows in the card: its widget without the room it keeps around itself.
QRect visiblePill(const WallpaperGridItem& card, const QWidget* pill)
{
    // The pill's own origin is mapped into the card's coordinates.
    const QRect inCard(pill->mapTo(&card, QPoint(0, 0)), pill->size());
    // Only the sides are trimmed: ActionButton::Margin is the room the pill keeps left and right
    // of what it paints.
    return inCard.adjusted(ActionButton::Margin, 0, -ActionButton::Margin, 0);
}

QList<QAbstractButton*> pills(const WallpaperGridItem& card)
{
    // The order is left to right, which wideCardKeepsTheFullBar relies on when measuring the gaps
    // between neighbours.
    return {card.downloadButton(), card.setWallpaperButton(), card.favoriteButton()};
}

bool titleShown(const QAbstractButton* pill)
{
    // The set-wallpaper pill is a WallpaperActionButton rather than an ActionButton, and each
    // class has its own isTitleShown. qobject_cast returns null for the wrong type, so the second
    // cast handles that pill.
    if (auto* action = qobject_cast<const ActionButton*>(pill))
        return action->isTitleShown();
    return qobject_cast<const WallpaperActionButton*>(pill)->isTitleShown();
}

} // namespace

class TestWallpaperGridItem : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Motion::setEnabled(false); }
    void sizesTheCard_data();
    void sizesTheCard();
    void namesDisplayMenuRows();
    void photographerLinkOpensOnlyWebAddresses_data();
    void photographerLinkOpensOnlyWebAddresses();
    void actionBarTightensToFitTheCard_data();
    void actionBarTightensToFitTheCard();
    void wideCardKeepsTheFullBar();
    void actionBarFollowsLanguageAndWidth();
    void videoCardWithoutPhotographerShowsItsBadge();
    void displayMenuLiesUnderTheDimming();
};

// The rows agree with width = (available − 48 − 16·(columns − 1)) / columns, with height 9/16 of
// the width for landscape and 4/3 for upright. For example, 1000 wide with 3 columns gives 920/3,
// and with 1 column gives 952.
void TestWallpaperGridItem::sizesTheCard_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("1000, 3 columns") << false << 1000.0 << 3 << QSizeF(920.0 / 3, 920.0 / 3 * 9 / 16);
    QTest::newRow("1000, 3 columns, vertical") << true << 1000.0 << 3 << QSizeF(920.0 / 3, 920.0 / 3 * 4 / 3);
    // Here (800 − 48 − 48) / 4 = 176 is below the landscape minimum, so the width is raised to 280
    // and the height becomes 280 · 9/16 = 157.5.
    QTest::newRow("800, 4 columns: minimum width") << false << 800.0 << 4 << QSizeF(280, 157.5);
    // The upright minimum width is 210, and 210 · 4/3 gives the height of 280.
    QTest::newRow("800, 4 columns, vertical: minimum") << true << 800.0 << 4 << QSizeF(210, 280);
    QTest::newRow("one column") << false << 1000.0 << 1 << QSizeF(952, 952.0 * 9 / 16);
}

void TestWallpaperGridItem::sizesTheCard()
{
    QFETCH(bool, vertical);
    QFETCH(qreal, width);
    QFETCH(int, columns);
    QFETCH(QSizeF, size);
    const WallpaperOrientation orientation
        = vertical ? WallpaperOrientation::vertical : WallpaperOrientation::horizontal;
    QCOMPARE(WallpaperGridItem::cardSize(orientation, width, columns), size);
}

void TestWallpaperGridItem::namesDisplayMenuRows()
{
    DisplayInfo left;
    left.id = 7;
    left.name = QStringLiteral("DP-1");
    const QList<DisplayTarget> targets{DisplayTarget::all(), DisplayTarget::specific(left)};
    QList<DisplayTarget> chosen;
    DisplayMenu menu(targets, [&](const DisplayTarget& t) { chosen.append(t); });
    QCOMPARE(menu.rows().size(), 2);
    // The "all" target gets a fixed label, while a specific display's row shows that display's
    // name.
    QCOMPARE(menu.rows().at(0)->text(), QStringLiteral("All Displays"));
    QCOMPARE(menu.rows().at(1)->text(), QStringLiteral("DP-1"));
    QCOMPARE(DisplayMenu::menuRowSymbol(targets.at(0)), QStringLiteral("display.2"));
    QCOMPARE(DisplayMenu::menuRowSymbol(targets.at(1)), QStringLiteral("display"));
    // Clicking a row hands that row's target to the callback, once.
    menu.rows().at(1)->click();
    QCOMPARE(chosen, QList<DisplayTarget>{DisplayTarget::specific(left)});
}

void TestWallpaperGridItem::photographerLinkOpensOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    // The scheme is matched without regard to case, and a web scheme still needs a host; other
    // schemes are refused.
    QTest::newRow("https") << "https://www.pexels.com/@someone" << true;
    QTest::newRow("http, upper-case scheme") << "HTTP://www.pexels.com/@someone" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("web scheme without a host") << "https:///nohost" << false;
}

void TestWallpaperGridItem::photographerLinkOpensOnlyWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, opened);
    QList<QUrl> urls;
    // The opener callback records URLs instead of opening them, so the test can count what would
    // have opened.
    PhotographerCredit credit(QStringLiteral("Someone"), address, [&urls](const QUrl& url) { urls.append(url); });
    credit.nameButton()->click();
    QCOMPARE(urls.size(), opened ? 1 : 0);
}

void TestWallpaperGridItem::actionBarTightensToFitTheCard_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<Fit>("fit");
    // 280 is the narrowest landscape card, 290 the one of the window's default size.
    QTest::newRow("en, 420") << Language::english << 420 << false << Fit::natural;
    QTest::newRow("en, 340") << Language::english << 340 << false << Fit::tight;
    QTest::newRow("en, 290") << Language::english << 290 << false << Fit::sideIconsOnly;
    QTest::newRow("en, 280") << Language::english << 280 << false << Fit::sideIconsOnly;
    QTest::newRow("en, 210 upright") << Language::english << 210 << true << Fit::iconsOnly;
    // German titles are longer, so at 340 German already hides the side titles, where English is
    // only tight.
    QTest::newRow("de, 420") << Language::german << 420 << false << Fit::natural;
    QTest::newRow("de, 380") << Language::german << 380 << false << Fit::tight;
    QTest::newRow("de, 340") << Language::german << 340 << false << Fit::sideIconsOnly;
    QTest::newRow("de, 290") << Language::german << 290 << false << Fit::sideIconsOnly;
    QTest::newRow("de, 210 upright") << Language::german << 210 << true << Fit::sideIconsOnly;
    QTest::newRow("fr, 290") << Language::french << 290 << false << Fit::sideIconsOnly;
    QTest::newRow("ru, 290") << Language::russian << 290 << false << Fit::sideIconsOnly;
    QTest::newRow("ja, 290") << Language::japanese << 290 << false << Fit::sideIconsOnly;
}

void TestWallpaperGridItem::actionBarTightensToFitTheCard()
{
    QFETCH(Language, language);
    QFETCH(int, width);
    QFETCH(bool, vertical);
    QFETCH(Fit, fit);
    test::ServicesRig rig;
    // The language is set before the card is built, so the pills start with localized titles.
    rig.app().localization().setLanguage(language);
    WallpaperGridItem* card = showHoveredCard(
        rig, width, vertical ? WallpaperOrientation::vertical : WallpaperOrientation::allOrientations);
    QVERIFY(card->actionBar()->isVisible());

    QCOMPARE(card->actionBar()->fit(), fit);
    // The room for the pills starts ActionBarInset inside the card's left edge, which lies at
    // MarginX, and is narrower by that inset on both sides. It spans the card's full height.
    const QRect room(WallpaperGridItem::MarginX + WallpaperGridItem::ActionBarInset, 0,
                     width - 2 * WallpaperGridItem::ActionBarInset, card->height());
    for (const QAbstractButton* pill : pills(*card)) {
        QVERIFY2(room.contains(visiblePill(*card, pill)), qPrintable(pill->objectName()));
        // A hidden title is still there for the pointer and for assistive tools.
        const QString help = titleShown(pill) ? QString() : pill->text();
        QCOMPARE(pill->toolTip(), help);
        QCOMPARE(pill->accessibleName(), help);
    }
    // The download pill is compact at every level except natural.
    QCOMPARE(card->downloadButton()->isCompact(), fit != Fit::natural);
    QCOMPARE(titleShown(card->downloadButton()), fit < Fit::sideIconsOnly);
    QCOMPARE(titleShown(card->favoriteButton()), fit < Fit::sideIconsOnly);
    // The set-wallpaper pill keeps its title one level longer than the side pills, losing it only
    // at iconsOnly.
    QCOMPARE(titleShown(card->setWallpaperButton()), fit < Fit::iconsOnly);

    // Images are saved only for the default window's width and for the upright rows.
    if (width == 290 || vertical) {
        const QString name
            = QStringLiteral("card_bar_%1_%2.png").arg(width).arg(LocalizationManager::rawValue(language));
        QVERIFY(card->grab().save(test::outputFolder() + QLatin1Char('/') + name));
    }
}

void TestWallpaperGridItem::wideCardKeepsTheFullBar()
{
    test::ServicesRig rig;
    // At 640 wide the card has room for every pill at its natural size.
    WallpaperGridItem* card = showHoveredCard(rig, 640);
    QCOMPARE(card->actionBar()->fit(), Fit::natural);

    // Each pill as wide as its icon, title and paddings of 12 make it; 12 apart.
    const QList<QAbstractButton*> row = pills(*card);
    // SymbolSize and Spacing belong to each pill's class, so they are listed in pill order.
    const QList<qreal> symbols{ActionButton::SymbolSize, WallpaperActionButton::SymbolSize, ActionButton::SymbolSize};
    const QList<int> spacings{ActionButton::Spacing, WallpaperActionButton::Spacing, ActionButton::Spacing};
    for (int i = 0; i < row.size(); ++i) {
        const QAbstractButton* pill = row.at(i);
        QVERIFY(titleShown(pill));
        QVERIFY(pill->toolTip().isEmpty());
        const int title = QFontMetrics(pill->font()).horizontalAdvance(pill->text());
        // For example, a pill is its symbol plus the spacing, the title's advance and a padding of
        // 12 on each side.
        QCOMPARE(visiblePill(*card, pill).width(), int(symbols.at(i)) + spacings.at(i) + title + 2 * 12);
        if (i > 0)
            QCOMPARE(visiblePill(*card, pill).left() - visiblePill(*card, row.at(i - 1)).right() - 1, 12);
    }
    // Centred on the card, the pills' feet 16 above the card's.
    const int left = visiblePill(*card, row.first()).left() - WallpaperGridItem::MarginX;
    const int right = WallpaperGridItem::MarginX + 640 - visiblePill(*card, row.last()).right() - 1;
    // A difference of at most 1 is allowed for rounding when the leftover room is odd.
    QVERIFY2(std::abs(left - right) <= 1, qPrintable(QStringLiteral("%1 / %2").arg(left).arg(right)));
    const QRect bar = card->actionBar()->geometry();
    // Here bottom + 1 is the bar's exclusive lower edge, and taking off Margin gives the pills'
    // feet; from there to the card's bottom, MarginY excluded, must be 16.
    QCOMPARE(card->height() - WallpaperGridItem::MarginY - (bar.bottom() + 1 - ActionButton::Margin), 16);
}

void TestWallpaperGridItem::actionBarFollowsLanguageAndWidth()
{
    test::ServicesRig rig;
    WallpaperGridItem* card = showHoveredCard(rig, 340);
    QCOMPARE(card->actionBar()->fit(), Fit::tight);

    // Longer titles: the bar tightens further, with the new texts in the tooltips.
    rig.app().localization().setLanguage(Language::german);
    QCOMPARE(card->downloadButton()->text(), QStringLiteral("Herunterladen"));
    QCOMPARE(card->setWallpaperButton()->text(), QStringLiteral("Als Hintergrund"));
    QCOMPARE(card->actionBar()->fit(), Fit::sideIconsOnly);
    QCOMPARE(card->downloadButton()->toolTip(), QStringLiteral("Herunterladen"));
    // The favourite keeps its name while its look changes: the state says it.
    card->toggleFavorite();
    QCOMPARE(card->favoriteButton()->toolTip(), QStringLiteral("Favorisieren"));
    QVERIFY(card->favoriteButton()->isChecked());

    // A wider grid gives the room back.
    card->setGridValues(WallpaperOrientation::allOrientations, 3 * 600 + 80, 3);
    QCOMPARE(card->actionBar()->fit(), Fit::natural);
    for (const QAbstractButton* pill : pills(*card)) {
        QVERIFY(titleShown(pill));
        QVERIFY(pill->toolTip().isEmpty());
    }

    // A second display adds the set pill's chevron: the bar is fitted again.
    card->setGridValues(WallpaperOrientation::vertical, 3 * 210 + 80, 3);
    QCOMPARE(card->actionBar()->fit(), Fit::sideIconsOnly);
    rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                             FakeDisplays::screen(2, QStringLiteral("Right"), {1920, 0, 1920, 1080})});
    // The display change reaches the card through the event loop, so events are pumped until the
    // set pill knows of both displays.
    QVERIFY(rig.pumpUntil([&] { return card->setWallpaperButton()->hasMultipleDisplays(); }));
    QCOMPARE(card->actionBar()->fit(), Fit::iconsOnly);
    const QRect room(WallpaperGridItem::MarginX + WallpaperGridItem::ActionBarInset, 0,
                     210 - 2 * WallpaperGridItem::ActionBarInset, card->height());
    for (const QAbstractButton* pill : pills(*card)) {
        // Even at iconsOnly, every pill keeps its size hint and still lies within the room.
        QCOMPARE(pill->size(), pill->sizeHint());
        QVERIFY2(room.contains(visiblePill(*card, pill)), qPrintable(pill->objectName()));
    }
}

void TestWallpaperGridItem::videoCardWithoutPhotographerShowsItsBadge()
{
    test::ServicesRig rig;
    // The bare item has no photographer, which leaves the card without a credit.
    WallpaperItem item;
    item.id = QStringLiteral("video_7");
    item.isVideo = true;
    WallpaperGridItem card(item, WallpaperOrientation::allOrientations, 1100, 3,
                           BrowseServices::from(rig.pageServices()));
    QVERIFY(card.findChild<VideoBadge*>());
    QVERIFY(!card.credit());
}

// While a wallpaper is being set, the dimming lies over the whole page, the display
// menu of the card the request came from included: the menu floats in the widget
// that holds the notice layers (the window's content), beneath them.
void TestWallpaperGridItem::displayMenuLiesUnderTheDimming()
{
    test::ServicesRig rig;
    // Two screens are set before the card is built, so its set pill can open a display menu.
    rig.displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080}),
                             FakeDisplays::screen(2, QStringLiteral("Right"), {1920, 0, 1920, 1080})});
    test::CatalogueFixtures::serveMedia(rig.server);
    const WallpaperItem item
        = WallpaperItem::fromPhoto(*PexelsPhoto::fromJson(test::CatalogueFixtures::photo(1, rig.server.url())));
    // The window's content: the page with its card, and the notice layers over it.
    auto* content = new QWidget;
    auto* layout = new QHBoxLayout(content);
    auto* card = new WallpaperGridItem(item, WallpaperOrientation::allOrientations, 3 * 340 + 80, 3,
                                       BrowseServices::from(rig.pageServices()), content);
    layout->addWidget(card, 0, Qt::AlignCenter);
    auto* dimming = new WallpaperSettingOverlay(rig.app().notices(), content);
    rig.show(content, QSize(900, card->height() + 200));
    QVERIFY(rig.pumpUntil([&] { return card->setWallpaperButton()->hasMultipleDisplays(); }));
    card->handleHover(true);
    WallpaperActionButton* pill = card->setWallpaperButton();
    // Hovering the set pill opens its display menu when there is more than one display.
    pill->handleButtonHover(true);
    QVERIFY(pill->isMenuOpen());
    DisplayMenu* menu = pill->displayMenu();
    QVERIFY(menu && menu->isVisible());

    rig.app().notices().showSettingWallpaper(QStringLiteral("Setting"));
    // The dimming's card appears through the event loop; finishTransition then ends its animation,
    // so the check sees the final stacking.
    QVERIFY(rig.pumpUntil([&] { return dimming->isCardShown(); }));
    dimming->finishTransition();
    QCoreApplication::processEvents();
    const QPoint middle = menu->mapTo(rig.host.get(), menu->rect().center());
    // childAt returns the topmost widget under the menu's centre, which must be the dimming or one
    // of its children.
    QWidget* top = rig.host->childAt(middle);
    QVERIFY2(top == dimming || dimming->isAncestorOf(top),
             qPrintable(QStringLiteral("%1 lies over the dimming")
                            .arg(QLatin1String(top ? top->metaObject()->className() : "nothing"))));
    rig.app().notices().hideSettingWallpaper();
}

MURALIS_TEST_MAIN(TestWallpaperGridItem)

} // namespace tst_wallpapergriditem

#include "tst_wallpapergriditem.moc"
