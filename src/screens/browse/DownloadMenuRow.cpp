/*
 * Paints a single menu row as a button that holds its key, a downloaded flag and a highlight flag.
 * setDownloaded changes the check (only for a checkable row), the cursor and the look.
 * setHighlighted only repaints. Pointer entry and exit go out as hoverChanged, and the menu
 * decides whether to highlight. The paint suppresses the highlight on a downloaded row, places the
 * text by layout direction and puts the check at the opposite end.
 */
#include "screens/browse/DownloadMenuRow.h"

#include "core/LocalizationManager.h"
#include "kit/AccessibleRole.h"
#include "kit/FocusRing.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"

#include <QPainter>

namespace muralis {

DownloadMenuRow::DownloadMenuRow(const QString& label, const QString& key, bool choice, QWidget* parent)
    : QAbstractButton(parent)
    , m_key(key)
{
    // With `choice` false the custom row can never be checked.
    setCheckable(choice);
    AccessibleRole::setButton(this, QAccessible::MenuItem);
    setObjectName(QStringLiteral("downloadRow_") + key);
    setText(label);
    setFont(Palette::font(TextSize));
    setCursor(Qt::PointingHandCursor);
    // Clicks do not take focus; only Tab and the menu's key filter bring focus to a row.
    setFocusPolicy(Qt::TabFocus);
    FocusRing::setShape(this, {}, CornerRadius);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DownloadMenuRow::setDownloaded(bool downloaded)
{
    // Setting the same value again does nothing: no re-check and no repaint.
    if (downloaded == m_downloaded)
        return;
    m_downloaded = downloaded;
    if (isCheckable())
        setChecked(downloaded);
    setCursor(downloaded ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void DownloadMenuRow::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

QSize DownloadMenuRow::sizeHint() const
{
    const QFontMetrics metrics(font());
    // For a text 100 wide the width is 100 + 24 + 8 + 12 = 144, and the height is the font height
    // plus 16.
    return {metrics.horizontalAdvance(text()) + 2 * PaddingX + 8 + int(CheckSize), metrics.height() + 2 * PaddingY};
}

void DownloadMenuRow::enterEvent(QEnterEvent* event)
{
    emit hoverChanged(true);
    QAbstractButton::enterEvent(event);
}

void DownloadMenuRow::leaveEvent(QEvent* event)
{
    emit hoverChanged(false);
    QAbstractButton::leaveEvent(event);
}

void DownloadMenuRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    // The same rule as the menu's: a downloaded row never shows a highlight, even if highlighted
    // is set.
    if (m_highlighted && !m_downloaded)
        painter.fillPath(Painting::roundedRect(box, CornerRadius),
                         Palette::withOpacity(Palette::accent(), HighlightOpacity));
    painter.setFont(font());
    painter.setPen(m_downloaded ? Palette::secondaryLabel() : Palette::primaryLabel());
    // Right to left, the text starts at the right edge and the check mark sits at the left end.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    painter.setLayoutDirection(layoutDirection());
    painter.drawText(box.adjusted(PaddingX, 0, -PaddingX, 0),
                     (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter,
                     isolatedValue(text())); // a size reads width first in every language
    if (m_downloaded) {
        // For a 200-wide left-to-right row the check starts at 200 − 12 − 12 = 176; right to left
        // it starts at 12.
        const qreal checkLeft = rightToLeft ? box.left() + PaddingX : box.right() - PaddingX - CheckSize;
        const QRectF check(checkLeft, box.center().y() - CheckSize / 2, CheckSize, CheckSize);
        SymbolIcon::paint(painter, check, QStringLiteral("checkmark.circle.fill"), CheckSize, Palette::green());
    }
}

} // namespace muralis
