/*
 * Builds and paints the round symbol buttons of the library cards. Two factory looks supply the
 * colours, the symbol and the accessible-name key. The button sizes itself to its look's diameter,
 * blends fill and symbol colour by the hover value its HoverButton base animates, and takes
 * presses only inside the circle. After construction, change the look with setLook, because that
 * call also resets the fixed size and the accessible name.
 */
#include "screens/library/LibraryCircleButton.h"

#include "core/LocalizationManager.h"
#include "kit/FocusRing.h"
#include "kit/Motion.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"

#include <QPainter>

namespace muralis {

namespace {
constexpr double kDeleteDiscOpacity = 0.72;
} // namespace

LibraryCircleButton::Look LibraryCircleButton::deleteLook()
{
    Look look;
    look.symbol = QStringLiteral("trash");
    look.nameKey = QStringLiteral("delete");
    look.diameter = 28;
    // A dark disc under the white trash, so that it reads on white frames too; the
    // trash's red under the pointer is light enough for the disc.
    look.fill = look.hoverFill = QColor(0, 0, 0, int(255 * kDeleteDiscOpacity));
    look.stroke = QColor(255, 255, 255, int(255 * 0.6));
    look.symbolColor = Qt::white;
    // The hover red is shifted until it reaches a contrast ratio of 4.6 against the translucent
    // disc as it looks composited over white.
    look.hoverSymbolColor = Palette::withContrast(Palette::red(), Palette::composite(look.fill, Qt::white), 4.6);
    return look;
}

LibraryCircleButton::Look LibraryCircleButton::setAsWallpaperLook()
{
    Look look;
    look.symbol = QStringLiteral("desktopcomputer");
    look.nameKey = QStringLiteral("set_as_wallpaper");
    look.diameter = 32;
    look.fill = look.hoverFill = Palette::whiteTextFill(Palette::accent());
    look.symbolColor = look.hoverSymbolColor = Qt::white;
    return look;
}

LibraryCircleButton::LibraryCircleButton(const Look& look, std::function<void()> action, QWidget* parent)
    : HoverButton(QString(), Palette::font(14, QFont::Medium), {HoverMs, Motion::easeInOut()}, std::move(action),
                  parent)
    , m_look(look)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The widget is exactly the circle's square, so rect() in paintEvent and hitButton is the
    // circle's bounding box.
    setFixedSize(sizeHint());
    FocusRing::setShape(this, {}, -1);
    setAccessibleName(look.nameKey.isEmpty() ? QString() : L(look.nameKey));
}

void LibraryCircleButton::setLook(const Look& look)
{
    m_look = look;
    setFixedSize(sizeHint());
    setAccessibleName(look.nameKey.isEmpty() ? QString() : L(look.nameKey));
    update();
}

QColor LibraryCircleButton::shownSymbolColor() const
{
    // hover() runs from 0 to 1 over HoverMs, so at 0.5 the symbol is halfway between its resting
    // and its hover colour.
    return Palette::mix(m_look.symbolColor, m_look.hoverSymbolColor, hover());
}

bool LibraryCircleButton::hitButton(const QPoint& pos) const
{
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = QPointF(pos) - centre;
    const qreal radius = m_look.diameter / 2.0;
    // Compares squared distances to avoid a root. For the 28-wide delete button the radius is 14;
    // a press at the corner (0,0) lies about 19.8 from the centre (14,14) and misses.
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

void LibraryCircleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving in half a pixel on each side keeps the 1-wide rim's stroke inside the widget instead
    // of clipped at its edges.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(m_look.stroke.alpha() > 0 ? QPen(m_look.stroke, 1.0) : Qt::NoPen);
    painter.setBrush(Palette::mix(m_look.fill, m_look.hoverFill, hover()));
    painter.drawEllipse(circle);
    // Only the symbol dims while pressed, because the circle has already been drawn.
    if (isDown())
        painter.setOpacity(0.7);
    SymbolIcon::paint(painter, QRectF(rect()), m_look.symbol, m_look.symbolSize, shownSymbolColor());
}

} // namespace muralis
