#pragma once

#include "app/MenuItem.h"

#include <QHash>

#include <functional>

class QWidget;

namespace muralis {

class PageContext;

// How the main window builds each page: one factory per page. A page without an
// entry shows an empty panel.
class PageRegistry final {
public:
    using Factory = std::function<QWidget*(PageContext& context, QWidget* parent)>;

    void add(MenuItem item, Factory factory) { m_factories.insert(int(item), std::move(factory)); }
    bool contains(MenuItem item) const { return m_factories.contains(int(item)); }
    // The page's view, or nullptr when the page has no entry.
    QWidget* make(MenuItem item, PageContext& context, QWidget* parent) const
    {
        const auto found = m_factories.constFind(int(item));
        return found == m_factories.constEnd() ? nullptr : found.value()(context, parent);
    }

private:
    QHash<int, Factory> m_factories;
};

} // namespace muralis
