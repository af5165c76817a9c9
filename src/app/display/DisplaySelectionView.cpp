/*
 * Builds the display-choice window: a header with a title, a wrapped description and a close
 * button, a scrolling list of DisplayOptionRow choices, and Cancel and Set buttons. The choice
 * lives in m_selectedTarget. Row clicks change it through setSelectedTarget; Set passes it to the
 * selection callback, while Cancel, the close button and Escape run the cancel callback. The list
 * is rebuilt from the display manager whenever the available displays change, keeping the choice
 * while its display remains and keeping the keyboard on it. appear resets the choice to all
 * displays; focusChoice waits for activation when needed.
 */
#include "app/display/DisplaySelectionView.h"

#include "app/display/DisplayOptionRow.h"
#include "core/LocalizationManager.h"
#include "engine/DisplayManager.h"
#include "kit/AccessibleRole.h"
#include "kit/CloseButton.h"
#include "kit/FocusOrder.h"
#include "kit/Labels.h"
#include "kit/Palette.h"
#include "kit/SheetButton.h"

#include <QHBoxLayout>

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace muralis {

namespace {

constexpr qreal kCloseSymbolSize = 12;
constexpr int kCloseSize = 24;
// The window's surface: the regular material over a light window.
const QColor kWindowColor(0xf4, 0xf5, 0xf8);

} // namespace

DisplaySelectionView::DisplaySelectionView(DisplayManager& displays, Selection onSelection,
                                           std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent)
    , m_displays(displays)
    , m_onSelection(std::move(onSelection))
    , m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("displaySelectionView"));
    AccessibleRole::set(this, QAccessible::Dialog);
    // The width is fixed; the height follows the contents through adjustSize.
    setFixedWidth(Width);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(HeaderPaddingX, HeaderPaddingTop, HeaderPaddingX, HeaderPaddingBottom);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(HeaderTextSpacing);
    texts->addWidget(makePlainLabel(L(QStringLiteral("select_display")), Palette::font(TitleSize, QFont::DemiBold),
                                    Palette::primaryLabel(), this));
    QLabel* description = makePlainLabel(L(QStringLiteral("select_display_description")),
                                         Palette::font(DescriptionSize), Palette::secondaryLabel(), this);
    description->setWordWrap(true); // a long translation takes a second line rather than the window's edge
    texts->addWidget(description);
    // The texts and the stretch split the free width by equal factors, with the close button after
    // them.
    header->addLayout(texts, 1);
    header->addStretch(1);
    CloseButton::Look look;
    look.size = kCloseSize;
    look.symbolSize = kCloseSymbolSize;
    look.symbolColor = Palette::secondaryLabel();
    look.fill = materialColor(Material::Thick);
    look.fillOnlyWhileHovered = true;
    // The close button runs the same cancel callback as the Cancel button and Escape.
    m_closeButton = new CloseButton(
        look,
        [this] {
            if (m_onCancel)
                m_onCancel();
        },
        this);
    header->addWidget(m_closeButton, 0, Qt::AlignVCenter);
    root->addLayout(header);
    root->addWidget(makeDivider());

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("displayList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus); // its rows are the stops
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette listPalette = m_scroll->palette();
    listPalette.setColor(QPalette::Window, kWindowColor);
    listPalette.setColor(QPalette::Base, kWindowColor);
    m_scroll->setPalette(listPalette);
    // The viewport fills with kWindowColor from the palette set above, so the list blends with the
    // window.
    m_scroll->viewport()->setAutoFillBackground(true);
    // The list has no parent until setWidget, which takes it over.
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(ListPaddingX, ListPaddingY, ListPaddingX, ListPaddingY);
    m_listLayout->setSpacing(ListSpacing);
    m_scroll->setWidget(m_list);
    root->addWidget(m_scroll);
    root->addWidget(makeDivider());

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(ButtonsPaddingX, ButtonsPaddingY, ButtonsPaddingX, ButtonsPaddingY);
    buttons->setSpacing(ButtonSpacing);
    buttons->addStretch(1);
    m_cancelButton = new SheetButton(L(QStringLiteral("cancel")), SheetButton::Style::secondary, this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(m_cancelButton, &QAbstractButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    m_setButton = new SheetButton(L(QStringLiteral("set_wallpaper")), SheetButton::Style::primary, this);
    m_setButton->setObjectName(QStringLiteral("setButton"));
    // This button is marked as the default button.
    m_setButton->setDefault(true);
    connect(m_setButton, &QAbstractButton::clicked, this, &DisplaySelectionView::confirmSelection);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_setButton);
    buttons->addStretch(1);
    root->addLayout(buttons);

    // The list follows displays plugged in or removed while the window is open.
    connect(&m_displays, &DisplayManager::availableDisplaysChanged, this, &DisplaySelectionView::rebuildRows);
    // Builds the first rows from the current displays.
    rebuildRows();
}

QWidget* DisplaySelectionView::makeDivider()
{
    // A 1-pixel line that fills with its palette's Window colour.
    auto* line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    // The separator colour (black at 0.34) at the divider's opacity.
    palette.setColor(QPalette::Window, QColor(0, 0, 0, int(255 * 0.34 * DividerOpacity)));
    line->setPalette(palette);
    return line;
}

void DisplaySelectionView::appear()
{
    // Each appearance refreshes the displays and starts on all displays, whatever was chosen last
    // time.
    m_displays.refreshDisplays();
    setSelectedTarget(DisplayTarget::all());
}

// The row whose target equals the choice is selected and all others cleared; if no row matches,
// none is selected.
void DisplaySelectionView::setSelectedTarget(const DisplayTarget& target)
{
    m_selectedTarget = target;
    for (DisplayOptionRow* row : m_rows)
        row->setSelected(row->target() == target);
}

// Returns the first row whose target is equal, or null.
DisplayOptionRow* DisplaySelectionView::row(const DisplayTarget& target) const
{
    for (DisplayOptionRow* row : m_rows)
        if (row->target() == target)
            return row;
    return nullptr;
}

void DisplaySelectionView::confirmSelection()
{
    // An empty callback makes Set do nothing.
    if (m_onSelection)
        m_onSelection(m_selectedTarget);
}

void DisplaySelectionView::rebuildRows()
{
    // The keyboard on the choice stays on it through the new rows.
    const bool choiceHadFocus
        = std::any_of(m_rows.cbegin(), m_rows.cend(), [](const QWidget* row) { return row->hasFocus(); });
    qDeleteAll(m_rows);
    m_rows.clear();
    // The choice is kept when an equal target is still in the list.
    const QList<DisplayTarget> targets = m_displays.allTargets();
    // A chosen display that went away leaves the choice on all displays.
    if (!targets.contains(m_selectedTarget))
        m_selectedTarget = DisplayTarget::all();
    for (const DisplayTarget& target : targets) {
        auto* row = new DisplayOptionRow(target, target == m_selectedTarget, m_list);
        // A click only moves the choice; the row shows it through setSelected, not through its own
        // check toggle.
        connect(row, &QAbstractButton::clicked, this, [this, target] { setSelectedTarget(target); });
        m_listLayout->addWidget(row);
        row->show(); // rows made while the window is open
        m_rows.append(row);
    }
    m_list->adjustSize();
    const int content = m_listLayout->sizeHint().height();
    // The scroll area takes the list's height up to ListMaxHeight; past that, the vertical scroll
    // bar appears.
    m_scroll->setFixedHeight(std::min(content, ListMaxHeight));
    // The window resizes to the new list height.
    adjustSize();
    if (choiceHadFocus)
        focusChoice();
}

void DisplaySelectionView::focusChoice()
{
    // The keyboard starts on the choice, then goes on to the buttons; a window not
    // active yet gets it once it is (its activation puts its own first control first).
    m_choiceFocusPending = !isActiveWindow();
    // Focus goes to the selected row; with no selected row, focus stays where it is.
    for (DisplayOptionRow* row : std::as_const(m_rows))
        if (row->isSelected())
            row->setFocus(Qt::OtherFocusReason);
}

bool DisplaySelectionView::event(QEvent* event)
{
    // The base class handles the event first, so a pending focus applied after activation replaces
    // the focus that activation gave.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate && m_choiceFocusPending)
        focusChoice();
    return handled;
}

bool DisplaySelectionView::focusNextPrevChild(bool next)
{
    // Falls back to Qt's own focus chain when FocusOrder does not move the focus.
    return FocusOrder::focusNextPrevChild(this, next) || QWidget::focusNextPrevChild(next);
}

void DisplaySelectionView::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Emitted after the base handling; the popover connects it to its cancel.
    emit closing();
}

void DisplaySelectionView::keyPressEvent(QKeyEvent* event)
{
    // Escape is consumed only when there is a cancel callback; otherwise it goes to the base
    // handler.
    if (event->key() == Qt::Key_Escape && m_onCancel) {
        m_onCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DisplaySelectionView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The whole window is painted in the same colour as the list's viewport.
    painter.fillRect(rect(), kWindowColor);
}

} // namespace muralis
