/*
 * Wraps a FlowLayout in a widget whose height-for-width policy lets parent layouts ask how tall
 * the rows are at a given width.
 */
#include "kit/FlowLayoutView.h"

#include "kit/FlowLayout.h"

namespace muralis {

FlowLayoutView::FlowLayoutView(QWidget* parent) : QWidget(parent), m_layout(new FlowLayout(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FlowLayoutView::addChild(QWidget* child)
{
    m_layout->addWidget(child);
}

} // namespace muralis
