/*
 * Builds the shared chip base. The constructor sets font, cursor, checkable state, radio role and
 * the focus ring's inset shape, and wires clicks to the action. setSelected keeps the checked
 * state and the animated selection value that subclasses paint from in step. The size adds the
 * capsule's outer room to the title and padding.
 */
#include "kit/SelectableChip.h"

#include "kit/AccessibleRole.h"
#include "kit/FocusRing.h"
#include "kit/Motion.h"
#include "kit/Palette.h"

namespace muralis {

SelectableChip::SelectableChip(const QString& title, bool isSelected, std::function<void()> action, int outerX,
                               int outerY, QWidget* parent)
    : QAbstractButton(parent)
    , m_selected(isSelected)
    , m_selection(isSelected ? 1.0 : 0.0)
    , m_outerX(outerX)
    , m_outerY(outerY)
{
    setText(title);
    setFont(Palette::font(TextSize, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCheckable(true);
    setChecked(isSelected);
    // One chip of each row is always chosen: a radio button, whose Toggle chooses it as a click does.
    AccessibleRole::setButton(this, QAccessible::RadioButton);
    FocusRing::install();
    FocusRing::setShape(this, QMarginsF(outerX, outerY, outerX, outerY), CornerRadius);
    // The action moves into the lambda; an empty one makes a click do nothing, and nextCheckState
    // leaves the selection for the caller to change.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void SelectableChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    setChecked(selected);
    // Each step of the 200 ms ease stores its value in m_selection and repaints.
    Motion::animate(this, m_animation, m_selection, selected ? 1.0 : 0.0, SelectionMs, Motion::easeInOut(),
                    [this](double value) {
                        m_selection = value;
                        update();
                    });
}

QSize SelectableChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Example: a 60 px title with outerX 4 gives 60 + 2 × (16 + 4) = 100 px wide.
    return {metrics.horizontalAdvance(text()) + 2 * (PaddingX + m_outerX),
            metrics.height() + 2 * (PaddingY + m_outerY)};
}

QRectF SelectableChip::capsuleRect() const
{
    return QRectF(rect()).adjusted(m_outerX, m_outerY, -m_outerX, -m_outerY);
}

} // namespace muralis
