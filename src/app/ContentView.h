#pragma once

#include "app/MenuItem.h"
#include "platform/Scheduler.h"

#include <QPointer>
#include <QWidget>

namespace muralis {

class DetailView;
class GradientAnimationBackground;
class PageContext;
class PageRegistry;
class SidebarView;
class WindowDragArea;

// The root of the main window once the launch screen has gone: the drifting
// background, a drag strip along the top, the sidebar panel and the page panel,
// the language menu in the top-right corner and the two notice layers on top.
// It holds the selected page.
class ContentView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int MinimumWidth = 1024;
    static constexpr int MinimumHeight = 640;
    static constexpr int PanelMargin = 20;
    static constexpr int PanelSpacing = 20;
    static constexpr int SidebarWidth = 280;
    static constexpr qreal PanelRadius = 20;
    static constexpr int DragStripHeight = 30;
    static constexpr int LanguageMenuRight = 30;
    static constexpr int LanguageMenuTop = 20;

    // Pages are built from `pages` with `context`; both must outlive the view.
    ContentView(MenuItem initialItem, const PageRegistry& pages, PageContext& context, Scheduler& scheduler,
                QWidget* parent = nullptr);
    ~ContentView() override;

    MenuItem selectedMenuItem() const { return m_selected; }
    // Selects a page exactly as a click on its sidebar row does.
    void setSelectedMenuItem(MenuItem item);

    // The two notice layers: each covers the whole content, above everything else,
    // and must let clicks through where it shows nothing. Replaces earlier ones.
    void setNoticeLayers(QWidget* floating, QWidget* centre);
    // The language menu, placed in the top-right corner above the panels.
    void setLanguageMenu(QWidget* menu);

    SidebarView* sidebar() const { return m_sidebar; }
    DetailView* detail() const { return m_detail; }
    QWidget* sidebarPanel() const { return m_sidebarPanel; }
    QWidget* detailPanel() const { return m_detailPanel; }
    QWidget* languageMenu() const { return m_languageMenu; }
    GradientAnimationBackground* background() const { return m_background; }

    // After the window was hidden this long, what freed memory the page left is
    // handed back to the system.
    static constexpr Scheduler::Duration MemoryReleaseDelay{1000};

signals:
    void selectedMenuItemChanged(MenuItem item);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    // A hidden window (closed to the tray) holds no page: it is built anew on showing.
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Tab and Shift+Tab go through the window in reading order.
    bool focusNextPrevChild(bool next) override;

private:
    void releaseHiddenWindowMemory();
    void buildSidebar();
    void buildDetail();
    QWidget* makeSidebar();
    QWidget* makeDetail();
    void layoutLayers();

    const PageRegistry& m_pages;
    PageContext& m_context;
    Scheduler& m_scheduler;
    MenuItem m_selected;
    GradientAnimationBackground* m_background = nullptr;
    WindowDragArea* m_dragArea = nullptr;
    QWidget* m_sidebarPanel = nullptr;
    QWidget* m_detailPanel = nullptr;
    SidebarView* m_sidebar = nullptr;
    DetailView* m_detail = nullptr;
    QPointer<QWidget> m_languageMenu;
    QPointer<QWidget> m_floatingLayer;
    QPointer<QWidget> m_centreLayer;
};

} // namespace muralis
