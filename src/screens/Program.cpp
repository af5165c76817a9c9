#include "screens/Program.h"

#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "base/LogCategories.h"
#include "catalog/PreviewVideos.h"
#include "catalog/ThumbnailCache.h"
#include "core/LocalizationManager.h"
#include "platform/LoginItems.h"
#include "platform/MappedFilePages.h"
#include "platform/ProcessSetup.h"
#include "platform/SingleInstance.h"
#include "platform/SystemNotifier.h"
#include "screens/ScreenPages.h"
#include "screens/settings/AppImages.h"

#include <QDebug>

#include <chrono>
#include <cstdio>

namespace muralis {

namespace {
// The exit code of a start that found a copy it could not hand over to.
constexpr int kRunningCopyNotAnswering = 1;
// How long the last notification may take to reach the desktop before the start ends.
constexpr std::chrono::milliseconds kNotificationGrace{2000};

// Told in the language the person chose: the program's language service, published
// before the claim.
void tellRunningCopyNotAnswering(SystemNotifier& notifier)
{
    const QString text = L(QStringLiteral("already_running_not_answering"));
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    notifier.post(L(QStringLiteral("app_name")), text);
    notifier.finishPosting(kNotificationGrace);
}
} // namespace

std::optional<int> Program::claimRunningCopy(SingleInstance& instance, const QStringList& arguments,
                                             SystemNotifier& notifier, const LaunchToken& launch)
{
    const bool quit = arguments.contains(CommandLine::QuitArgument);
    if (instance.claim()) {
        if (!quit)
            return std::nullopt;
        qCInfo(lcApp).noquote() << "Asked to quit, but no copy was running";
        return 0;
    }
    if (quit) {
        if (instance.quitRunningCopy()) {
            qCInfo(lcApp).noquote() << "The running copy quits";
            return 0;
        }
        qCWarning(lcApp).noquote() << "Asked to quit, but the running copy does not answer";
        tellRunningCopyNotAnswering(notifier);
        return kRunningCopyNotAnswering;
    }
    if (arguments.contains(LoginItems::LaunchedAtLoginArgument)) {
        qCInfo(lcApp).noquote() << "Already running: this start at login ends";
        return 0;
    }
    if (instance.activateRunningCopy(launch)) {
        qCInfo(lcApp).noquote() << "Already running: the running copy shows its window";
        return 0;
    }
    qCWarning(lcApp).noquote() << "Already running, but the running copy does not answer";
    tellRunningCopyNotAnswering(notifier);
    return kRunningCopyNotAnswering;
}

PageRegistry Program::screenPages()
{
    PageRegistry pages;
    registerScreenPages(pages);
    return pages;
}

Program::Program(const QStringList& arguments, AppServices& services, SingleInstance& instance)
    : m_pages(screenPages())
    , m_scene(arguments, services, m_pages)
    , m_delegate(arguments, services, m_scene)
{
    QObject::connect(&instance, &SingleInstance::quitRequested, &m_delegate, [&services] {
        qCInfo(lcApp).noquote() << "Another start asked the program to quit";
        services.terminate();
    });
    QObject::connect(&instance, &SingleInstance::activationRequested, &m_delegate, [this](const LaunchToken& token) {
        if (token.isEmpty())
            qCInfo(lcApp).noquote() << "Another start asked for the main window";
        else
            qCInfo(lcApp).noquote() << "Another start asked for the main window, with its launcher's token";
        m_delegate.openMainWindowForLaunch(token);
    });
    // In the tray nothing shows the pictures: their memory goes, their files stay.
    QObject::connect(&m_delegate, &AppDelegate::appEnteredBackgroundMode, &services.thumbnails(),
                     &ThumbnailCache::releaseMemory);
    QObject::connect(&m_delegate, &AppDelegate::appEnteredBackgroundMode, &services.previewVideos(),
                     &PreviewVideos::releaseMemory);
    QObject::connect(&m_delegate, &AppDelegate::appEnteredBackgroundMode, &m_delegate,
                     [] { AppImages::releaseRenders(); });
    // The window's pages and pictures went at once; the memory of what ends later
    // goes back to the system once that ended too, and so do the pages of the
    // libraries that only the window used (what the tray and a video
    // wallpaper use comes back on its next touch, from the system's file cache).
    // Reading the mappings takes a worker a moment, which no frame waits for.
    QObject::connect(
        &m_delegate, &AppDelegate::appEnteredBackgroundMode, &m_delegate, [this, &scheduler = services.scheduler()] {
            scheduler.runLater(LateMemoryReleaseDelay, &m_delegate, [this, &scheduler] {
                if (m_delegate.isInForegroundMode())
                    return;
                releaseFreedMemory();
                scheduler.runInBackground(&m_delegate, &MappedFilePages::releaseOwn, [](qint64 kib) {
                    qCInfo(lcApp).noquote() << QStringLiteral("No window open: %1 MiB of mapped files handed back")
                                                   .arg(double(kib) / 1024.0, 0, 'f', 1);
                });
            });
        });
}

void Program::start(const LaunchToken& launch)
{
    // 1. The tray icon and its menu, the watch on the windows' closing, the foreground
    //    mode; the main window comes forward on the next turn, with this start's own
    //    token (Qt finds only XDG_ACTIVATION_TOKEN on Wayland, which GLib before 2.76
    //    does not set), unless the start was at login.
    m_delegate.start(launch);
    // 2. The main window, on the online wallpapers page behind the launch screen:
    //    shown, or kept hidden at a login start; then the settings saved, the screens
    //    watched and the catalogue connection checked.
    m_scene.createMainWindow();
    // 3. What went wrong before this start: the preferences file kept aside.
    m_scene.tellPreferencesKeptAside();
    // 4. The last run's video wallpaper plays again.
    m_scene.restoreVideoWallpaper();
}

void Program::showMainWindow()
{
    m_delegate.openMainWindow();
}

} // namespace muralis
