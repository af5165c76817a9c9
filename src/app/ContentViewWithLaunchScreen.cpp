/*
 * Holds either a launch screen or the main content, and hands over from the first to the second.
 * With the launch screen on, showEvent schedules one dismissal. dismissLaunchScreen then builds
 * the ContentView beneath the launch screen, fades the launch screen out over it and deletes it.
 * Without the launch screen, the content is built at once in the constructor. The selected page is
 * kept, so a showPage call made before the content exists becomes its first page.
 */
#include "app/ContentViewWithLaunchScreen.h"

#include "app/ContentView.h"
#include "app/LaunchScreenView.h"
#include "kit/Motion.h"

#include <QGraphicsOpacityEffect>

#include <chrono>

namespace muralis {

ContentViewWithLaunchScreen::ContentViewWithLaunchScreen(bool showLaunchScreen, MenuItem selectedMenuItem,
                                                         const PageRegistry& pages, PageContext& context,
                                                         Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_pages(pages)
    , m_context(context)
    , m_scheduler(scheduler)
    , m_showLaunchScreen(showLaunchScreen)
    , m_selectedMenuItem(selectedMenuItem)
{
    setObjectName(QStringLiteral("contentWithLaunchScreen"));
    if (showLaunchScreen)
        m_launchScreen = new LaunchScreenView(scheduler, this);
    else
        makeContent();
}

LaunchScreenView* ContentViewWithLaunchScreen::launchScreen() const
{
    return m_launchScreen;
}

void ContentViewWithLaunchScreen::makeContent()
{
    // Both the constructor path and a later dismissal reach here, so this guard keeps a second
    // ContentView from being built.
    if (m_content)
        return;
    m_content = new ContentView(m_selectedMenuItem, m_pages, m_context, m_scheduler, this);
    m_content->setGeometry(rect());
    // Lowered so that a launch screen still present stays above it for the fade.
    m_content->lower();
    m_content->show();
    setMinimumSize(m_content->minimumSize());
    emit contentShown();
}

void ContentViewWithLaunchScreen::showPage(MenuItem item)
{
    m_selectedMenuItem = item;
    if (m_content)
        m_content->setSelectedMenuItem(item);
}

void ContentViewWithLaunchScreen::scheduleLaunchScreenDismissal()
{
    // m_dismissalScheduled is never cleared, so only the first show event starts the timer.
    if (m_dismissalScheduled)
        return;
    m_dismissalScheduled = true;
    m_scheduler.runLater(std::chrono::milliseconds(LaunchScreenMs), this, [this] { dismissLaunchScreen(); });
}

void ContentViewWithLaunchScreen::dismissLaunchScreen()
{
    // A second call, or a view made without a launch screen, does nothing.
    if (!m_showLaunchScreen)
        return;
    m_showLaunchScreen = false;
    makeContent();
    if (!m_launchScreen)
        return;
    // The launch screen fades out over the main content, which is already in place.
    QPointer<LaunchScreenView> launch = m_launchScreen;
    // Raised above the new content, which makeContent lowered.
    launch->raise();
    auto* effect = new QGraphicsOpacityEffect(launch);
    effect->setOpacity(1.0);
    launch->setGraphicsEffect(effect);
    // The callback holds a QPointer, so it does nothing once the launch screen has been deleted.
    // The fade value t runs from 1.0 to 0.0 over CrossFadeMs.
    Motion::animate(this, m_fade, 1.0, 0.0, CrossFadeMs, Motion::easeInOut(), [launch, effect](double t) {
        if (!launch)
            return;
        // At t of 0 or less, the launch screen is hidden and deleted rather than left fully
        // transparent.
        if (t <= 0.0) {
            launch->hide();
            launch->deleteLater();
            return;
        }
        effect->setOpacity(t);
    });
}

void ContentViewWithLaunchScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_content)
        m_content->setGeometry(rect());
    if (m_launchScreen)
        m_launchScreen->setGeometry(rect());
}

void ContentViewWithLaunchScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_showLaunchScreen)
        scheduleLaunchScreenDismissal();
}

} // namespace muralis
