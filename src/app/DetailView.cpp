#include "app/DetailView.h"

#include <QHash>
#include <QVBoxLayout>

namespace muralis {

namespace {

QHash<int, DetailView::PageFactory>& factories()
{
    static QHash<int, DetailView::PageFactory> table;
    return table;
}

} // namespace

void DetailView::setPageFactory(MenuItem item, PageFactory factory)
{
    if (factory)
        factories().insert(int(item), std::move(factory));
    else
        factories().remove(int(item));
}

DetailView::DetailView(MenuItem selectedMenuItem, QWidget* parent)
    : QWidget(parent)
    , m_item(selectedMenuItem)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const auto found = factories().constFind(int(selectedMenuItem));
    if (found != factories().constEnd())
        m_page = found.value()(this);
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
