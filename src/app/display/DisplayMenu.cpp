/*
 * Builds the floating display menu: one MenuRow button per display target, stacked in a vertical
 * layout inside a transparent margin that leaves room for the painted shadow. Each row reports
 * pointer entry and exit to the menu, which records hover by title and repaints every row; when a
 * row paints, it asks the menu whether its title is hovered. Clicking a row runs the chooser
 * callback with that row's target. Key presses on the rows pass through the menu's event filter,
 * which moves focus round the rows, clicks the focused row or emits closeRequested. placeOver
 * centres the menu on a pill widget, in the parent's coordinates.
 */
#include "app/display/DisplayMenu.h"

#include "core/LocalizationManager.h"
#include "kit/AccessibleRole.h"
#include "kit/FocusRing.h"
#include "kit/Painting.h"
#include "kit/Palette.h"
#include "kit/SymbolIcon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace muralis {

namespace {

// Row metrics in pixels. Both sizeHint and paintEvent use the symbol box, the gap after it and the
// padding, so a change here keeps the two in step.
constexpr int kRowSpacing = 8;
constexpr int kRowPaddingX = 10;
constexpr int kRowPaddingY = 6;
constexpr qreal kRowCornerRadius = 6;
constexpr qreal kRowSymbolSize = 11;
constexpr qreal kRowTextSize = 12;

// A menu row that draws its own highlight, symbol and title. It reads hover state from the menu,
// which is also its Qt parent, so the row is deleted with the menu.
class MenuRow final : public QAbstractButton {
public:
    MenuRow(const QString& symbol, const QString& title, DisplayMenu* menu)
        : QAbstractButton(menu)
        , m_symbol(symbol)
        , m_menu(menu)
    {
        setText(title);
        setFont(Palette::font(kRowTextSize, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        // Reached by the keyboard once the menu is open; no stop of the page's Tab otherwise.
        setFocusPolicy(Qt::NoFocus);
        AccessibleRole::setButton(this, QAccessible::MenuItem);
        FocusRing::setShape(this, {}, kRowCornerRadius);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The width is the symbol box, the gap and the text advance, plus padding on both sides. The
    // height is one text line plus vertical padding. A title 60 pixels wide gives 11 + 8 + 60 + 20
    // = 99. Rows expand, so the menu's minimum width can make them wider.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {int(kRowSymbolSize) + kRowSpacing + metrics.horizontalAdvance(text()) + 2 * kRowPaddingX,
                metrics.height() + 2 * kRowPaddingY};
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        // Hover is stored in the menu under the title, not on the row, so rows with the same title
        // light up together.
        m_menu->handleMenuItemHover(text(), true);
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        m_menu->handleMenuItemHover(text(), false);
        QAbstractButton::leaveEvent(event);
    }
    // The highlight shows when the menu reports this title as hovered or when the row has keyboard
    // focus. The symbol column starts kRowPaddingX from the left edge.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        if (m_menu->isRowHovered(text()) || hasFocus())
            painter.fillPath(Painting::roundedRect(r, kRowCornerRadius), Palette::withOpacity(Palette::accent(), 0.15));
        const QRectF symbol(kRowPaddingX, 0, kRowSymbolSize, r.height());
        SymbolIcon::paint(painter, symbol, m_symbol, kRowSymbolSize, Palette::primaryLabel());
        painter.setPen(Palette::primaryLabel());
        painter.setFont(font());
        // The text starts after the padding, symbol and gap, at 10 + 11 + 8 = 29, and stops 10
        // pixels short of the right edge.
        painter.drawText(r.adjusted(kRowPaddingX + kRowSymbolSize + kRowSpacing, 0, -kRowPaddingX, 0),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString m_symbol;
    // Not owned: the menu is the row's parent.
    DisplayMenu* m_menu;
};

} // namespace

QString DisplayMenu::menuRowTitle(const DisplayTarget& target)
{
    return target.isAll() ? L(QStringLiteral("all_displays")) : target.display().name;
}

QString DisplayMenu::menuRowSymbol(const DisplayTarget& target)
{
    return target.isAll() ? QStringLiteral("display.2") : QStringLiteral("display");
}

// The shadow margin is rounded up to whole pixels, so the integer layout margins always leave at
// least the shadow's full extent.
DisplayMenu::DisplayMenu(const QList<DisplayTarget>& targets, std::function<void(const DisplayTarget&)> choose,
                         QWidget* parent)
    : QWidget(parent)
    , m_targets(targets)
    , m_shadowMargin(int(std::ceil(Painting::shadowMargin(ShadowRadius, {0, ShadowOffsetY}))))
{
    setObjectName(QStringLiteral("displayMenu"));
    setAttribute(Qt::WA_TranslucentBackground);
    AccessibleRole::set(this, QAccessible::PopupMenu);
    setAccessibleName(L(QStringLiteral("select_display")));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    // The shadow margin surrounds the card on every side. PaddingY adds room inside the card,
    // above the first row and below the last.
    column->setContentsMargins(m_shadowMargin, m_shadowMargin + PaddingY, m_shadowMargin, m_shadowMargin + PaddingY);
    for (const DisplayTarget& target : targets) {
        auto* row = new MenuRow(menuRowSymbol(target), menuRowTitle(target), this);
        // The lambda copies the callback and the target, so each row chooses its own target. An
        // empty callback makes a click do nothing.
        connect(row, &QAbstractButton::clicked, this, [choose, target] {
            if (choose)
                choose(target);
        });
        // The size is read before the append, so the names run displayMenuRow_0, displayMenuRow_1,
        // and so on, in list order.
        row->setObjectName(QStringLiteral("displayMenuRow_%1").arg(m_rows.size()));
        // Key presses on each row reach eventFilter before the row handles them.
        row->installEventFilter(this);
        m_rows.append(row);
        column->addWidget(row);
    }
    // MinimumWidth counts the card alone, so both margins are added. For example, a 10-pixel
    // margin gives a widget at least 160 wide.
    setMinimumWidth(MinimumWidth + 2 * m_shadowMargin);
    adjustSize();
}

// Entries stay in the hash with false after the pointer leaves. Every row is repainted because any
// other row with the same title changes too.
void DisplayMenu::handleMenuItemHover(const QString& title, bool hovering)
{
    m_rowHover.insert(title, hovering);
    for (QAbstractButton* row : std::as_const(m_rows))
        row->update();
}

// An empty menu does nothing. Focus is set directly because rows use NoFocus and cannot be reached
// by Tab.
void DisplayMenu::focusFirstRow()
{
    if (!m_rows.isEmpty())
        m_rows.first()->setFocus(Qt::TabFocusReason);
}

bool DisplayMenu::hasFocusInside() const
{
    const QWidget* focus = QApplication::focusWidget();
    // This is false when nothing in the application has focus.
    return focus && isAncestorOf(focus);
}

// Only key presses on the menu's own rows are handled here. Any other event or watched object goes
// to the base filter.
bool DisplayMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* row = qobject_cast<QAbstractButton*>(watched);
    // If the cast fails, indexOf on null gives -1, so the key passes on.
    const qsizetype at = m_rows.indexOf(row);
    if (at < 0)
        return QWidget::eventFilter(watched, event);
    // count is at least 1 here, because the watched row was found in the list.
    const qsizetype count = m_rows.size();
    qsizetype to = -1;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Down:
    case Qt::Key_Tab:
        // Moves wrap at both ends. With 3 rows, Down from row 2 gives (2 + 1) % 3 = 0, and Up from
        // row 0 gives (0 + 3 - 1) % 3 = 2.
        to = (at + 1) % count;
        break;
    case Qt::Key_Up:
    case Qt::Key_Backtab:
        to = (at + count - 1) % count;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = count - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The click runs the chooser through the connection made in the constructor.
        row->click();
        return true;
    case Qt::Key_Escape:
        emit closeRequested();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
    // Every row is repainted because the highlight follows focus: both the row losing focus and
    // the row gaining it change.
    m_rows.at(to)->setFocus(Qt::TabFocusReason);
    for (QAbstractButton* each : std::as_const(m_rows))
        each->update();
    // Consuming Tab and Backtab keeps Qt's focus chain from taking the keyboard out of the menu.
    return true;
}

// Nothing happens without a pill or a parent. The size is refreshed first so the centring uses the
// current rows. For example, a pill centre at (200, 300), offsetY -40 and a 160×100 menu give a
// top-left of (120, 210).
void DisplayMenu::placeOver(const QWidget* pill, int offsetY)
{
    if (!pill || !parentWidget())
        return;
    adjustSize();
    const QPoint centre = pill->mapTo(parentWidget(), pill->rect().center()) + QPoint(0, offsetY);
    move(centre - QPoint(width() / 2, height() / 2));
}

void DisplayMenu::enterEvent(QEnterEvent* event)
{
    // The shadow margin belongs to the widget, so the pointer counts as over the menu there too.
    emit hoverChanged(true);
    QWidget::enterEvent(event);
}

void DisplayMenu::leaveEvent(QEvent* event)
{
    emit hoverChanged(false);
    QWidget::leaveEvent(event);
}

void DisplayMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card is the widget rect inset by the shadow margin on every side.
    const QRectF r = QRectF(rect()).adjusted(m_shadowMargin, m_shadowMargin, -m_shadowMargin, -m_shadowMargin);
    // The shadow goes first so the card's fill covers its inner part.
    Painting::paintShadow(painter, r, CornerRadius, QColor(0, 0, 0, int(255 * 0.15)), ShadowRadius, {0, ShadowOffsetY});
    const QPainterPath shape = Painting::roundedRect(r, CornerRadius);
    // A nearly opaque frost: the menu floats over photos and must stay readable.
    painter.fillPath(shape, QColor(250, 250, 252, 240));
    painter.setPen(QPen(QColor(255, 255, 255, int(255 * 0.2)), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The rect is inset by half a pixel and the radius reduced by the same amount, so the 1-pixel
    // stroke lies on whole pixels inside the card's edge.
    painter.drawPath(Painting::roundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius - 0.5));
}

} // namespace muralis
