#include "app/MainWindow.h"

#include "app/AppServices.h"
#include "app/CompactLanguageSwitcher.h"
#include "app/ContentView.h"
#include "app/ContentViewWithLaunchScreen.h"
#include "app/WindowPlacement.h"
#include "base/LogCategories.h"
#include "core/LocalizationManager.h"
#include "kit/AccessibleRole.h"
#include "kit/CircularProgressView.h"
#include "kit/FocusOrder.h"
#include "kit/GlobalFloatingNotification.h"
#include "kit/WallpaperSettingOverlay.h"

#include <QAction>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace muralis {

MainWindow::MainWindow(AppServices& services, PageServices pageServices, const PageRegistry& pages,
                       bool showLaunchScreen, MenuItem page, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_services(services)
    , m_pageContext(std::move(pageServices), *this)
{
    setObjectName(ObjectName);
    setWindowTitle(L(QStringLiteral("app_name")));
    // A screen reader hears the program's window as a window, not as a filler.
    AccessibleRole::set(this, QAccessible::Window);
    setMinimumSize(ContentView::MinimumWidth, ContentView::MinimumHeight);
    const QScreen* start = screen();
    resize(start ? startSize(start->availableGeometry().size()) : QSize(DefaultWidth, DefaultHeight));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_content
        = new ContentViewWithLaunchScreen(showLaunchScreen, page, pages, m_pageContext, services.scheduler(), this);
    layout->addWidget(m_content);
    connect(m_content, &ContentViewWithLaunchScreen::contentShown, this, &MainWindow::addLayers);
    connect(m_content, &ContentViewWithLaunchScreen::contentShown, this,
            [this] { QTimer::singleShot(0, this, &MainWindow::focusFirstControl); });
    addLayers();

    // The desktop's quit shortcut (Ctrl+Q), as the tray menu shows it, works in the window too.
    auto* quit = new QAction(this);
    quit->setObjectName(QStringLiteral("quitShortcut"));
    quit->setShortcuts(quitShortcuts());
    quit->setShortcutContext(Qt::WindowShortcut);
    connect(quit, &QAction::triggered, this, [this] {
        qCInfo(lcApp).noquote() << "Quit from the keyboard";
        m_services.terminate();
    });
    addAction(quit);

    // The title follows the interface language, so the window is always found by it.
    connect(&services.localization(), &LocalizationManager::currentLanguageChanged, this,
            [this] { setWindowTitle(L(QStringLiteral("app_name"))); });
}

MainWindow::~MainWindow() = default;

bool MainWindow::releaseDrawingBuffers()
{
    // Wayland's window keeps the buffers it drew into (several, each the window's
    // size) for as long as it lives, hidden or not: the hidden window lets go of its
    // surface, which the next showing makes again. On X11 the drawing image shrinks
    // instead (ContentView).
    if (isVisible() || QGuiApplication::platformName() != QLatin1String("wayland")
        || !testAttribute(Qt::WA_WState_Created))
        return false;
    destroy();
    return true;
}

void MainWindow::addLayers()
{
    ContentView* content = m_content->contentView();
    if (!content || content->languageMenu())
        return;
    content->setLanguageMenu(new CompactLanguageSwitcher(m_services.localization()));
    content->setNoticeLayers(new GlobalFloatingNotification(m_services.notices(), nullptr),
                             new WallpaperSettingOverlay(m_services.notices(), nullptr));
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, &MainWindow::focusFirstControl);
}

void MainWindow::focusFirstControl()
{
    if (!isVisible())
        return;
    const QWidget* focus = focusWidget();
    if (focus && focus != this && focus->isVisible())
        return;
    const QList<QWidget*> stops = FocusOrder::tabStops(this);
    if (!stops.isEmpty())
        stops.first()->setFocus(Qt::TabFocusReason);
}

void MainWindow::showPage(MenuItem item)
{
    m_content->showPage(item);
}

QList<QKeySequence> MainWindow::quitShortcuts()
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (keys.isEmpty())
        keys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    return keys;
}

QSize MainWindow::startSize(const QSize& available)
{
    return QSize(DefaultWidth, DefaultHeight)
        .boundedTo(available - QSize(0, TitleBarAllowance))
        .expandedTo(QSize(ContentView::MinimumWidth, ContentView::MinimumHeight));
}

void MainWindow::centerOnScreen()
{
    WindowPlacement::centre(*this, screen());
}

} // namespace muralis
