#include "app/ContentView.h"

#include "app/AppServices.h"
#include "app/DetailView.h"
#include "app/GradientAnimationBackground.h"
#include "app/LanguageChangeListener.h"
#include "app/MainWindow.h"
#include "app/PageContext.h"
#include "app/RoundedPanel.h"
#include "app/SidebarView.h"
#include "app/WindowDragArea.h"
#include "base/LogCategories.h"
#include "kit/ClearScrollArea.h"
#include "kit/FocusOrder.h"
#include "kit/SymbolIcon.h"
#include "platform/ProcessSetup.h"

#include <QBackingStore>
#include <QDebug>
#include <QHideEvent>
#include <QPixmapCache>
#include <QShowEvent>
#include <QStyle>

namespace muralis {

namespace {
constexpr QSize kHiddenBackingStoreSize{1, 1};
} // namespace

ContentView::ContentView(MenuItem initialItem, const PageRegistry& pages, PageContext& context, Scheduler& scheduler,
                         QWidget* parent)
    : QWidget(parent)
    , m_pages(pages)
    , m_context(context)
    , m_scheduler(scheduler)
    , m_selected(initialItem)
{
    qCInfo(lcApp).noquote() << "Initializing with menu item:" << MenuItems::rawValue(initialItem);
    setObjectName(QStringLiteral("contentView"));
    setMinimumSize(MinimumWidth, MinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // Back to front: background, drag strip, panels, language menu, notice layers.
    m_background = new GradientAnimationBackground(scheduler, this);
    m_dragArea = new WindowDragArea(this);
    m_dragArea->setObjectName(QStringLiteral("windowDragArea"));

    auto* sidebarPanel = new RoundedPanel(PanelRadius, Material::Thin, m_background, this);
    sidebarPanel->setObjectName(QStringLiteral("sidebarPanel"));
    m_sidebarPanel = sidebarPanel;
    auto* detailPanel = new RoundedPanel(PanelRadius, Material::Thin, m_background, this);
    detailPanel->setObjectName(QStringLiteral("detailPanel"));
    m_detailPanel = detailPanel;

    buildSidebar();
    buildDetail();

    layoutLayers();
}

ContentView::~ContentView() = default;

// Sidebar and page are each built again in a new language; the selected page stays.
void ContentView::buildSidebar()
{
    static_cast<RoundedPanel*>(m_sidebarPanel)
        ->setContent(new LanguageChangeListener([this] { return makeSidebar(); }, m_context.services().localization()));
}

void ContentView::buildDetail()
{
    static_cast<RoundedPanel*>(m_detailPanel)
        ->setContent(new LanguageChangeListener([this] { return makeDetail(); }, m_context.services().localization()));
}

QWidget* ContentView::makeSidebar()
{
    auto* sidebar = new SidebarView(m_selected);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    connect(sidebar, &SidebarView::menuItemClicked, this, &ContentView::setSelectedMenuItem);
    m_sidebar = sidebar;
    return sidebar;
}

QWidget* ContentView::makeDetail()
{
    auto* detail = new DetailView(m_selected, m_pages, m_context);
    detail->setObjectName(QStringLiteral("detail"));
    m_detail = detail;
    return detail;
}

void ContentView::setSelectedMenuItem(MenuItem item)
{
    if (item == m_selected)
        return;
    m_selected = item;
    m_sidebar->setSelectedMenuItem(item);
    // The page is built anew, so it starts from its initial state.
    buildDetail();
    emit selectedMenuItemChanged(item);
}

void ContentView::setNoticeLayers(QWidget* floating, QWidget* centre)
{
    for (QPointer<QWidget>* slot : {&m_floatingLayer, &m_centreLayer}) {
        if (*slot)
            (*slot)->deleteLater();
    }
    m_floatingLayer = floating;
    m_centreLayer = centre;
    for (QWidget* layer : {floating, centre}) {
        if (!layer)
            continue;
        layer->setParent(this);
        layer->show();
    }
    layoutLayers();
}

void ContentView::setLanguageMenu(QWidget* menu)
{
    if (m_languageMenu)
        m_languageMenu->deleteLater();
    m_languageMenu = menu;
    if (menu) {
        // The pages' scrolling areas keep their content from sliding under it.
        ClearScrollArea::floatOverPages(menu);
        menu->setParent(this);
        menu->show();
    }
    layoutLayers();
}

void ContentView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Minimised is not gone; closed to the tray is: the page, its cards and their
    // pictures go, and so does the memory they held.
    if (event->spontaneous() || !m_detail)
        return;
    static_cast<RoundedPanel*>(m_detailPanel)->setContent(nullptr);
    m_detail = nullptr;
    m_scheduler.runLater(MemoryReleaseDelay, this, [this] {
        if (!isVisible())
            releaseHiddenWindowMemory();
    });
}

void ContentView::releaseHiddenWindowMemory()
{
    if (!window()->isVisible()) {
        // The painted pieces kept for reuse (shadows, the logo, the symbols) are drawn
        // again on showing.
        QPixmapCache::clear();
        SymbolIcon::releaseRenders();
        if (auto* main = qobject_cast<MainWindow*>(window()); main && main->releaseDrawingBuffers())
            qCInfo(lcApp).noquote() << QStringLiteral("In the tray: the window's drawing buffers let go");
        // The image the window is painted into (4 bytes a pixel, shared with the X
        // server) shrinks to a pixel; the next paint sizes it to the window again.
        if (QBackingStore* store = window()->backingStore(); store && store->size() != kHiddenBackingStoreSize)
            store->resize(kHiddenBackingStoreSize);
    }
    releaseFreedMemory();
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The hosting window may not be made smaller than the content's minimum. It is
    // visible by the time its content is told it shows.
    QWidget* host = window();
    const QSize minimum(MinimumWidth, MinimumHeight);
    if (host != this && host->isVisible() && host->minimumSize() != minimum)
        host->setMinimumSize(minimum);
    if (!m_detail)
        buildDetail();
    // What changed while the window was hidden (a language chosen from the tray) is placed now.
    layoutLayers();
}

bool ContentView::focusNextPrevChild(bool next)
{
    return FocusOrder::focusNextPrevChild(this, next) || QWidget::focusNextPrevChild(next);
}

void ContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutLayers();
}

bool ContentView::event(QEvent* event)
{
    // A layer placed by hand asks for another size (the language menu takes the
    // width of a language's name after a switch): it is placed again.
    if (event->type() == QEvent::LayoutRequest)
        layoutLayers();
    return QWidget::event(event);
}

void ContentView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        layoutLayers();
}

void ContentView::layoutLayers()
{
    const QRect all = rect();
    m_background->setGeometry(all);
    m_dragArea->setGeometry(0, 0, all.width(), DragStripHeight);
    // A row of two panels with 20 px around and between them; the sidebar is
    // 280 px wide and the page panel takes the rest. Between and around the
    // panels the drag strip stays reachable.
    // Right to left, the row is mirrored: the sidebar on the right, the language menu on the left.
    const auto place
        = [this, &all](const QRect& leftToRight) { return QStyle::visualRect(layoutDirection(), all, leftToRight); };
    const int panelHeight = std::max(0, all.height() - 2 * PanelMargin);
    m_sidebarPanel->setGeometry(place(QRect(PanelMargin, PanelMargin, SidebarWidth, panelHeight)));
    const int detailLeft = PanelMargin + SidebarWidth + PanelSpacing;
    m_detailPanel->setGeometry(
        place(QRect(detailLeft, PanelMargin, std::max(0, all.width() - detailLeft - PanelMargin), panelHeight)));
    m_background->lower();
    if (m_languageMenu) {
        const QSize size = m_languageMenu->sizeHint().expandedTo(m_languageMenu->minimumSize());
        m_languageMenu->setGeometry(
            place(QRect(all.width() - LanguageMenuRight - size.width(), LanguageMenuTop, size.width(), size.height())));
        m_languageMenu->raise();
    }
    for (const QPointer<QWidget>& layer : {m_floatingLayer, m_centreLayer}) {
        if (layer) {
            layer->setGeometry(all);
            layer->raise();
        }
    }
}

} // namespace muralis
