/*
 * Builds one page from the registry into a zero-margin column that it fills. When the registry
 * returns null, a blank translucent widget takes its place. A page without its own object name
 * gets "page_" plus the item's raw value.
 */
#include "app/DetailView.h"

#include "app/PageContext.h"
#include "app/PageRegistry.h"

#include <QVBoxLayout>

namespace muralis {

DetailView::DetailView(MenuItem selectedMenuItem, const PageRegistry& pages, PageContext& context, QWidget* parent)
    : QWidget(parent)
    , m_item(selectedMenuItem)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_page = pages.make(selectedMenuItem, context, this);
    if (!m_page) {
        m_page = new QWidget(this);
        m_page->setAttribute(Qt::WA_TranslucentBackground);
    }
    if (m_page->objectName().isEmpty())
        m_page->setObjectName(QStringLiteral("page_") + MenuItems::rawValue(selectedMenuItem));
    m_page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The page fills the panel and starts at its top.
    column->addWidget(m_page, 1);
}

} // namespace muralis
