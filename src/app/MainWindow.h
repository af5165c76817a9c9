#pragma once

#include "app/MenuItem.h"
#include "app/WindowPageContext.h"
#include "app/WindowPlacement.h"

#include <QKeySequence>
#include <QList>
#include <QWidget>

namespace muralis {

class AppServices;
class ContentViewWithLaunchScreen;
class PageRegistry;

// The application's one main window ("main-window"): titled with the product
// name, 1280 x 854 by default where the screen has room for it (else what fits),
// and at least as large as its content's minimum, holding the launch wrapper and
// through it the main content. Its pages are built from `pages` with
// the window's own page context; the notice cards and the language menu sit on
// top of the content.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int DefaultWidth = 1280;
    static constexpr int DefaultHeight = 854;
    // What the window's frame is taken to need above its content before the window
    // manager framed it.
    static constexpr int TitleBarAllowance = WindowPlacement::UnframedTitleBarAllowance;
    static inline const QString ObjectName = QStringLiteral("main-window");

    // `services` and `pages` must outlive the window; its pages are given `pageServices`.
    MainWindow(AppServices& services, PageServices pageServices, const PageRegistry& pages, bool showLaunchScreen,
               MenuItem page, QWidget* parent = nullptr);
    ~MainWindow() override;

    ContentViewWithLaunchScreen* content() const { return m_content; }
    // What the window's pages are given.
    PageContext& pageContext() { return m_pageContext; }
    // Switches the window's content to a page, as a sidebar click does.
    void showPage(MenuItem item);
    // Centres the window in the usable area of its screen.
    void centerOnScreen();
    // The desktop's keys for quitting (Ctrl+Q where the platform names none).
    static QList<QKeySequence> quitShortcuts();
    // Hidden on Wayland: lets go of the window's surface and the buffers drawn into it
    // (made again on showing); whether it did.
    bool releaseDrawingBuffers();
    // The size the window starts at on a screen whose usable area is `available`.
    static QSize startSize(const QSize& available);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The keyboard starts on the window's first control, once there is one, unless
    // it is somewhere in the window already.
    void focusFirstControl();
    void addLayers();

    AppServices& m_services;
    WindowPageContext m_pageContext;
    ContentViewWithLaunchScreen* m_content = nullptr;
};

} // namespace muralis
