#pragma once

#include "engine/DisplayTarget.h"

#include <QList>
#include <QObject>

#include <optional>

namespace muralis {

class Scheduler;

// The attached displays, main display first, then by name; rebuilt on every
// change of the screen configuration. Also turns a target into its screens.
class DisplayManager final : public QObject {
    Q_OBJECT
public:
    DisplayManager(Displays& displays, Scheduler& scheduler, QObject* parent = nullptr);

    QList<DisplayInfo> availableDisplays() const { return m_availableDisplays; }
    bool hasMultipleDisplays() const { return m_hasMultipleDisplays; }

    // Schedules a rebuild of the list on the main thread and returns at once.
    // Callable from any thread.
    void refreshDisplays();
    // `all` first, then one `specific` target per listed display.
    QList<DisplayTarget> allTargets() const;
    // The screens a wallpaper for `target` goes to, read from the system now. Main
    // thread only: hand the copies to worker threads.
    QList<Displays::Screen> screens(const DisplayTarget& target) const;
    // The main screen, read from the system now; none when there is none or it has no area.
    std::optional<Displays::Screen> mainScreen() const;

    // Main display first; equal keys by name; the sort keeps the system's order otherwise.
    static void sortDisplays(QList<DisplayInfo>& displays);
    // The name a screen is shown with: its own, else one in the interface language.
    static QString displayName(const Displays::Screen& screen, bool isMain, int position);

signals:
    void availableDisplaysChanged();
    void hasMultipleDisplaysChanged();
    // The system's screens changed; the list is rebuilt already (after
    // availableDisplaysChanged and hasMultipleDisplaysChanged).
    void screenConfigurationChanged();

private:
    void displayConfigurationChanged();
    void updateAvailableDisplays();

    Displays& m_displays;
    Scheduler& m_scheduler;
    QList<DisplayInfo> m_availableDisplays;
    bool m_hasMultipleDisplays = false;
    bool m_screensChangePending = false; // a rebuild for a change of the screens is due
};

} // namespace muralis
