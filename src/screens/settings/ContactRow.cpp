/*
 * Places the symbol, value and button in a grid and picks one row or a stacked form whenever the
 * width changes. arrange compares the width with the side-by-side sum and re-adds the widgets only
 * when that choice flips. minimumSizeHint reports the stacked form's width, so a parent can narrow
 * the row down to where stacking takes over.
 */
#include "screens/settings/ContactRow.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>

namespace muralis {

ContactRow::ContactRow(QWidget* symbol, QLabel* value, QAbstractButton* button, QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
    , m_symbol(symbol)
    , m_value(value)
    , m_button(button)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(Spacing);
    m_grid->setVerticalSpacing(Spacing / 2);
    // The row says how narrow it may be (minimumSizeHint()), not its side-by-side layout.
    m_grid->setSizeConstraint(QLayout::SetNoConstraint);
    // Column 2 stays empty and takes the slack in the side-by-side form, pushing the button in
    // column 3 to the trailing edge.
    m_grid->setColumnStretch(2, 1);
    for (QWidget* widget : {m_symbol, static_cast<QWidget*>(m_value), static_cast<QWidget*>(m_button)})
        widget->setParent(this);
    arrange();
}

int ContactRow::valueWidth() const
{
    // A hidden value takes no room; a visible one takes its hinted width plus the gap after it.
    return m_value->isVisibleTo(this) ? m_value->sizeHint().width() + Spacing : 0;
}

QSize ContactRow::sizeHint() const
{
    return m_grid->sizeHint();
}

QSize ContactRow::minimumSizeHint() const
{
    const int lead = m_symbol->sizeHint().width() + Spacing;
    // The stacked width: the symbol and a gap, then the wider of the value and the button. For
    // example, symbol 16, value 200, button 90 give 28 + 200 = 228.
    return {lead + std::max(valueWidth() - Spacing, m_button->sizeHint().width()), sizeHint().height()};
}

void ContactRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void ContactRow::arrange()
{
    const int sideBySide = m_symbol->sizeHint().width() + Spacing + valueWidth() + m_button->sizeHint().width();
    // A row whose value is hidden never stacks, whatever its width.
    const bool stacked = m_value->isVisibleTo(this) && width() < sideBySide;
    // m_arranged makes the first call always build the grid. Later calls re-add widgets only when
    // the choice changes.
    if (m_arranged && stacked == m_stacked)
        return;
    m_arranged = true;
    m_stacked = stacked;
    for (QWidget* widget : {m_symbol, static_cast<QWidget*>(m_value), static_cast<QWidget*>(m_button)})
        m_grid->removeWidget(widget);
    m_grid->addWidget(m_symbol, 0, 0, Qt::AlignVCenter);
    if (stacked) {
        // Stacked: the value spans columns 1 to 3 on row 0, and the button starts row 1 beneath
        // it.
        m_grid->addWidget(m_value, 0, 1, 1, 3);
        m_grid->addWidget(m_button, 1, 1, 1, 2, Qt::AlignLeading);
    } else {
        m_grid->addWidget(m_value, 0, 1);
        m_grid->addWidget(m_button, 0, 3);
    }
    updateGeometry();
}

} // namespace muralis
