/*
 * Setters for a hover-bar pill's compact padding and title visibility; each real change asks for
 * new layout and a repaint.
 */
#include "kit/PillButton.h"

namespace muralis {

void PillButton::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    updateGeometry();
    update();
}

void PillButton::setTitleShown(bool shown)
{
    if (shown == m_titleShown)
        return;
    m_titleShown = shown;
    updateTitleHelp();
    updateGeometry();
    update();
}

void PillButton::updateTitleHelp()
{
    // Empty while the title shows, so nothing repeats the visible text.
    setToolTip(m_titleShown ? QString() : text());
    setAccessibleName(m_titleShown ? QString() : text());
}

} // namespace muralis
