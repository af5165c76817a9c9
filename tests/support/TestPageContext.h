#pragma once

#include "app/PageContext.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <stdexcept>

namespace muralis::test {

// A page context that records page switches and sheets. services() is given by
// the rig that owns the services (ServicesRig), or refused when there is none.
class RecordingPageContext : public PageContext {
public:
    explicit RecordingPageContext(std::optional<PageServices> services = std::nullopt, QWidget* window = nullptr)
        : m_services(std::move(services))
        , m_window(window)
    {}

    const PageServices& services() override
    {
        if (!m_services)
            throw std::logic_error("this page context has no services");
        return *m_services;
    }
    void showPage(MenuItem item) override { shownPages.append(item); }
    // Shows the sheet as a window-modal dialog of the window, as the main window does.
    void presentSheet(QWidget* sheet) override
    {
        sheets.append(sheet);
        if (m_window) {
            sheet->setParent(m_window, Qt::Dialog);
            sheet->setWindowModality(Qt::WindowModal);
        }
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
    }
    QWidget* window() override { return m_window; }
    void setWindow(QWidget* window) { m_window = window; }

    QList<MenuItem> shownPages;
    QList<QPointer<QWidget>> sheets;

private:
    std::optional<PageServices> m_services;
    QWidget* m_window;
};

} // namespace muralis::test
