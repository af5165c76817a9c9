/*
 * A pill button with a symbol and an optional title, built on PillButton with a spring animation.
 * sizeHint and paintEvent share one layout: Margin around the pill for the shadow and focus ring,
 * padding inside it, then the symbol, Spacing and title. paintPill draws the shadow, a gradient
 * fill deep enough for white text, and a highlight stroke, each blended by hover from 0 to 1.
 * setLook swaps icon, title and colour and asks for a new size and repaint.
 */
#include "kit/ActionButton.h"

#include "kit/FocusRing.h"
#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"

#include <QPainter>

namespace muralis {

namespace {
constexpr double kSpringResponse = 0.3;
constexpr double kSpringDamping = 0.6;
// The pill's gradient runs from this deep a tint to the one white text just needs.
constexpr double kDeepEnd = 6.0;
} // namespace

ActionButton::ActionButton(const QString& icon, const QString& title, const QColor& backgroundColor,
                           std::function<void()> action, QWidget* parent)
    : PillButton(title, Palette::font(TextSize, QFont::Medium),
                 {Motion::springDurationMs(kSpringResponse), Motion::spring(kSpringDamping)}, std::move(action), parent)
    , m_icon(icon)
    , m_color(backgroundColor)
{
    // The focus ring follows the pill: the same margin and corner radius.
    FocusRing::setShape(this, QMarginsF(Margin, Margin, Margin, Margin), CornerRadius);
}

void ActionButton::setLook(const QString& icon, const QString& title, const QColor& backgroundColor)
{
    m_icon = icon;
    m_color = backgroundColor;
    setText(title);
    updateTitleHelp();
    // The hint depends on the title, so layouts must ask again.
    updateGeometry();
    update();
}

QSize ActionButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Height is the taller of the symbol and the font's line, plus PaddingY above and below. Width
    // is the symbol plus horizontal padding on both sides (compact or not), plus Spacing and the
    // title's advance when the title shows. Margin is added on every side.
    const int height = std::max(int(SymbolSize), metrics.height()) + 2 * PaddingY;
    int width = int(SymbolSize) + 2 * (isCompact() ? CompactPaddingX : PaddingX);
    if (isTitleShown())
        width += Spacing + metrics.horizontalAdvance(text());
    else
        width = std::max(width, height); // an icon alone sits in a pill no narrower than high
    return {width + 2 * Margin, height + 2 * Margin};
}

void ActionButton::paintPill(QPainter& painter, const QRectF& pill, const QColor& tint, double hover,
                             qreal shadowRadius, qreal hoverShadowRadius)
{
    // As hover goes from 0 to 1, shadow alpha goes from 38 to 63 and the radius from shadowRadius
    // to hoverShadowRadius. With paintEvent's 4 and 8, hover 0.5 gives radius 6, blur 3 and a
    // downward offset of 1.5.
    const QColor shadow = Palette::mix(QColor(0, 0, 0, int(255 * 0.15)), QColor(0, 0, 0, int(255 * 0.25)), hover);
    const qreal radius = shadowRadius + (hoverShadowRadius - shadowRadius) * hover;
    // A compact shadow that fits the margin around the pill.
    Painting::paintShadow(painter, pill, CornerRadius, shadow, radius / 2.0, {0, radius / 4.0});
    const QPainterPath shape = Painting::roundedRect(pill, CornerRadius);
    // A backing of the tint deep enough that the white title reads over any photo.
    QLinearGradient tintFill(pill.topLeft(), pill.bottomRight());
    tintFill.setColorAt(0.0, Palette::withContrast(tint, Qt::white, kDeepEnd));
    tintFill.setColorAt(1.0, Palette::whiteTextFill(tint));
    painter.fillPath(shape, tintFill);
    QLinearGradient stroke(pill.topLeft(), pill.bottomRight());
    stroke.setColorAt(0.0, QColor(255, 255, 255, int(255 * 0.4)));
    stroke.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setPen(QPen(QBrush(stroke), 1.0));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel with the radius reduced to match, so the 1-pixel stroke lies inside
    // the filled shape.
    painter.drawPath(Painting::roundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius - 0.5));
}

void ActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(Margin, Margin, -Margin, -Margin);
    paintPill(painter, pill, m_color, hover(), 4, 8);
    // A pressed button gets a translucent black layer over the pill.
    if (isDown())
        painter.fillPath(Painting::roundedRect(pill, CornerRadius), QColor(0, 0, 0, 30));

    // Only the label grows under the pointer.
    const qreal scale = 1.0 + (HoverScale - 1.0) * hover();
    painter.translate(pill.center());
    painter.scale(scale, scale);
    painter.translate(-pill.center());
    const QFontMetrics metrics(font());
    const qreal contentWidth = SymbolSize + (isTitleShown() ? Spacing + metrics.horizontalAdvance(text()) : 0);
    // Symbol and title are centred as one block: x is the pill's centre less half their joint
    // width.
    const qreal x = pill.center().x() - contentWidth / 2.0;
    SymbolIcon::paint(painter, QRectF(x, pill.top(), SymbolSize, pill.height()), m_icon, SymbolSize, Qt::white);
    if (!isTitleShown())
        return;
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(QRectF(x + SymbolSize + Spacing, pill.top(), metrics.horizontalAdvance(text()) + 1, pill.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace muralis
