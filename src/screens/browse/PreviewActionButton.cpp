/*
 * Paints and sizes a button of the action bar, and splits its clicks between the body and an
 * optional chevron. sizeHint adds up the symbol, the text, the optional chevron, the padding and
 * the hover margin, and the constructor and setLook fix the widget to that size, so paintEvent's
 * layout and chevronArea's hit box agree with it. HoverButton supplies hover(), which drives both
 * the label's growth and the chevron's turn; with a pointer handler set, the owner rather than the
 * pointer decides the hovered state.
 */
#include "screens/browse/PreviewActionButton.h"

#include "kit/FocusRing.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"

#include <QMouseEvent>
#include <QPainter>

namespace muralis {

PreviewActionButton::PreviewActionButton(const Look& look, bool withChevron, HoverMotion motion,
                                         std::function<void()> action, QWidget* parent)
    : HoverButton(look.text, Palette::font(TextSize, QFont::DemiBold), std::move(motion), std::move(action), parent)
    , m_look(look)
    , m_withChevron(withChevron)
{
    // Translucent, so the hover margin around the rounded rectangle stays see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // A fixed size means layouts never stretch the button, so the positions paintEvent steps
    // through always fit the widget.
    setFixedSize(sizeHint());
    // The focus ring traces the rounded rectangle inside the margin, not the widget's edges.
    FocusRing::setShape(this, QMarginsF(Margin, Margin, Margin, Margin), CornerRadius);
}

void PreviewActionButton::setLook(const Look& look)
{
    m_look = look;
    setText(look.text);
    // A new text changes the width, so the fixed size is worked out again; update repaints even
    // when the size stays the same.
    setFixedSize(sizeHint());
    update();
}

void PreviewActionButton::pointerHoverChanged(bool inside)
{
    // With a handler, a crossing is only reported, and the hover flag moves only when the owner
    // calls setHovered.
    if (m_pointerHandler)
        m_pointerHandler(inside);
    else
        setHovered(inside);
}

QRect PreviewActionButton::chevronArea() const
{
    if (!m_withChevron)
        return {};
    // From halfway between the text and the chevron to the button's trailing edge.
    const QRect box = rect().adjusted(Margin, Margin, -Margin, -Margin);
    // With Spacing 8 this starts 20 + 12 + 4 = 36 px before the box's end; in a 152-px-wide widget
    // the box ends at x 147, so left is 148 - 36 = 112.
    const int left = box.right() + 1 - PaddingX - int(ChevronSize) - Spacing / 2;
    return QRect(QPoint(left, box.top()), box.bottomRight());
}

void PreviewActionButton::mouseReleaseEvent(QMouseEvent* event)
{
    // isDown() means the press began on the button, so only a press and release both on the
    // button, the second inside the chevron's area, takes this path, and only when a chevron
    // action is set.
    if (m_chevronAction && event->button() == Qt::LeftButton && isDown()
        && chevronArea().contains(event->position().toPoint())) {
        // The base handler is skipped, so the pressed state is cleared here; otherwise the button
        // would stay drawn as down.
        setDown(false);
        event->accept();
        m_chevronAction();
        return;
    }
    HoverButton::mouseReleaseEvent(event);
}

QSize PreviewActionButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // For a text 60 px wide: 16 + 8 + 60 + 40 = 124, plus 8 + 12 for the chevron is 144, plus the
    // 8-px margin makes 152.
    int width = int(SymbolSize) + Spacing + metrics.horizontalAdvance(text()) + 2 * PaddingX;
    if (m_withChevron)
        width += Spacing + int(ChevronSize);
    // The taller of the text and the symbol sets the height: a font 17 px high gives 17 + 24 = 41,
    // then 49 with the margin.
    const int height = std::max(metrics.height(), int(SymbolSize)) + 2 * PaddingY;
    return {width + 2 * Margin, height + 2 * Margin};
}

void PreviewActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(Margin, Margin, -Margin, -Margin);
    const QPainterPath shape = Painting::roundedRect(box, CornerRadius);
    // Deep enough under the white title, on any stage.
    painter.fillPath(shape, Palette::whiteTextFill(m_look.fill));
    painter.setPen(QPen(Palette::withOpacity(Qt::white, RimOpacity), 1.0));
    // Inset by half a pixel, so the 1-px pen lies inside the filled shape.
    painter.drawPath(Painting::roundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius - 0.5));

    // The label grows about its centre.
    const qreal scale = 1.0 + (HoverScale - 1.0) * hover();
    const QPointF centre = box.center();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    const QFontMetrics metrics(font());
    qreal x = box.left() + PaddingX;
    const qreal midY = box.center().y();
    SymbolIcon::paint(painter, QRectF(x, midY - SymbolSize / 2, SymbolSize, SymbolSize), m_look.symbol, SymbolSize,
                      Qt::white);
    // x steps in the same order and amounts that sizeHint adds up.
    x += SymbolSize + Spacing;
    painter.setPen(Qt::white);
    painter.setFont(font());
    const qreal textWidth = metrics.horizontalAdvance(text());
    painter.drawText(QRectF(x, box.top(), textWidth + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (m_withChevron) {
        x += textWidth + Spacing;
        const QRectF chevron(x, midY - ChevronSize / 2, ChevronSize, ChevronSize);
        painter.save();
        painter.translate(chevron.center());
        // At full hover the chevron has turned 180 degrees to point up; save and restore keep the
        // rotation to the chevron alone.
        painter.rotate(180.0 * hover());
        painter.translate(-chevron.center());
        SymbolIcon::paint(painter, chevron, QStringLiteral("chevron.down"), ChevronSize, Qt::white);
        painter.restore();
    }
}

} // namespace muralis
