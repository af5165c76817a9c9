/*
 * Draws and measures a combo box as a rounded button. sizeHint adds the longest option's text
 * width to the chrome that textWidth leaves out; paintEvent lays the current text into
 * textWidth(width()), elided by shownText. Enter and leave events track hover, which only changes
 * the fill's opacity. A file-local QAccessibleWidget subclass, installed through a factory when
 * the first picker is built, reports the picker as a combo box whose single child is its list
 * view.
 */
#include "screens/settings/MenuPicker.h"

#include "kit/Painting.h"
#include "kit/Palette.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace muralis {

namespace {
constexpr qreal kPaddingX = 10;
constexpr qreal kChevronSize = 11;
constexpr qreal kChevronGap = 6;

// A screen reader hears the picker by the setting it chooses (its accessible name)
// and the chosen option as its value; Qt's own combo box is named by its value on
// Linux. Its child is the list of options, as it shows when open.
class PickerAccessible final : public QAccessibleWidget {
public:
    explicit PickerAccessible(MenuPicker* picker) : QAccessibleWidget(picker, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            // With no accessible name set, the reader falls back to the current option rather than
            // hearing nothing.
            return picker()->accessibleName().isEmpty() ? picker()->currentText() : picker()->accessibleName();
        case QAccessible::Value:
            return picker()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        state.expandable = true;
        // Expanded and collapsed follow whether the popup's list view is visible at that moment.
        state.expanded = picker()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(picker()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == picker()->view() ? 0 : -1;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override
    {
        if (picker()->isEnabled() && (action == showMenuAction() || action == pressAction()))
            picker()->showPopup();
    }

private:
    MenuPicker* picker() const { return static_cast<MenuPicker*>(widget()); }
};

QAccessibleInterface* pickerFactory(const QString&, QObject* object)
{
    // Returning nullptr for other objects leaves them to Qt's other factories and default
    // interfaces.
    if (auto* picker = qobject_cast<MenuPicker*>(object))
        return new PickerAccessible(picker);
    return nullptr;
}
} // namespace

MenuPicker::MenuPicker(int width, QWidget* parent) : QComboBox(parent), m_width(width)
{
    // A function-local static runs its initializer once per process, so the factory is installed
    // by the first MenuPicker only, however many are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(pickerFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFont(Palette::font(TextSize));
    setCursor(Qt::PointingHandCursor);
    // TabFocus means clicks do not take focus; the picker is reached with Tab.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // The list uses the same font the width is measured in, so option texts fit the button the
    // same way they fit the list.
    view()->setFont(Palette::font(TextSize));
    // Options added or removed ask the layout for a new width.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

qreal MenuPicker::textWidth(int width)
{
    const qreal box = width - 1.0; // the outline is drawn half a pixel in on each side
    // For a width of 160, the text gets 159 − 20 − the chevron's width − 6.
    return box - 2 * kPaddingX - Painting::symbolSize(Painting::DrawnSymbol::chevronDown, kChevronSize).width()
        - kChevronGap;
}

QString MenuPicker::shownText(const QFont& font, const QString& text, qreal room)
{
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, room);
}

QSize MenuPicker::sizeHint() const
{
    // The button's chrome (padding, chevron, outline) around the longest option.
    const qreal chrome = m_width - textWidth(m_width);
    qreal longest = 0;
    for (int i = 0; i < count(); ++i)
        longest = std::max(longest, QFontMetricsF(font()).horizontalAdvance(itemText(i)));
    // A pixel to spare: a text laid out to fractions of a pixel may round up.
    const int width = int(std::ceil(longest + chrome)) + 1;
    // A short list keeps m_width; a long option stops at MaximumWidth and is elided when painted.
    return {std::clamp(width, m_width, MaximumWidth), Height};
}

void MenuPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    // Insetting by half a pixel puts the 1 px outline on pixel centres, so it stays sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = Painting::roundedRect(box, CornerRadius);
    // Hover raises the fill's alpha from 205 to 235.
    painter.fillPath(shape, QColor(255, 255, 255, m_hovered ? 235 : 205));
    painter.setPen(QPen(hasFocus() ? Palette::withOpacity(Palette::accent(), 0.6)
                                   : Palette::withOpacity(Palette::secondaryLabel(), 0.35),
                        1));
    painter.drawPath(shape);

    const QSizeF chevron = Painting::symbolSize(Painting::DrawnSymbol::chevronDown, kChevronSize);
    const QRectF chevronRect(box.right() - kPaddingX - chevron.width(), box.center().y() - chevron.height() / 2.0,
                             chevron.width(), chevron.height());
    Painting::paintSymbol(painter, Painting::DrawnSymbol::chevronDown, chevronRect, Palette::secondaryLabel());

    // The text room is worked out from the actual width, matching what sizeHint planned around.
    const QRectF textRect(box.left() + kPaddingX, box.top(), textWidth(width()), box.height());
    painter.setPen(Palette::primaryLabel());
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, shownText(font(), currentText(), textRect.width()));
}

void MenuPicker::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void MenuPicker::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    // The base handler runs after the flag is set, so QComboBox's own hover handling still
    // happens.
    QComboBox::enterEvent(event);
}

void MenuPicker::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QComboBox::leaveEvent(event);
}

} // namespace muralis
