#pragma once

#include "app/PageContext.h"

namespace muralis {

class MainWindow;

// The pages' context in the running program: the program's services, and the
// main window the pages live in, for page switches and sheets.
class WindowPageContext final : public PageContext {
public:
    WindowPageContext(AppServices& services, MainWindow& window) : m_services(services), m_window(window) {}

    AppServices& services() override { return m_services; }
    void showPage(MenuItem item) override;
    void presentSheet(QWidget* sheet) override;
    QWidget* window() override;

private:
    AppServices& m_services;
    MainWindow& m_window;
};

} // namespace muralis
