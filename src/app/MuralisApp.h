#pragma once

#include "app/MenuItem.h"
#include "app/ModelContainer.h"
#include "platform/LoginItems.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace muralis {

class AppServices;
class MainWindow;
class PageRegistry;

// The application object: it makes the main window (launch screen first, on the
// online wallpapers page) and, each time the main content comes on screen, shows
// or hides the windows, saves the settings, starts watching the screens and,
// after the self-test's start delay, runs the catalogue self-test.
class MuralisApp final : public QObject {
    Q_OBJECT
public:
    static constexpr int VisibilityDelayMs = 100;

    // The main window's pages come from `pages`; `services` and `pages` must outlive
    // the application object.
    MuralisApp(QStringList arguments, AppServices& services, const PageRegistry& pages, QString dataFolder = {},
               QString defaultStoreFolder = {}, QObject* parent = nullptr);
    ~MuralisApp() override;

    // Makes the main window; its content then comes on screen (onMainWindowAppear).
    MainWindow* createMainWindow();
    MainWindow* mainWindow() const;

    bool launchedAtLogin() const { return m_arguments.contains(LoginItems::LaunchedAtLoginArgument); }
    // A start at login with launch at login on keeps the windows hidden.
    bool startsHidden() const;
    const std::optional<ModelContainer>& modelContainer() const { return m_modelContainer; }

    void onMainWindowAppear();
    void handleLaunchVisibility();
    void hideAllWindows();
    void showAllWindows();
    // Watches the screens and schedules the catalogue self-test.
    void startBackgroundServices();
    // Plays the video wallpaper of the last run again, once per program. When its file
    // is gone, says so: in the window, or as a desktop notification when the windows
    // stay hidden.
    void restoreVideoWallpaper();
    // Says that the playing video stopped because its file was emptied or cut short:
    // in the window when it is open, else as a desktop notification.
    void tellVideoFileRanOut(const QString& filePath);
    // Once, at start: tells the person that the preferences file could not be used
    // and was kept aside (where to), when that happened.
    void tellPreferencesKeptAside();

private:
    // A message of the start: in the window, or as a desktop notification when the
    // windows stay hidden.
    void tellAtStart(const QString& text);

    QStringList m_arguments;
    AppServices& m_services;
    const PageRegistry& m_pages;
    QString m_dataFolder;
    QString m_defaultStoreFolder;
    std::optional<ModelContainer> m_modelContainer;
    QPointer<MainWindow> m_mainWindow;
    bool m_videoWallpaperRestored = false;
    bool m_preferencesToldKeptAside = false;
};

} // namespace muralis
