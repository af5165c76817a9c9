#include "engine/WindowMonitorManager.h"

#include "platform/LogCategories.h"

#include <QCoreApplication>
#include <QDebug>

#include <cmath>

namespace muralis {
namespace {

double area(const QRect& r)
{
    return double(r.width()) * double(r.height());
}

// The desktop itself (our wallpaper windows among them) and the panels never cover a display.
bool isShellWindow(const WindowList::Window& w)
{
    return w.kind == WindowList::Kind::desktop || w.kind == WindowList::Kind::dock;
}

} // namespace

WindowMonitorManager::WindowMonitorManager(Displays& displays, WindowList& windows, Scheduler& scheduler,
                                           QObject* parent)
    : QObject(parent)
    , m_displays(displays)
    , m_windows(windows)
    , m_scheduler(scheduler)
{
    initializeDisplayStates();
}

WindowMonitorManager::~WindowMonitorManager()
{
    if (m_isMonitoring)
        m_windows.setChangeListener({});
}

void WindowMonitorManager::initializeDisplayStates()
{
    for (const Displays::Screen& screen : m_displays.screens())
        m_displayWallpaperStates.insert(screen.number, true);
}

void WindowMonitorManager::startMonitoring()
{
    if (m_isMonitoring)
        return;
    qCInfo(lcEngine).noquote() << "Starting window monitoring for intelligent wallpaper control";
    m_isMonitoring = true;
    // Where the desktop tells of changes, they count at once, not at the next check.
    m_windows.setChangeListener([this] {
        if (m_isMonitoring)
            checkAllDisplays();
    });
    checkAllDisplays();
    scheduleNextCheck();
}

void WindowMonitorManager::scheduleNextCheck()
{
    m_monitoringTimer = m_scheduler.runLater(MonitoringInterval, this, [this] {
        if (!m_isMonitoring)
            return;
        scheduleNextCheck();
        checkAllDisplays();
    });
}

void WindowMonitorManager::stopMonitoring()
{
    if (!m_isMonitoring)
        return;
    qCInfo(lcEngine).noquote() << "Stopping window monitoring";
    m_isMonitoring = false;
    m_windows.setChangeListener({});
    m_monitoringTimer.cancel();
    m_monitoringTimer = {};
    resumeAllDisplays();
}

void WindowMonitorManager::checkAllDisplays()
{
    const QList<Displays::Screen> screens = m_displays.screens();
    const Windows windows = m_windows.windows();
    for (const Displays::Screen& screen : screens) {
        const quint32 id = screen.number;
        const std::optional<QString> cover = coverOf(screen.geometry, windows);
        const bool covered = cover.has_value();
        const auto state = m_displayWallpaperStates.constFind(id);
        const bool known = state != m_displayWallpaperStates.constEnd();
        // Only a change is logged: a display that stays covered says so once.
        if (known && !*state && !covered) {
            qCInfo(lcEngine).noquote() << QStringLiteral("Display ") + QString::number(id)
                    + QStringLiteral(": no longer covered");
            m_displayWallpaperStates.insert(id, true);
            postResume(id);
        } else if ((!known || *state) && covered) {
            qCInfo(lcEngine).noquote() << QStringLiteral("Display ") + QString::number(id) + QStringLiteral(": ")
                    + *cover;
            m_displayWallpaperStates.insert(id, false);
            postPause(id);
        }
    }
}

bool WindowMonitorManager::isDisplayCovered(quint32 displayID) const
{
    return coverOf(displayBounds(displayID), m_windows.windows()).has_value();
}

bool WindowMonitorManager::hasFullScreenWindow(quint32 displayID) const
{
    return hasFullScreenWindowIn(displayBounds(displayID), m_windows.windows());
}

double WindowMonitorManager::windowCoverageRatio(quint32 displayID) const
{
    return coverageRatioIn(displayBounds(displayID), m_windows.windows());
}

QRect WindowMonitorManager::displayBounds(quint32 displayID) const
{
    for (const Displays::Screen& screen : m_displays.screens())
        if (screen.number == displayID)
            return screen.geometry;
    return {};
}

std::optional<QString> WindowMonitorManager::coverOf(const QRect& display, const Windows& windows)
{
    if (hasFullScreenWindowIn(display, windows))
        return QStringLiteral("Full screen app detected");
    const double ratio = coverageRatioIn(display, windows);
    if (ratio >= ScreenCoverageThreshold)
        return QStringLiteral("High window coverage detected (") + QString::number(qint64(std::trunc(ratio * 100)))
            + QStringLiteral("%)");
    return std::nullopt;
}

bool WindowMonitorManager::hasFullScreenWindowIn(const QRect& display, const Windows& windows)
{
    if (!windows)
        return false;
    const double displayArea = area(display);
    for (const WindowList::Window& w : *windows) {
        if (!w.geometry.isValid() || !w.geometry.intersects(display))
            continue;
        if (isShellWindow(w))
            continue;
        // The window manager's own full-screen state, or a window about as large as the display.
        if (w.fullScreen || area(w.geometry) / displayArea >= FullScreenWindowShare)
            return true;
    }
    return false;
}

double WindowMonitorManager::coverageRatioIn(const QRect& display, const Windows& windows)
{
    const double displayArea = area(display);
    if (!windows || displayArea <= 0)
        return 0.0;
    double total = 0.0;
    QList<QRect> counted;
    for (const WindowList::Window& w : *windows) {
        if (!w.geometry.isValid())
            continue;
        const QRect clipped = w.geometry.intersected(display);
        if (clipped.isEmpty())
            continue;
        if (isShellWindow(w) || w.kind == WindowList::Kind::systemUi)
            continue;
        // Overlaps are taken off pairwise, each window floored at zero: never more than the covered area.
        double share = area(clipped);
        for (const QRect& earlier : std::as_const(counted)) {
            const QRect overlap = earlier.intersected(clipped);
            if (!overlap.isEmpty())
                share -= area(overlap);
        }
        total += std::max(0.0, share);
        counted.append(clipped);
    }
    return total / displayArea;
}

void WindowMonitorManager::postPause(quint32 displayID)
{
    qCInfo(lcEngine).noquote() << QStringLiteral("Pausing wallpaper for display ") + QString::number(displayID);
    emit displayCovered(displayID);
}

void WindowMonitorManager::postResume(quint32 displayID)
{
    qCInfo(lcEngine).noquote() << QStringLiteral("Resuming wallpaper for display ") + QString::number(displayID);
    emit displayFree(displayID);
}

void WindowMonitorManager::resumeAllDisplays()
{
    qCInfo(lcEngine).noquote() << "Resuming wallpapers for all displays";
    const QList<quint32> ids = m_displayWallpaperStates.keys();
    for (const quint32 id : ids) {
        m_displayWallpaperStates.insert(id, true);
        postResume(id);
    }
}

} // namespace muralis
