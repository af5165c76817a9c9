#include "app/MuralisApp.h"

#include "app/MainWindow.h"
#include "catalog/PexelsAPITest.h"
#include "core/SettingsManager.h"
#include "engine/VideoWallpaperManager.h"
#include "platform/AppConfig.h"
#include "platform/Places.h"

#include <QApplication>
#include <QDebug>
#include <QStandardPaths>

#include <chrono>

namespace muralis {

MuralisApp::Services MuralisApp::productionServices()
{
    Services services;
    services.launchAtLogin = [] { return SettingsManager::shared().launchAtLogin(); };
    services.saveSettings = [] { SettingsManager::shared().saveSettings(); };
    services.observeScreenConfiguration = [] { VideoWallpaperManager::shared().observeScreenConfiguration(); };
    services.runSelfTest = [] { PexelsAPITest::fromConfig(AppConfig::shared())->run(); };
    return services;
}

MuralisApp::MuralisApp(QStringList arguments, Services services, Scheduler& scheduler, QString dataFolder,
                       QString defaultStoreFolder, QObject* parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
    , m_services(std::move(services))
    , m_scheduler(scheduler)
    , m_dataFolder(dataFolder.isEmpty() ? Places::dataFolder() : std::move(dataFolder))
    , m_defaultStoreFolder(defaultStoreFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                                        : std::move(defaultStoreFolder))
{
}

MuralisApp::~MuralisApp()
{
    delete m_mainWindow;
}

MainWindow* MuralisApp::mainWindow() const
{
    return m_mainWindow;
}

MainWindow* MuralisApp::createMainWindow()
{
    if (!m_mainWindow) {
        m_mainWindow = new MainWindow(true, MenuItem::wallpapers, m_scheduler);
        m_mainWindow->centerOnScreen();
    }
    onMainWindowAppear();
    return m_mainWindow;
}

void MuralisApp::onMainWindowAppear()
{
    // The kept store, else one in the data folder, the cache folder or memory: the window always gets one.
    m_modelContainer = ModelContainer::containerForScene(m_modelContainer, m_dataFolder, m_defaultStoreFolder);
    handleLaunchVisibility();
    if (m_services.saveSettings)
        m_services.saveSettings();
    m_scheduler.runOnMain(this, [this] { startBackgroundServices(); });
}

void MuralisApp::handleLaunchVisibility()
{
    const bool hide = launchedAtLogin() && m_services.launchAtLogin && m_services.launchAtLogin();
    m_scheduler.runLater(std::chrono::milliseconds(VisibilityDelayMs), this, [this, hide] {
        if (hide)
            hideAllWindows();
        else
            showAllWindows();
    });
}

void MuralisApp::hideAllWindows()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog))
            widget->hide();
    }
}

void MuralisApp::showAllWindows()
{
    // The windows of the scene are the main window; other windows the user closed stay closed.
    MainWindow* window = m_mainWindow;
    if (!window)
        return;
    if (!window->isVisible())
        window->show();
    window->showNormal();
    window->raise();
    window->activateWindow();
    window->centerOnScreen();
}

void MuralisApp::startBackgroundServices()
{
    // Services are made and touch screens on the main thread only, so this runs there.
    if (m_services.observeScreenConfiguration)
        m_services.observeScreenConfiguration();
    m_scheduler.runLater(std::chrono::milliseconds(SelfTestDelayMs), this, [this] { runPexelsAPITest(); });
}

void MuralisApp::runPexelsAPITest()
{
    // The self-test writes its own opening line and its outcome to the log.
    if (m_services.runSelfTest)
        m_services.runSelfTest();
}

} // namespace muralis
