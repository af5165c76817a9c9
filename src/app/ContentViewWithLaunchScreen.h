#pragma once

#include "app/MenuItem.h"
#include "platform/Scheduler.h"

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace muralis {

class ContentView;
class LaunchScreenView;
class PageContext;
class PageRegistry;

// The main window's content: the launch screen first, then, 1.0 s after it came
// on screen, a 0.5 s cross-fade to the main content on the given page.
class ContentViewWithLaunchScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int LaunchScreenMs = 1000;
    static constexpr int CrossFadeMs = 500;

    // The main content builds its pages from `pages` with `context`; both must
    // outlive this view.
    ContentViewWithLaunchScreen(bool showLaunchScreen, MenuItem selectedMenuItem, const PageRegistry& pages,
                                PageContext& context, Scheduler& scheduler, QWidget* parent = nullptr);

    bool showLaunchScreen() const { return m_showLaunchScreen; }
    LaunchScreenView* launchScreen() const;
    // The main content, once the launch screen has gone.
    ContentView* contentView() const { return m_content; }

    // Shows a page: at once when the main content is there, else as its first page.
    void showPage(MenuItem item);

    void scheduleLaunchScreenDismissal();
    void dismissLaunchScreen();

signals:
    // The main content came on screen (after the launch screen, or at once).
    void contentShown();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void makeContent();

    const PageRegistry& m_pages;
    PageContext& m_context;
    Scheduler& m_scheduler;
    bool m_showLaunchScreen;
    bool m_dismissalScheduled = false;
    MenuItem m_selectedMenuItem;
    QPointer<LaunchScreenView> m_launchScreen;
    ContentView* m_content = nullptr;
    QPointer<QVariantAnimation> m_fade;
};

} // namespace muralis
