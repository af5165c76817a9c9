#pragma once

#include "app/MenuItem.h"
#include "app/PageServices.h"
#include "platform/LoginItems.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

namespace muralis {

class AppServices;
class DisplaySelectionPopover;
class MainWindow;
class PageRegistry;

// The application object: the one owner of the main window. It makes the window
// (launch screen first, on the online wallpapers page, or on a page the application
// delegate asks for) and, when it makes it at the program's start, shows or hides
// the windows, saves the settings and starts watching the screens; after the
// check's start delay it checks the catalogue connection, once per run.
class MuralisApp final : public QObject {
    Q_OBJECT
public:
    static constexpr int VisibilityDelayMs = 100;

    // The main window's pages come from `pages`; `services` and `pages` must outlive
    // the application object.
    MuralisApp(QStringList arguments, AppServices& services, const PageRegistry& pages, QObject* parent = nullptr);
    ~MuralisApp() override;

    // The application object's part of the program's start: makes the main window
    // (unless there is one), then onMainWindowMade().
    MainWindow* createMainWindow();
    // Makes the main window on `page`, hidden, in place of the one there was; it is
    // deleted with the application object.
    MainWindow* makeMainWindow(MenuItem page, bool showLaunchScreen);
    // The main window, or nullptr when none was made or it was deleted.
    MainWindow* mainWindow() const;
    bool isMainWindow(const QWidget* window) const;
    // Whether the main window is on screen (shown and not minimised).
    bool hasVisibleMainWindow() const;
    // The main window's pages, and what they are given.
    const PageRegistry& pages() const { return m_pages; }
    PageServices pageServices();
    // The display-choice window of the program's windows, made on first use; it ends
    // with the application object, after the main window.
    DisplaySelectionPopover& displaySelection();

    bool launchedAtLogin() const { return m_arguments.contains(LoginItems::LaunchedAtLoginArgument); }
    // A start at login with launch at login on keeps the windows hidden.
    bool startsHidden() const;

    // Shows or hides the windows (showOrHideWindowsAtStart), saves the settings and,
    // on the next turn, starts the background services.
    void onMainWindowMade();
    // After the visibility delay: a start at login with launch at login on hides every
    // window, any other start shows the main window.
    void showOrHideWindowsAtStart();
    void hideAllWindows();
    void showAllWindows();
    // Watches the screens; the first time, schedules the catalogue connection check.
    void startBackgroundServices();
    // Plays the video wallpaper of the last run again, once per program. When its file
    // is gone, says so: in the window, or as a desktop notification when the windows
    // stay hidden.
    void restoreVideoWallpaper();
    // Says that the playing video stopped because its file was emptied or cut short:
    // in the window when it is open, else as a desktop notification.
    void tellVideoFileRanOut(const QString& filePath);
    // Says that the video played on one display only and stopped because that display
    // went away: in the window when it is open, else as a desktop notification.
    void tellVideoDisplayWentAway(const QString& filePath, const QString& displayName);
    // Once per run, when a video wallpaper plays over a desktop that draws its icons in
    // the same window as its picture: tells the person that the icons are hidden while
    // the video plays (a desktop notification).
    // Once, at start: tells the person that the preferences file could not be used
    // and was kept aside (where to), when that happened.
    void tellPreferencesKeptAside();

private:
    // A message of the start: in the window, or as a desktop notification when the
    // windows stay hidden.
    void tellAtStart(const QString& text);
    // A video wallpaper that stopped by itself: told in the window, or on the desktop.
    void tellVideoStopped(const QString& text);

    QStringList m_arguments;
    AppServices& m_services;
    const PageRegistry& m_pages;
    std::unique_ptr<DisplaySelectionPopover> m_displaySelection;
    QPointer<MainWindow> m_mainWindow;
    bool m_connectionCheckScheduled = false;
    bool m_videoWallpaperRestored = false;
    bool m_preferencesToldKeptAside = false;
};

} // namespace muralis
