/*
 * Places three pill widgets in one row and tightens the row until it fits the width a card gives
 * it. fitTo tries each Fit step in order. apply switches the pills' compact and title modes for
 * that step, and rowWidth measures the result through sizeHint. layoutRow then resizes the bar to
 * its hint and places the pills, mirrored right to left. m_fit, set by apply, picks the gap that
 * sizeHint and layoutRow both use.
 */
#include "screens/browse/CardActionBar.h"

#include "app/display/WallpaperActionButton.h"
#include "kit/ActionButton.h"

#include <QEvent>

#include <algorithm>
#include <array>

namespace muralis {

namespace {
// Each pill keeps this much room on either side, inside its own widget.
static_assert(ActionButton::Margin == WallpaperActionButton::Margin);
// One value can be subtracted for every pill because the assertion ties both pill kinds to the
// same margin.
constexpr int kPillMargin = ActionButton::Margin;
} // namespace

CardActionBar::CardActionBar(ActionButton* download, WallpaperActionButton* setWallpaper, ActionButton* favorite,
                             QWidget* parent)
    : QWidget(parent)
    , m_download(download)
    , m_setWallpaper(setWallpaper)
    , m_favorite(favorite)
{
    setObjectName(QStringLiteral("actionBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The pills become the bar's children; their positions come only from layoutRow.
    for (QWidget* pill : std::array<QWidget*, 3>{m_download, m_setWallpaper, m_favorite})
        pill->setParent(this);
    layoutRow();
}

void CardActionBar::apply(Fit fit)
{
    m_fit = fit;
    const bool compact = fit != Fit::natural;
    // Side titles survive natural and tight, disappear at sideIconsOnly, and the set pill keeps
    // its title until iconsOnly.
    const bool sideTitles = fit == Fit::natural || fit == Fit::tight;
    m_download->setCompact(compact);
    m_download->setTitleShown(sideTitles);
    m_favorite->setCompact(compact);
    m_favorite->setTitleShown(sideTitles);
    m_setWallpaper->setCompact(compact);
    m_setWallpaper->setTitleShown(fit != Fit::iconsOnly);
}

int CardActionBar::gap() const
{
    return m_fit == Fit::natural ? Spacing : TightSpacing;
}

int CardActionBar::rowWidth() const
{
    // Neighbouring pills' margins lie inside the gap between them.
    return sizeHint().width() - 2 * kPillMargin;
}

QSize CardActionBar::sizeHint() const
{
    const QSize download = m_download->sizeHint();
    const QSize set = m_setWallpaper->sizeHint();
    const QSize favorite = m_favorite->sizeHint();
    // Each of the two gaps loses both neighbours' margins, which lie inside it. For pills 100, 140
    // and 100 wide with margin 4 and gap 12, the width is 340 + 2 × (12 - 8) = 348.
    const int width = download.width() + set.width() + favorite.width() + 2 * (gap() - 2 * kPillMargin);
    return {width, std::max({download.height(), set.height(), favorite.height()})};
}

void CardActionBar::fitTo(int room)
{
    for (const Fit fit : {Fit::natural, Fit::tight, Fit::sideIconsOnly, Fit::iconsOnly}) {
        apply(fit);
        // With the example widths, rowWidth is 348 - 8 = 340. If no step fits, the loop ends with
        // iconsOnly applied.
        if (rowWidth() <= room)
            break;
    }
    layoutRow();
}

void CardActionBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        layoutRow();
}

void CardActionBar::layoutRow()
{
    const QSize size = sizeHint();
    resize(size);
    int x = 0;
    for (QWidget* pill : std::array<QWidget*, 3>{m_download, m_setWallpaper, m_favorite}) {
        const QSize hint = pill->sizeHint();
        // Right to left, the row reads from the right: download first there too.
        const int left = isRightToLeft() ? size.width() - x - hint.width() : x;
        pill->setGeometry(left, (size.height() - hint.height()) / 2, hint.width(), hint.height());
        x += hint.width() + gap() - 2 * kPillMargin;
    }
}

} // namespace muralis
