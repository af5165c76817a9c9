/*
 * Decides for each display whether windows cover it, and signals only when that changes.
 * startMonitoring installs a change listener on the window list and a timer that reschedules
 * itself through the scheduler. Both run checkAllDisplays, which reads the displays and windows
 * once, turns each display into a Room, asks coverOf, and compares the answer with
 * m_displayWallpaperStates before emitting displayCovered or displayFree. stopMonitoring removes
 * the listener and timer, then resumes every display in the map. The three public queries compute
 * the same measures from fresh reads.
 */
#include "engine/WindowMonitorManager.h"

#include "base/LogCategories.h"
#include "engine/DisplayManager.h"

#include <QCoreApplication>
#include <QDebug>

#include <cmath>

namespace muralis {
namespace {

// Taken in double, so a large rectangle's width times height cannot overflow int.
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

WindowMonitorManager::WindowMonitorManager(DisplayManager& displays, WindowList& windows, Scheduler& scheduler,
                                           QObject* parent)
    : QObject(parent)
    , m_displays(displays)
    , m_windows(windows)
    , m_scheduler(scheduler)
{
    // Every display present now starts as running (true), so the first check pauses a covered one
    // and leaves a free one alone.
    initializeDisplayStates();
}

WindowMonitorManager::~WindowMonitorManager()
{
    if (m_isMonitoring)
        m_windows.setChangeListener({});
}

void WindowMonitorManager::initializeDisplayStates()
{
    for (const DisplayInfo& display : m_displays.availableDisplays())
        m_displayWallpaperStates.insert(display.id, true);
}

void WindowMonitorManager::startMonitoring()
{
    if (m_isMonitoring)
        return;
    qCInfo(lcEngine).noquote() << "Starting window monitoring for intelligent wallpaper control";
    // Set before the listener and the first check, so the guard inside the listener already
    // passes.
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
    // The handle is kept so stopMonitoring can cancel the pending run. Each run schedules the next
    // before checking, so the chain lasts as long as m_isMonitoring holds. A run that still fires
    // after stopMonitoring finds the flag false and ends the chain.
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
    // The flag is already false and the listener and timer are gone before the resume below, so a
    // late callback does nothing.
    m_monitoringTimer.cancel();
    m_monitoringTimer = {};
    resumeAllDisplays();
}

void WindowMonitorManager::checkAllDisplays()
{
    const QList<DisplayInfo> displays = m_displays.availableDisplays();
    const Windows windows = m_windows.windows();
    // Example: display 1 starts true, and windows cover 93% of its room, so it turns false and
    // displayCovered(1) fires. The next pass at 93% emits nothing. At 50% it turns true and
    // displayFree(1) fires. A display with no entry that is free gets no entry.
    for (const DisplayInfo& display : displays) {
        const Displays::Screen& screen = display.screen;
        const quint32 id = screen.number;
        const std::optional<QString> cover = coverOf(roomOf(screen.geometry), windows);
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
    // An id not among the displays gives an empty rectangle whose room has no area, so this is
    // false, and the ratio below is 0.0.
    return coverOf(roomOf(displayBounds(displayID)), m_windows.windows()).has_value();
}

bool WindowMonitorManager::hasFullScreenWindow(quint32 displayID) const
{
    return hasFullScreenWindowIn(roomOf(displayBounds(displayID)), m_windows.windows());
}

double WindowMonitorManager::windowCoverageRatio(quint32 displayID) const
{
    return coverageRatioIn(roomOf(displayBounds(displayID)), m_windows.windows());
}

QRect WindowMonitorManager::displayBounds(quint32 displayID) const
{
    for (const DisplayInfo& display : m_displays.availableDisplays())
        if (display.id == displayID)
            return display.screen.geometry;
    return {};
}

WindowMonitorManager::Room WindowMonitorManager::roomOf(const QRect& display) const
{
    // The work area spans every display; a display it leaves out (a panel's own screen
    // beside a work area that cannot say so) keeps its whole area.
    const QRect usable = display.intersected(m_windows.workArea());
    // Example: a 1920x1080 display at 0,0 under a work area of 0,32 1920x1048 (a top panel) gets
    // usable 1920x1048. A display at 1920,0 outside that work area gets an empty intersection and
    // keeps its full 1920x1080.
    return Room{display, usable.isEmpty() ? display : usable};
}

std::optional<QString> WindowMonitorManager::coverOf(const Room& room, const Windows& windows)
{
    if (hasFullScreenWindowIn(room, windows))
        return QStringLiteral("Full screen app detected");
    const double ratio = coverageRatioIn(room, windows);
    // The threshold is inclusive. The percentage is truncated, so a ratio of 0.937 is logged as
    // 93%.
    if (ratio >= ScreenCoverageThreshold)
        return QStringLiteral("High window coverage detected (") + QString::number(qint64(std::trunc(ratio * 100)))
            + QStringLiteral("%)");
    return std::nullopt;
}

bool WindowMonitorManager::hasFullScreenWindowIn(const Room& room, const Windows& windows)
{
    const double usableArea = area(room.usable);
    if (!windows || usableArea <= 0)
        return false;
    // Example of the share test: a usable room of 1920x1048 (2,012,160 pixels) and a 1900x1040
    // window inside it give 1,976,000 / 2,012,160, about 0.98. That is at least
    // FullScreenWindowShare, so the window counts as full screen. The maximized test holds only on
    // the display holding the window's centre.
    for (const WindowList::Window& w : *windows) {
        if (!w.geometry.isValid() || !w.geometry.intersects(room.display))
            continue;
        if (isShellWindow(w))
            continue;
        // The window manager's full-screen state; its maximized state on the display
        // that holds the window's middle; or a window whose part on this display fills
        // about all the room there.
        if (w.fullScreen || (w.maximized && room.display.contains(w.geometry.center()))
            || area(w.geometry.intersected(room.usable)) / usableArea >= FullScreenWindowShare)
            return true;
    }
    return false;
}

double WindowMonitorManager::coverageRatioIn(const Room& room, const Windows& windows)
{
    const double usableArea = area(room.usable);
    if (!windows || usableArea <= 0)
        return 0.0;
    double total = 0.0;
    QList<QRect> counted;
    for (const WindowList::Window& w : *windows) {
        if (!w.geometry.isValid())
            continue;
        const QRect clipped = w.geometry.intersected(room.usable);
        if (clipped.isEmpty())
            continue;
        if (isShellWindow(w) || w.kind == WindowList::Kind::systemUi)
            continue;
        // Overlaps are taken off pairwise, each window floored at zero: never more than the covered area.
        double share = area(clipped);
        // Example: A at 0,0 1000x1000 adds 1,000,000. B at 500,0 1000x1000 overlaps A in 500x1000,
        // so B adds 500,000, and the total is 1,500,000 over the usable area.
        for (const QRect& earlier : std::as_const(counted)) {
            const QRect overlap = earlier.intersected(clipped);
            if (!overlap.isEmpty())
                share -= area(overlap);
        }
        total += std::max(0.0, share);
        counted.append(clipped);
    }
    return total / usableArea;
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
    // Keys are copied before the loop writes to the map. Every known display gets displayFree,
    // even one that was never paused.
    const QList<quint32> ids = m_displayWallpaperStates.keys();
    for (const quint32 id : ids) {
        m_displayWallpaperStates.insert(id, true);
        postResume(id);
    }
}

} // namespace muralis
