/*
 * Paints a fixed-size badge that ignores the mouse: a half-opaque black disc with the white play
 * symbol drawn over it.
 */
#include "screens/browse/VideoBadge.h"

#include "kit/SymbolIcon.h"

#include <QPainter>

namespace muralis {

namespace {

constexpr qreal kVeilOpacity = 0.5;

} // namespace

VideoBadge::VideoBadge(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("videoBadge"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Fixed to sizeHint, so no layout can stretch the square and turn the disc drawn over rect()
    // into an oval.
    setFixedSize(sizeHint());
}

QSize VideoBadge::sizeHint() const
{
    // Two points more than the symbol: a SymbolSize of 22 gives a 24 by 24 square.
    const int side = int(SymbolSize) + 2;
    return {side, side};
}

void VideoBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = rect();
    painter.setPen(Qt::NoPen);
    // Half of 255 truncates to an alpha of 127.
    painter.setBrush(QColor(0, 0, 0, int(255 * kVeilOpacity)));
    painter.drawEllipse(circle);
    SymbolIcon::paint(painter, circle, QStringLiteral("play.circle.fill"), SymbolSize, Qt::white);
}

} // namespace muralis
