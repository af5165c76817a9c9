#pragma once

#include "app/AppDelegate.h"
#include "app/MuralisApp.h"
#include "app/PageRegistry.h"

#include <QStringList>

#include <optional>

namespace muralis {

class AppServices;
class SingleInstance;
struct LaunchToken;
class SystemNotifier;

// What the program shows over its services: every page of the main window, the
// application object (the one owner of the main window) and the application delegate
// (tray icon, modes, windows), which is handed the application object. Made once the
// services are built; ends before them, the delegate first.
class Program final {
public:
    // How long after the program went to the tray what ended meanwhile (idle worker
    // threads, after 30 s) is handed back to the system too.
    static constexpr Scheduler::Duration LateMemoryReleaseDelay{35'000};

    // Nothing when this start goes on as the one running copy of the program, else
    // the exit code it ends with. A start that finds a copy running asks it to show
    // its main window, handing it `launch` (this start's launcher token), and ends
    // (0); a start at login that finds one just ends (0). A
    // copy that does not answer (stopped, or hung) is told on the terminal and in a
    // desktop notification through `notifier`, and the start ends with an error.
    // A start with the quit argument never runs as the copy: it asks the running
    // copy to quit and ends (0), or ends at once when none runs (0). What is told
    // is told in the language `L()` reads: the program's one language service,
    // published before.
    static std::optional<int> claimRunningCopy(SingleInstance& instance, const QStringList& arguments,
                                               SystemNotifier& notifier, const LaunchToken& launch);

    // The window side over `services`: the main window's owner and the delegate,
    // which start() starts. Another start's request to show the program (through
    // `instance`) shows the main window, its request to quit ends the program.
    Program(const QStringList& arguments, AppServices& services, SingleInstance& instance);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Every step of the program's start, once, in order: the tray icon, the main window
    // (which comes forward with `launch`, this start's own launcher token), what went
    // wrong at start, the last run's video wallpaper.
    void start(const LaunchToken& launch = {});

    // Brings the main window to the front, made again if it was closed.
    void showMainWindow();

private:
    static PageRegistry screenPages();

    PageRegistry m_pages;
    MuralisApp m_scene;
    AppDelegate m_delegate;
};

} // namespace muralis
