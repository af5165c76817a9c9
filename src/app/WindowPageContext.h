#pragma once

#include "app/PageContext.h"

namespace muralis {

class MainWindow;

// The pages' context in the running program: the services pages use, and the
// main window the pages live in, for page switches and sheets.
class WindowPageContext final : public PageContext {
public:
    WindowPageContext(PageServices services, MainWindow& window) : m_services(std::move(services)), m_window(window) {}

    const PageServices& services() override { return m_services; }
    void showPage(MenuItem item) override;
    void presentSheet(QWidget* sheet) override;
    QWidget* window() override;

private:
    PageServices m_services;
    MainWindow& m_window;
};

} // namespace muralis
