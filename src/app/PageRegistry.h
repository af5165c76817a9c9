#pragma once

#include "app/MenuItem.h"

#include <QHash>

#include <functional>

class QWidget;

namespace muralis {

class PageContext;

// How the main window builds each page: one factory per page. A page without an
// entry shows an empty panel. It also holds what the separate donation window shows.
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

    // The content of the separate donation window.
    void setDonationWindowContent(Factory factory) { m_donationContent = std::move(factory); }
    // That content, or nullptr when none is registered.
    QWidget* makeDonationWindowContent(PageContext& context, QWidget* parent = nullptr) const
    {
        return m_donationContent ? m_donationContent(context, parent) : nullptr;
    }

private:
    QHash<int, Factory> m_factories;
    Factory m_donationContent;
};

} // namespace muralis
