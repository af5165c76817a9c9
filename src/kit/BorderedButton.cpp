/*
 * Draws a push button whose face, title colour and sizes follow its prominence and control size,
 * with an optional leading symbol. metrics() holds the per-size numbers; leadingWidth() reserves
 * room for the symbol or spinner, and both sizeHint() and paintEvent() centre that room plus the
 * title. The spinner is a child widget, created on the first setBusy(true) and kept afterwards;
 * placeSpinner() moves it into the symbol's square on every busy change and resize. Its colour
 * follows textColor() through setBusy, setTitleColor and changeEvent.
 */
#include "kit/BorderedButton.h"

#include "kit/ActivitySpinner.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace muralis {

namespace {
constexpr BorderedButton::ControlSize kSmall = BorderedButton::ControlSize::small;
}

BorderedButton::BorderedButton(const QString& title, Prominence prominence, ControlSize size, QWidget* parent)
    : QAbstractButton(parent)
    , m_prominence(prominence)
    , m_size(size)
{
    setText(title);
    setFont(Palette::font(metrics().textSize, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a click does not take the keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

BorderedButton::Metrics BorderedButton::metrics() const
{
    // Fields in order: text size, height, horizontal padding, symbol size, corner radius.
    if (m_size == kSmall)
        return {12, 24, 10, 12, 6};
    if (m_size == BorderedButton::ControlSize::large)
        return {15, 36, 18, 16, 8};
    return {13, 30, 14, 14, 7};
}

void BorderedButton::setSymbol(const QString& name)
{
    m_symbol = name;
    updateGeometry();
    update();
}

void BorderedButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // Made once and kept; later calls only show or hide it.
    if (busy && !m_spinner) {
        m_spinner = new ActivitySpinner(this);
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (m_spinner) {
        // A small control's spinner, drawn at 0.8 of its size.
        m_spinner->setScale(metrics().symbolSize * SpinnerScale / ActivitySpinner::BaseSize);
        m_spinner->setColor(textColor());
        m_spinner->setVisible(busy);
    }
    // Placed after setScale so the spinner's new size is used; the geometry changes when busy adds
    // the leading room to a button without a symbol.
    placeSpinner();
    updateGeometry();
    update();
}

int BorderedButton::leadingWidth() const
{
    // Regular size: ceil(14) + 6 = 20 pixels before the title.
    if (m_busy || !m_symbol.isEmpty())
        return qCeil(metrics().symbolSize) + Spacing;
    return 0;
}

QSize BorderedButton::sizeHint() const
{
    const Metrics m = metrics();
    const QFontMetrics fm(font());
    // A regular button with a 50 pixel title and no symbol: 2 * 14 + 0 + 50 = 78 wide, 30 high.
    return {2 * m.paddingX + leadingWidth() + fm.horizontalAdvance(text()), m.height};
}

void BorderedButton::setTitleColor(const QColor& color)
{
    m_titleColor = color;
    if (m_spinner)
        m_spinner->setColor(textColor());
    update();
}

QColor BorderedButton::textColor() const
{
    // Disabled wins over a title colour set by setTitleColor.
    if (!isEnabled())
        return Palette::withOpacity(Palette::secondaryLabel(), 0.8);
    if (m_titleColor.isValid())
        return m_titleColor;
    return m_prominence == Prominence::prominent ? QColor(Qt::white) : Palette::primaryLabel();
}

void BorderedButton::placeSpinner()
{
    if (!m_spinner)
        return;
    const QFontMetrics fm(font());
    const int contentWidth = leadingWidth() + fm.horizontalAdvance(text());
    // The same centring as paintEvent, in integers, with the spinner centred inside the symbol's
    // square.
    const int left = (width() - contentWidth) / 2;
    const int side = qCeil(metrics().symbolSize);
    const QSize spinner = m_spinner->size();
    m_spinner->move(left + (side - spinner.width()) / 2, (height() - spinner.height()) / 2);
}

void BorderedButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

void BorderedButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // Enabling or disabling changes textColor(), so the spinner is recoloured to match.
    if (event->type() == QEvent::EnabledChange && m_spinner)
        m_spinner->setColor(textColor());
}

void BorderedButton::paintEvent(QPaintEvent*)
{
    const Metrics m = metrics();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset lets the one-pixel edge fall on pixel centres and stay sharp.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Painting::roundedRect(face, m.cornerRadius);
    const bool hovered = underMouse() && isEnabled();

    if (!isEnabled()) {
        painter.fillPath(shape, Palette::withOpacity(Palette::gray(), 0.16));
    } else if (m_prominence == Prominence::prominent) {
        // Deep enough under the white title, also while hovered.
        QColor fill = Palette::whiteTextFill(Palette::accent());
        if (isDown())
            fill = fill.darker(125);
        else if (hovered)
            fill = Palette::whiteTextFill(fill.lighter(110));
        painter.fillPath(shape, fill);
    } else {
        painter.fillPath(shape,
                         isDown() ? QColor(228, 228, 232) : (hovered ? QColor(250, 250, 252) : QColor(Qt::white)));
        painter.setPen(QPen(QColor(0, 0, 0, 38), 1));
        painter.drawPath(shape);
    }

    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    const int contentWidth = leadingWidth() + textWidth;
    const qreal x = (width() - contentWidth) / 2.0;
    // Laid out left to right, then mirrored in a right-to-left layout: the symbol leads on the right.
    const auto place = [this](const QRectF& leftToRight) {
        // visualRect mirrors the rect within the button when the layout is right-to-left;
        // toAlignedRect rounds it out to whole pixels.
        return QRectF(QStyle::visualRect(layoutDirection(), rect(), leftToRight.toAlignedRect()));
    };
    // While busy the symbol is not drawn: the spinner widget shows in its square.
    if (!m_busy && !m_symbol.isEmpty()) {
        SymbolIcon::paint(painter, place(QRectF(x, (height() - m.symbolSize) / 2.0, m.symbolSize, m.symbolSize)),
                          m_symbol, m.symbolSize, textColor());
    }
    painter.setPen(textColor());
    painter.setFont(font());
    // The title's rect starts after the leading room and is one pixel wider than the measured
    // advance.
    painter.drawText(place(QRectF(x + leadingWidth(), 0, textWidth + 1, height())), Qt::AlignCenter, text());
}

} // namespace muralis
