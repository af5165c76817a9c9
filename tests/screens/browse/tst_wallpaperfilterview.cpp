/*
 * Tests the filter bar's three chip groups (category, orientation and type), checking their
 * labels, their order and which chip starts selected. They also cover the order of events when a
 * chip is clicked, the search field and button, collapsing by the user and by the page, chip
 * colours, and saved screenshots. Recorder turns the view's four change signals into strings. The
 * search callback given to the constructor appends "search" to the same list, so the relative
 * order of signal and search can be asserted. Calls made by the page (setSelectedCategory,
 * setSearchText, setShouldCollapse) are expected to change the display without emitting.
 */
#include "core/LocalizationManager.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "screens/browse/FilterChipType.h"
#include "screens/browse/WallpaperFilterChip.h"
#include "screens/browse/WallpaperFilterView.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>

namespace tst_wallpaperfilterview {

using namespace muralis;

// Records the filter bar's calls in order: "category:nature", "search", ...
struct Recorder {
    // Events are kept in arrival order; each value is written through its rawValue.
    QStringList events;
    void attach(WallpaperFilterView& view)
    {
        // The view is the connection context, so the connections are cut when the view is
        // destroyed. Each test declares the Recorder before the view, so the Recorder is destroyed
        // after it.
        QObject::connect(&view, &WallpaperFilterView::selectedCategoryChanged, &view,
                         [this](WallpaperCategory c) { events << QStringLiteral("category:") + c.rawValue(); });
        QObject::connect(&view, &WallpaperFilterView::selectedOrientationChanged, &view,
                         [this](WallpaperOrientation o) { events << QStringLiteral("orientation:") + o.rawValue(); });
        QObject::connect(&view, &WallpaperFilterView::selectedTypeChanged, &view,
                         [this](WallpaperType t) { events << QStringLiteral("type:") + t.rawValue(); });
        QObject::connect(&view, &WallpaperFilterView::searchTextChanged, &view,
                         [this](const QString& text) { events << QStringLiteral("text:") + text; });
    }
};

class TestWallpaperFilterView : public QObject {
    Q_OBJECT
private slots:
    // Motion is switched off once, before any test slot runs.
    void initTestCase() { Motion::setEnabled(false); }
    void listsChipsInOrderWithTheirLabels();
    void chipSetsItsValueThenSearches();
    void searchFieldAndButton();
    void collapsesByHandOrByThePage();
    void chipColoursFollowStateAndKind();
    void screenshots();
};

void TestWallpaperFilterView::listsChipsInOrderWithTheirLabels()
{
    WallpaperFilterView view([] {});
    // There are 14 category chips. Index 0 is the first case, selected by default, index 1 is
    // nature and the last is pet.
    QCOMPARE(view.categoryChips().size(), 14);
    QCOMPARE(view.categoryChips().at(1)->text(), L(QStringLiteral("filter_nature")));
    QCOMPARE(view.categoryChips().last()->text(), L(QStringLiteral("filter_pet")));
    QStringList orientationKeys;
    for (auto* chip : view.orientationChips())
        orientationKeys << chip->text();
    QCOMPARE(orientationKeys,
             (QStringList{L(QStringLiteral("orientation_all")), L(QStringLiteral("orientation_landscape")),
                          L(QStringLiteral("orientation_portrait"))}));
    QStringList typeKeys;
    for (auto* chip : view.typeChips())
        typeKeys << chip->text();
    QCOMPARE(
        typeKeys,
        (QStringList{L(QStringLiteral("type_all")), L(QStringLiteral("type_photo")), L(QStringLiteral("type_video"))}));
    // The first case of each filter starts selected.
    QVERIFY(view.categoryChips().first()->isSelected());
    QVERIFY(view.orientationChips().first()->isSelected());
    QVERIFY(view.typeChips().first()->isSelected());
    // Each group's chips carry their group's FilterChipType, which accentColor maps to a colour,
    // as chipColoursFollowStateAndKind checks.
    QCOMPARE(view.categoryChips().first()->chipType(), FilterChipType::category);
    QCOMPARE(view.orientationChips().first()->chipType(), FilterChipType::orientation);
    QCOMPARE(view.typeChips().first()->chipType(), FilterChipType::type);
}

void TestWallpaperFilterView::chipSetsItsValueThenSearches()
{
    Recorder recorder;
    // The search callback writes into the Recorder's list, so the test can see that each change
    // signal comes before its search.
    WallpaperFilterView view([&] { recorder.events << QStringLiteral("search"); });
    recorder.attach(view);

    view.categoryChips().at(1)->click();
    view.categoryChips().at(1)->click(); // already selected: set again and search again
    // Index 2 of each group is checked through the recorded raw values: vertical for orientation
    // and video for type.
    view.orientationChips().at(2)->click();
    view.typeChips().at(2)->click();
    QCOMPARE(
        recorder.events,
        (QStringList{QStringLiteral("category:nature"), QStringLiteral("search"), QStringLiteral("category:nature"),
                     QStringLiteral("search"), QStringLiteral("orientation:vertical"), QStringLiteral("search"),
                     QStringLiteral("type:video"), QStringLiteral("search")}));
    // Clicking moves the selection: the new chip is selected and the previous one no longer is.
    QVERIFY(view.categoryChips().at(1)->isSelected());
    QVERIFY(!view.categoryChips().at(0)->isSelected());
    QCOMPARE(view.selectedOrientation(), WallpaperOrientation(WallpaperOrientation::vertical));

    // A selection made by the page shows at once and announces nothing.
    recorder.events.clear();
    // setSelectedCategory updates the chips but emits no change signal and runs no search.
    view.setSelectedCategory(WallpaperCategory::pet);
    QVERIFY(view.categoryChips().last()->isSelected());
    QVERIFY(!view.categoryChips().at(1)->isSelected());
    QVERIFY(recorder.events.isEmpty());
}

void TestWallpaperFilterView::searchFieldAndButton()
{
    Recorder recorder;
    WallpaperFilterView view([&] { recorder.events << QStringLiteral("search"); });
    recorder.attach(view);
    view.show();

    // Typing only edits the text.
    QTest::keyClicks(view.searchField(), QStringLiteral("sea"));
    QCOMPARE(recorder.events,
             (QStringList{QStringLiteral("text:s"), QStringLiteral("text:se"), QStringLiteral("text:sea")}));
    recorder.events.clear();
    // Return in the field and a click on the button both run the search callback.
    QTest::keyClick(view.searchField(), Qt::Key_Return);
    view.searchButton()->click();
    view.searchField()->clear();
    view.searchButton()->click(); // an empty field still searches
    QCOMPARE(recorder.events,
             (QStringList{QStringLiteral("search"), QStringLiteral("search"), QStringLiteral("search")}));

    // Text set by the page is shown without an edit signal.
    recorder.events.clear();
    // setSearchText is the page's path, so it shows the text without an edit signal.
    view.setSearchText(QStringLiteral("forest"));
    QCOMPARE(view.searchText(), QStringLiteral("forest"));
    QVERIFY(recorder.events.isEmpty());
}

void TestWallpaperFilterView::collapsesByHandOrByThePage()
{
    WallpaperFilterView view([] {});
    view.show();
    QVERIFY(!view.isCollapsed());
    QVERIFY(view.chipSections()->isVisible());
    // The symbol names the collapse button's icon: an up chevron while expanded, a down chevron
    // while collapsed.
    QCOMPARE(view.collapseSymbol(), QStringLiteral("chevron.up.circle.fill"));

    view.setShouldCollapse(true);
    QVERIFY(!view.chipSections()->isVisible());
    QCOMPARE(view.collapseSymbol(), QStringLiteral("chevron.down.circle.fill"));

    // While the page keeps it collapsed, the button flips only the user's flag.
    view.collapseButton()->click();
    QVERIFY(view.isManuallyCollapsed());
    QVERIFY(!view.chipSections()->isVisible());
    QCOMPARE(view.collapseSymbol(), QStringLiteral("chevron.down.circle.fill"));
    // With the page's flag cleared, the user's flag alone keeps the sections hidden: the bar stays
    // collapsed while either flag is set.
    view.setShouldCollapse(false);
    QVERIFY(!view.chipSections()->isVisible()); // the user's request still holds
    QVERIFY(!view.shouldCollapse());

    // The second click clears the user's flag, and with both flags clear the sections show again.
    view.collapseButton()->click();
    QVERIFY(!view.isCollapsed());
    QVERIFY(view.chipSections()->isVisible());
    QCOMPARE(view.collapseSymbol(), QStringLiteral("chevron.up.circle.fill"));
}

void TestWallpaperFilterView::chipColoursFollowStateAndKind()
{
    WallpaperFilterChip plain(QStringLiteral("A"), false, FilterChipType::orientation, [] {});
    QCOMPARE(plain.foregroundColor(), Palette::primaryLabel());
    plain.setHovered(true);
    // Only the hue is compared, since the hovered text is a deepened orange rather than the
    // palette's orange itself.
    QCOMPARE(plain.foregroundColor().hue(), Palette::orange().hue()); // deepened enough to read
    QCOMPARE(plain.strokeColor(), Palette::withOpacity(Palette::orange(), 0.4));
    QCOMPARE(plain.strokeWidth(), 1.5);

    // Selected and hovered: white text, clear stroke at the hovered width.
    WallpaperFilterChip both(QStringLiteral("B"), true, FilterChipType::download, [] {});
    both.setHovered(true);
    QCOMPARE(both.foregroundColor(), QColor(Qt::white));
    QCOMPARE(both.strokeColor().alpha(), 0);
    QCOMPARE(both.strokeWidth(), 1.5);
    QCOMPARE(accentColor(FilterChipType::download), Palette::blue());
    QCOMPARE(accentColor(FilterChipType::category), Palette::purple());
    QCOMPARE(accentColor(FilterChipType::type), Palette::green());

    int clicks = 0;
    // The callback runs on every click, even on an already selected chip.
    WallpaperFilterChip chip(QStringLiteral("C"), true, FilterChipType::category, [&] { ++clicks; });
    chip.click();
    chip.click();
    QCOMPARE(clicks, 2);
    // The chip's selection stays true after both clicks, so it is left to the chip's owner to set,
    // as setSelectedCategory does.
    QVERIFY(chip.isSelected()); // the chip never changes its own selection
}

void TestWallpaperFilterView::screenshots()
{
    WallpaperFilterView view([] {});
    // WA_StyledBackground is needed for a plain QWidget to paint the style sheet's background
    // colour.
    view.setStyleSheet(QStringLiteral("background: #eef0f5;"));
    view.setAttribute(Qt::WA_StyledBackground);
    // heightForWidth returns -1 when the layout has no height-for-width, so the size hint's height
    // is used instead.
    view.resize(1000, view.heightForWidth(1000) > 0 ? view.heightForWidth(1000) : view.sizeHint().height());
    view.setSelectedCategory(WallpaperCategory::ocean);
    view.setSelectedOrientation(WallpaperOrientation::vertical);
    view.setSelectedType(WallpaperType::video);
    // One chip is marked hovered so the image shows the hover look next to the selected chips.
    view.categoryChips().at(3)->setHovered(true);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // After showing, the view is resized to the layout's total height for that width, margins
    // included.
    view.resize(1000, view.layout()->totalHeightForWidth(1000));
    QVERIFY(view.grab().save(muralis::test::outputFolder() + QStringLiteral("/filterbar_expanded.png")));

    // At 700 wide the chips are laid out again, and the height is recomputed for that width.
    view.resize(700, view.layout()->totalHeightForWidth(700));
    QVERIFY(view.grab().save(muralis::test::outputFolder() + QStringLiteral("/filterbar_narrow.png")));

    // toggleCollapse sets the user's collapse flag, so this third image shows the collapsed bar.
    view.toggleCollapse();
    view.resize(700, view.layout()->totalHeightForWidth(700));
    QVERIFY(view.grab().save(muralis::test::outputFolder() + QStringLiteral("/filterbar_collapsed.png")));
}

MURALIS_TEST_MAIN(TestWallpaperFilterView)

} // namespace tst_wallpaperfilterview

#include "tst_wallpaperfilterview.moc"
