#pragma once

#include "app/MenuItem.h"
#include "app/ModelContainer.h"
#include "platform/LoginItems.h"
#include "platform/Scheduler.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace muralis {

class MainWindow;

// The application object: it makes the main window (launch screen first, on the
// online wallpapers page) and, each time the main content comes on screen, shows
// or hides the windows, saves the settings, starts watching the screens and,
// 3.0 s later, runs the catalogue self-test.
class MuralisApp final : public QObject {
    Q_OBJECT
public:
    static constexpr int VisibilityDelayMs = 100;
    static constexpr int SelfTestDelayMs = 3000;

    // What the start-up steps need of the services.
    struct Services {
        std::function<bool()> launchAtLogin;
        std::function<void()> saveSettings;
        std::function<void()> observeScreenConfiguration;
        // Runs the catalogue connectivity self-test (one photo and one video request).
        std::function<void()> runSelfTest;
    };
    static Services productionServices();

    MuralisApp(QStringList arguments, Services services, Scheduler& scheduler = Scheduler::shared(),
               QString dataFolder = {}, QString defaultStoreFolder = {}, QObject* parent = nullptr);
    ~MuralisApp() override;

    // Makes the main window; its content then comes on screen (onMainWindowAppear).
    MainWindow* createMainWindow();
    MainWindow* mainWindow() const;

    bool launchedAtLogin() const { return m_arguments.contains(LoginItems::kLaunchedAtLoginArgument); }
    const std::optional<ModelContainer>& modelContainer() const { return m_modelContainer; }

    void onMainWindowAppear();
    void handleLaunchVisibility();
    void hideAllWindows();
    void showAllWindows();
    void startBackgroundServices();
    void runPexelsAPITest();

private:
    QStringList m_arguments;
    Services m_services;
    Scheduler& m_scheduler;
    QString m_dataFolder;
    QString m_defaultStoreFolder;
    std::optional<ModelContainer> m_modelContainer;
    QPointer<MainWindow> m_mainWindow;
};

} // namespace muralis
