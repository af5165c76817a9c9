#pragma once

#include "platform/Scheduler.h"
#include "platform/WindowList.h"

#include <QMap>
#include <QObject>

namespace muralis {

class DisplayManager;

// Watches whether windows cover each display and asks for the video wallpaper of
// a covered display to pause (`displayCovered`) and of a freed one to resume
// (`displayFree`). Our own wallpaper windows never count. Each window counts on each
// display with the part of it that lies there, measured against the room the desktop
// leaves to windows on that display (the display less its panels).
class WindowMonitorManager final : public QObject {
    Q_OBJECT
public:
    static constexpr Scheduler::Duration MonitoringInterval{2000};
    static constexpr double ScreenCoverageThreshold = 0.9;
    static constexpr double FullScreenWindowShare = 0.95;

    // The screens are the list `displays` keeps, read at each check.
    WindowMonitorManager(DisplayManager& displays, WindowList& windows, Scheduler& scheduler,
                         QObject* parent = nullptr);
    // The window list may outlive the monitor: it stops telling it of changes.
    ~WindowMonitorManager() override;

    bool isMonitoring() const { return m_isMonitoring; }
    // Per display number: true while its wallpaper runs, false once the monitor paused it.
    const QMap<quint32, bool>& displayWallpaperStates() const { return m_displayWallpaperStates; }

    // Starts the periodic check with one check at once; nothing when already running.
    void startMonitoring();
    // Stops the check and resumes every display it knows; nothing when not running.
    void stopMonitoring();

    // Reads the window list once and pauses or resumes each display whose state changed.
    void checkAllDisplays();
    // Each reads the window list and the displays afresh.
    bool isDisplayCovered(quint32 displayID) const;
    bool hasFullScreenWindow(quint32 displayID) const;
    double windowCoverageRatio(quint32 displayID) const;

signals:
    // The wallpaper of the display numbered `displayID` should pause (a window covers
    // it) or resume (it is free again, or the monitor stopped).
    void displayCovered(quint32 displayID);
    void displayFree(quint32 displayID);

private:
    void initializeDisplayStates();
    void scheduleNextCheck();
    void postPause(quint32 displayID);
    void postResume(quint32 displayID);
    void resumeAllDisplays();
    QRect displayBounds(quint32 displayID) const;

    using Windows = std::optional<QList<WindowList::Window>>;
    // The part of a display windows can cover: the display less the desktop's panels
    // (its part of the work area), or the whole display where the desktop does not say.
    struct Room {
        QRect display;
        QRect usable;
    };
    Room roomOf(const QRect& display) const;
    // What covers the display, for the log (a full-screen or maximized window, or
    // windows over most of it); none when it is free.
    static std::optional<QString> coverOf(const Room& room, const Windows& windows);
    static bool hasFullScreenWindowIn(const Room& room, const Windows& windows);
    static double coverageRatioIn(const Room& room, const Windows& windows);

    DisplayManager& m_displays;
    WindowList& m_windows;
    Scheduler& m_scheduler;
    TaskHandle m_monitoringTimer;
    bool m_isMonitoring = false;
    QMap<quint32, bool> m_displayWallpaperStates;
};

} // namespace muralis
