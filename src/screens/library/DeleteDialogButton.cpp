#include "screens/library/DeleteDialogButton.h"

#include "kit/Motion.h"
#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QPainter>

namespace muralis {

namespace {

// Grows about the centre within the button's own box, so the full size fits at 1.05.
void scaleForHover(QPainter& painter, const QRectF& rect, double hover)
{
    const qreal scale = (1.0 + (DeleteDialogButton::HoverScale - 1.0) * hover) / DeleteDialogButton::HoverScale;
    painter.translate(rect.center());
    painter.scale(scale, scale);
    painter.translate(-rect.center());
}

} // namespace

void CancelButtonStyle::makeBody(QPainter& painter, const QRectF& rect, const QString& label, double hover)
{
    painter.save();
    scaleForHover(painter, rect, hover);
    const QPainterPath shape = Painting::roundedRect(rect, DeleteDialogButton::CornerRadius);
    painter.fillPath(shape, Palette::withOpacity(materialColor(Material::UltraThin), 1.0 - 0.2 * hover));
    painter.setPen(QPen(Palette::withOpacity(Palette::secondaryLabel(), 0.3 + 0.2 * hover), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(
        Painting::roundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), DeleteDialogButton::CornerRadius - 0.5));
    painter.setPen(Palette::primaryLabel());
    painter.setFont(Palette::font(DeleteDialogButton::TextSize, QFont::Medium));
    painter.drawText(rect, Qt::AlignCenter, label);
    painter.restore();
}

void DeleteButtonStyle::makeBody(QPainter& painter, const QRectF& rect, const QString& label, double hover)
{
    painter.save();
    scaleForHover(painter, rect, hover);
    painter.fillPath(Painting::roundedRect(rect, DeleteDialogButton::CornerRadius),
                     Palette::withOpacity(Palette::red(), 1.0 - 0.2 * hover));
    painter.setPen(Qt::white);
    painter.setFont(Palette::font(DeleteDialogButton::TextSize, QFont::Medium));
    painter.drawText(rect, Qt::AlignCenter, label);
    painter.restore();
}

DeleteDialogButton::DeleteDialogButton(Kind kind, const QString& label, QWidget* parent)
    : HoverButton(label, Palette::font(TextSize, QFont::Medium), {HoverMs, Motion::easeInOut()}, {}, parent)
    , m_kind(kind)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(Width, Height);
}

void DeleteDialogButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_kind == Kind::cancel)
        CancelButtonStyle::makeBody(painter, QRectF(rect()), text(), hover());
    else
        DeleteButtonStyle::makeBody(painter, QRectF(rect()), text(), hover());
}

} // namespace muralis
