#pragma once

#include "app/MenuItem.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"

#include <QWidget>

namespace muralis {

class ContentViewWithLaunchScreen;

// The application's one main window ("main-window"): titled with the product
// name, 1280 x 854 by default and at least that large, holding the launch
// wrapper and through it the main content.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int DefaultWidth = 1280;
    static constexpr int DefaultHeight = 854;
    static inline const QString ObjectName = QStringLiteral("main-window");

    MainWindow(bool showLaunchScreen, MenuItem page, Scheduler& scheduler = Scheduler::shared(), QWidget* parent = nullptr);
    ~MainWindow() override;

    ContentViewWithLaunchScreen* content() const { return m_content; }
    // Switches the window's content to a page, as a sidebar click does.
    void showPage(MenuItem item);
    // Centres the window in the usable area of its screen.
    void centerOnScreen();

private:
    ContentViewWithLaunchScreen* m_content = nullptr;
    NotificationCenter::Token m_languageToken = 0;
};

} // namespace muralis
