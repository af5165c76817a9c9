/*
 * Builds the rig: one fake screen, a configuration aimed at the local server, the services over
 * the fake platform, and a host window for pages. Teardown removes the pages first, then the
 * display choice, then the services.
 */
#include "support/ServicesRig.h"

#include <QDir>

namespace muralis::test {

ServicesRig::ServicesRig(Options options)
{
    displays.setScreens({FakeDisplays::screen(1, QStringLiteral("Left"), {0, 0, 1920, 1080})});
    AppConfig config;
    // Every base points at the local server, so catalogue and web requests stay inside the test;
    // configure runs after these defaults and can override them.
    config.defaultApiKey = kRigApiKey;
    config.photoBase = server.url(QStringLiteral("/v1")).toString();
    config.videoBase = server.url(QStringLiteral("/videos")).toString();
    config.serviceBase = server.url().toString();
    config.version = QStringLiteral("1.0.0");
    if (options.configure)
        options.configure(config);
    const QString dataFolder = dir.filePath(QStringLiteral("data"));
    // The data folder is created here only when a test fills it; otherwise it is left to the
    // services.
    if (options.prepareDataFolder) {
        QDir().mkpath(dataFolder);
        options.prepareDataFolder(dataFolder);
    }
    AppPlatform facilities = platform(scheduler, dataFolder, config,
                                      {.defaults = options.defaults,
                                       .desktopBackground = options.desktopBackground,
                                       .videoBackend = options.videoBackend,
                                       .tray = options.tray,
                                       .windowActivation = options.windowActivation});
    facilities.changeWallpaperOnSchedule = options.changeWallpaperOnSchedule;
    facilities.videoHidesDesktopIcons = options.videoHidesDesktopIcons;
    services = std::make_unique<AppServices>(facilities);
    host = std::make_unique<QWidget>();
    QPalette palette = host->palette();
    palette.setColor(QPalette::Window, QColor(0xe9, 0xed, 0xf5));
    host->setPalette(palette);
    host->setAutoFillBackground(true);
    // The layout becomes a child of host and goes with it; show() adds pages to it.
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    context = RecordingPageContext(pageServices(), host.get());
}

ServicesRig::~ServicesRig()
{
    host.reset(); // pages go before the services they hold
    // The popover uses the services' displays, wallpapers and notices, so it must go before them.
    displayChoice.reset();
    services.reset();
}

DisplaySelectionPopover& ServicesRig::displaySelection()
{
    // Made on the first call and kept for the rig's lifetime.
    if (!displayChoice)
        displayChoice
            = std::make_unique<DisplaySelectionPopover>(app().displays(), app().wallpapers(), app().notices());
    return *displayChoice;
}

PageServices ServicesRig::pageServices()
{
    // The lambda captures this, so the popover is made only when a page asks for it, and the rig
    // must outlive the returned services.
    return PageServices(*services, [this]() -> DisplaySelectionPopover& { return displaySelection(); });
}

} // namespace muralis::test
