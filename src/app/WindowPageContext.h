#pragma once

#include "app/PageContext.h"

namespace muralis {

// The pages' context in the running program: the program's services, and the
// main window ("main-window") for page switches and sheets.
class WindowPageContext final : public PageContext {
public:
    explicit WindowPageContext(AppServices& services) : m_services(services) {}

    AppServices& services() override { return m_services; }
    void showPage(MenuItem item) override;
    void presentSheet(QWidget* sheet) override;
    QWidget* window() override;

private:
    AppServices& m_services;
};

} // namespace muralis
