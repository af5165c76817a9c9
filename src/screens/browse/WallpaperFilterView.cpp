/*
 * Builds the browse filter panel: a frosted search row with a text field, a search button and a
 * collapse button, above chip sections for category, orientation and type. A chip's action calls
 * the matching select method. That method stores the value, moves the selection within its group,
 * emits the matching changed signal, and then calls search, which runs the callback passed to the
 * constructor. The setSelected… methods change only the stored value and the chips, with no signal
 * and no search. updateCollapsed applies isCollapsed() to the chip sections' visibility and to the
 * collapse button's symbol and accessible name. Both setShouldCollapse and toggleCollapse call it.
 */
#include "screens/browse/WallpaperFilterView.h"

#include "core/LocalizationManager.h"
#include "kit/ChipGroup.h"
#include "kit/FlowLayout.h"
#include "kit/FlowLayoutView.h"
#include "kit/FocusRing.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"
#include "kit/SymbolView.h"
#include "screens/browse/WallpaperFilterChip.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace muralis {

namespace {

constexpr qreal kSearchShadowRadius = 12;
constexpr qreal kSearchShadowY = 6;
constexpr qreal kSearchOutlineWidth = 1.5;
// The button's circle is 32 points across, and kRoundButtonMargin adds room around it on each
// side.
constexpr int kRoundButtonSide = 32;
constexpr qreal kRoundSymbolSize = 24;
constexpr qreal kRoundShadowRadius = 4;
constexpr qreal kRoundShadowY = 2;
constexpr int kRoundButtonMargin = 4;

const QString kSearchSymbol = QStringLiteral("arrow.right.circle.fill");
const QString kExpandedSymbol = QStringLiteral("chevron.up.circle.fill");
const QString kCollapsedSymbol = QStringLiteral("chevron.down.circle.fill");

// The rounded, frosted frame of the search row.
class SearchBlock final : public QWidget {
public:
    explicit SearchBlock(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

    // Rounded up to whole points, because both the painted frame and the search row's layout
    // margins use this value, and they must agree.
    static int shadowMargin()
    {
        return int(std::ceil(Painting::shadowMargin(kSearchShadowRadius, {0, kSearchShadowY})));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal m = shadowMargin();
        // The frame is inset by the shadow margin, so the blurred, offset shadow still falls
        // inside the widget.
        const QRectF r = QRectF(rect()).adjusted(m, m, -m, -m);
        // A black shadow at 12 per cent opacity, an alpha of 30.
        Painting::paintShadow(painter, r, WallpaperFilterView::SearchCornerRadius, QColor(0, 0, 0, int(255 * 0.12)),
                              kSearchShadowRadius, {0, kSearchShadowY});
        painter.fillPath(Painting::roundedRect(r, WallpaperFilterView::SearchCornerRadius),
                         materialColor(Material::Regular));
        QLinearGradient outline(r.topLeft(), r.bottomRight());
        outline.setColorAt(0.0, QColor(255, 255, 255, int(255 * 0.4)));
        outline.setColorAt(0.5, Palette::withOpacity(Palette::blue(), 0.3));
        outline.setColorAt(1.0, Palette::withOpacity(Palette::purple(), 0.2));
        // Insetting by half the pen width keeps the stroke inside the frame. Shrinking the radius
        // by the same amount keeps the corners concentric with the fill.
        const qreal inset = kSearchOutlineWidth / 2.0;
        painter.setPen(QPen(QBrush(outline), kSearchOutlineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Painting::roundedRect(r.adjusted(inset, inset, -inset, -inset),
                                               WallpaperFilterView::SearchCornerRadius - inset));
    }
};

// A white symbol on a 32-point circle filled with a gradient of one colour.
class RoundSymbolButton final : public QAbstractButton {
public:
    RoundSymbolButton(const QString& symbol, const QColor& color, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_color(color)
    {
        setCursor(Qt::PointingHandCursor);
        // A fixed policy keeps the button at its 40 by 40 sizeHint in the search row.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFocusPolicy(Qt::TabFocus);
        FocusRing::setShape(
            this, QMarginsF(kRoundButtonMargin, kRoundButtonMargin, kRoundButtonMargin, kRoundButtonMargin), -1);
    }

    void setSymbol(const QString& symbol)
    {
        m_symbol = symbol;
        update();
    }

    QSize sizeHint() const override
    {
        // 32 + 2 × 4 = 40: the circle plus its margin on each side.
        return {kRoundButtonSide + 2 * kRoundButtonMargin, kRoundButtonSide + 2 * kRoundButtonMargin};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(kRoundButtonMargin, kRoundButtonMargin, kRoundButtonSide, kRoundButtonSide);
        // The shadow uses half the named radius and offset, 2 and 1, so it stays inside the
        // 4-point margin.
        Painting::paintShadow(painter, circle, kRoundButtonSide / 2.0, Palette::withOpacity(m_color, 0.3),
                              kRoundShadowRadius / 2.0, {0, kRoundShadowY / 2.0});
        QLinearGradient fill(circle.topLeft(), circle.bottomRight());
        fill.setColorAt(0.0, m_color);
        // The fill runs from the full colour at the top-left to 70 per cent opacity at the
        // bottom-right.
        fill.setColorAt(1.0, Palette::withOpacity(m_color, 0.7));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        if (isDown())
            painter.setOpacity(0.7);
        SymbolIcon::paint(painter, circle, m_symbol, kRoundSymbolSize, Qt::white);
    }

private:
    QString m_symbol;
    QColor m_color;
};

} // namespace

WallpaperFilterView::WallpaperFilterView(std::function<void()> onSearch, QWidget* parent)
    : QWidget(parent)
    , m_onSearch(std::move(onSearch))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The chips wrap, so the height follows the width; the page gives any spare
    // room to its results, not to this panel.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets the layout ask for this panel's height at a given width, since the chips wrap into more
    // lines as the width shrinks.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto* panel = new QVBoxLayout(this);
    panel->setSpacing(PanelSpacing);
    panel->setContentsMargins(PanelPadding, PanelPadding, PanelPadding, PanelPadding);

    // Search row.
    auto* block = new SearchBlock(this);
    block->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const int shadow = SearchBlock::shadowMargin();
    auto* row = new QHBoxLayout(block);
    row->setSpacing(SearchRowSpacing);
    // The vertical padding is reduced by the round buttons' own margin, so their invisible margins
    // do not add to the row's padding.
    row->setContentsMargins(shadow + SearchPaddingX, shadow + SearchPaddingY - kRoundButtonMargin,
                            shadow + SearchPaddingX, shadow + SearchPaddingY - kRoundButtonMargin);
    row->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), 18, Palette::secondaryLabel(), block));

    m_searchField = new QLineEdit(block);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(L(QStringLiteral("search_wallpapers")));
    m_searchField->setAccessibleName(L(QStringLiteral("search")));
    m_searchField->setFont(Palette::font(16));
    m_searchField->setFrame(false);
    m_searchField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    Palette::useFieldTextColours(m_searchField);
    // textEdited fires only on the user's own edits, so setSearchText never echoes back as this
    // signal.
    connect(m_searchField, &QLineEdit::textEdited, this, &WallpaperFilterView::searchTextChanged);
    connect(m_searchField, &QLineEdit::returnPressed, this, &WallpaperFilterView::search);
    // Escape clears what was typed, as in any search field, and searches without it.
    auto* clear = new QShortcut(QKeySequence(Qt::Key_Escape), m_searchField, nullptr, nullptr, Qt::WidgetShortcut);
    connect(clear, &QShortcut::activated, this, [this] {
        // With nothing typed, Escape does nothing: no signal and no search.
        if (m_searchField->text().isEmpty())
            return;
        m_searchField->clear();
        // clear() does not emit textEdited, so the empty text is announced here by hand.
        emit searchTextChanged(QString());
        search();
    });
    row->addWidget(m_searchField, 1);

    auto* searchButton = new RoundSymbolButton(kSearchSymbol, Palette::blue(), block);
    searchButton->setObjectName(QStringLiteral("searchButton"));
    searchButton->setAccessibleName(L(QStringLiteral("search")));
    connect(searchButton, &QAbstractButton::clicked, this, &WallpaperFilterView::search);
    m_searchButton = searchButton;
    row->addWidget(searchButton);

    auto* collapseButton = new RoundSymbolButton(kExpandedSymbol, Palette::purple(), block);
    collapseButton->setObjectName(QStringLiteral("collapseButton"));
    connect(collapseButton, &QAbstractButton::clicked, this, &WallpaperFilterView::toggleCollapse);
    m_collapseButton = collapseButton;
    auto* collapseColumn = new QVBoxLayout;
    // The 3-point top margin sets the collapse button slightly lower than the search button.
    collapseColumn->setContentsMargins(0, 3, 0, 0);
    collapseColumn->addWidget(collapseButton);
    row->addLayout(collapseColumn);
    panel->addWidget(block);
    // Matches the expanded symbol the button starts with.
    m_collapseButton->setAccessibleName(L(QStringLiteral("hide_filters")));

    // Chips.
    m_chipSections = new QWidget(this);
    m_chipSections->setObjectName(QStringLiteral("chipSections"));
    m_chipSections->setAttribute(Qt::WA_TranslucentBackground);
    panel->addWidget(m_chipSections);
    buildChips();
}

void WallpaperFilterView::buildChips()
{
    // Chips draw a margin of their own around the capsule; the spacings below are
    // less by that much, so the visible gaps are the designed ones.
    constexpr int chipMargin = WallpaperFilterChip::Margin;
    auto* sections = new QVBoxLayout(m_chipSections);
    // With a Margin of 3, each designed gap shrinks by 6, because the chips on both sides of it
    // already draw 3 points of empty room.
    sections->setSpacing(ChipSectionSpacing - 2 * chipMargin);
    sections->setContentsMargins(0, 0, 0, 0);

    m_categoryFlow = new FlowLayoutView(m_chipSections);
    m_categoryFlow->flowLayout()->setItemSpacing(ChipGap - 2 * chipMargin);
    // Chips are appended in allCases() order. The setSelected… methods rely on this, because they
    // pair chip i with case i.
    for (const WallpaperCategory category : WallpaperCategory::allCases()) {
        auto* chip = new WallpaperFilterChip(
            category.localizedName(), category == m_category, FilterChipType::category,
            [this, category] { selectCategory(category); }, m_categoryFlow);
        chip->setObjectName(QStringLiteral("category_") + category.rawValue());
        m_categoryChips.append(chip);
        m_categoryFlow->addChild(chip);
    }
    sections->addWidget(m_categoryFlow);
    // Each row of chips is a named group and one stop of Tab: the arrows choose within it.
    new ChipGroup(m_categoryFlow, L(QStringLiteral("chip_group_category")),
                  {m_categoryChips.cbegin(), m_categoryChips.cend()});

    auto* filters = new QHBoxLayout;
    filters->setSpacing(0);
    filters->setContentsMargins(0, 0, 0, 0);
    // Makes a transparent box with a horizontal row laid out in it, spaced like the category flow.
    // It returns both so the caller can fill the row.
    const auto groupBox = [this](const char* name) {
        auto* box = new QWidget(m_chipSections);
        box->setObjectName(QLatin1String(name));
        box->setAttribute(Qt::WA_TranslucentBackground);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(ChipGap - 2 * WallpaperFilterChip::Margin);
        return std::pair{box, row};
    };
    auto [orientationBox, orientations] = groupBox("orientationChips");
    for (const WallpaperOrientation orientation : WallpaperOrientation::allCases()) {
        auto* chip = new WallpaperFilterChip(
            L(orientation.labelKey()), orientation == m_orientation, FilterChipType::orientation,
            [this, orientation] { selectOrientation(orientation); }, orientationBox);
        chip->setObjectName(QStringLiteral("orientation_") + orientation.rawValue());
        m_orientationChips.append(chip);
        orientations->addWidget(chip);
    }
    filters->addWidget(orientationBox);
    new ChipGroup(orientationBox, L(QStringLiteral("chip_group_orientation")),
                  {m_orientationChips.cbegin(), m_orientationChips.cend()});
    // The gap between the orientation and type groups is a normal chip gap plus TypeGroupLeading.
    filters->addSpacing(ChipGap - 2 * chipMargin + TypeGroupLeading);
    auto [typeBox, types] = groupBox("typeChips");
    for (const WallpaperType type : WallpaperType::allCases()) {
        auto* chip = new WallpaperFilterChip(
            L(type.labelKey()), type == m_type, FilterChipType::type, [this, type] { selectType(type); }, typeBox);
        chip->setObjectName(QStringLiteral("type_") + type.rawValue());
        m_typeChips.append(chip);
        types->addWidget(chip);
    }
    filters->addWidget(typeBox);
    new ChipGroup(typeBox, L(QStringLiteral("chip_group_type")), {m_typeChips.cbegin(), m_typeChips.cend()});
    // The stretch packs both groups at the leading side, so extra width goes to the end.
    filters->addStretch(1);
    sections->addLayout(filters);
}

void WallpaperFilterView::setSelectedCategory(WallpaperCategory category)
{
    m_category = category;
    const QList<WallpaperCategory> all = WallpaperCategory::allCases();
    for (int i = 0; i < m_categoryChips.size(); ++i)
        m_categoryChips.at(i)->setSelected(all.at(i) == category);
}

void WallpaperFilterView::setSelectedOrientation(WallpaperOrientation orientation)
{
    m_orientation = orientation;
    const QList<WallpaperOrientation> all = WallpaperOrientation::allCases();
    for (int i = 0; i < m_orientationChips.size(); ++i)
        m_orientationChips.at(i)->setSelected(all.at(i) == orientation);
}

void WallpaperFilterView::setSelectedType(WallpaperType type)
{
    m_type = type;
    const QList<WallpaperType> all = WallpaperType::allCases();
    for (int i = 0; i < m_typeChips.size(); ++i)
        m_typeChips.at(i)->setSelected(all.at(i) == type);
}

void WallpaperFilterView::setSearchText(const QString& text)
{
    // Calling setText also resets the cursor and the undo history, so equal text is left alone.
    if (m_searchField->text() != text)
        m_searchField->setText(text);
}

QString WallpaperFilterView::searchText() const
{
    return m_searchField->text();
}

void WallpaperFilterView::setShouldCollapse(bool collapse)
{
    if (collapse == m_shouldCollapse)
        return;
    // Stored before updateCollapsed, which reads isCollapsed().
    m_shouldCollapse = collapse;
    updateCollapsed();
}

void WallpaperFilterView::selectCategory(WallpaperCategory category)
{
    setSelectedCategory(category);
    emit selectedCategoryChanged(category);
    search();
}

void WallpaperFilterView::selectOrientation(WallpaperOrientation orientation)
{
    setSelectedOrientation(orientation);
    emit selectedOrientationChanged(orientation);
    search();
}

void WallpaperFilterView::selectType(WallpaperType type)
{
    setSelectedType(type);
    emit selectedTypeChanged(type);
    search();
}

void WallpaperFilterView::toggleCollapse()
{
    // Flips only the manual state; updateCollapsed then works out the combined result.
    m_manuallyCollapsed = !m_manuallyCollapsed;
    updateCollapsed();
}

QString WallpaperFilterView::collapseSymbol() const
{
    return isCollapsed() ? kCollapsedSymbol : kExpandedSymbol;
}

void WallpaperFilterView::updateCollapsed()
{
    // The cast holds because the constructor always stores a RoundSymbolButton here.
    static_cast<RoundSymbolButton*>(m_collapseButton)->setSymbol(collapseSymbol());
    m_collapseButton->setAccessibleName(
        L(isCollapsed() ? QStringLiteral("show_filters") : QStringLiteral("hide_filters")));
    m_chipSections->setVisible(!isCollapsed());
    // Hiding or showing the chips changes this panel's preferred height, so the layout is asked to
    // look again.
    updateGeometry();
}

void WallpaperFilterView::search()
{
    // A null callback is allowed; searching then does nothing.
    if (m_onSearch)
        m_onSearch();
}

} // namespace muralis
