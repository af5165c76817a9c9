/*
 * Assembles the program's platform from the fakes a FakePlatform holds, swaps in any real facility
 * the caller passes, and supplies a scripted random source that tests steer through `draws`.
 */
#include "support/FakePlatform.h"

namespace muralis::test {

AppPlatform FakePlatform::platform(Scheduler& scheduler, const QString& dataFolder, const AppConfig& config,
                                   PlatformReplacements real)
{
    // Each replaceable slot takes the given real facility when its pointer is non-null, else the
    // matching fake; the terminate and random callbacks capture this object, so it must outlive
    // the returned platform.
    return AppPlatform{.defaults = real.defaults ? *real.defaults : defaults,
                       .credentials = credentials,
                       .scheduler = scheduler,
                       .displays = displays,
                       .windows = windows,
                       .desktopBackground = real.desktopBackground ? *real.desktopBackground : desktop,
                       .desktopIcons = icons,
                       .videoBackend = real.videoBackend ? *real.videoBackend : videoBackend,
                       .urlOpener = urlOpener,
                       .filePanels = filePanels,
                       .clipboard = clipboard,
                       .loginItems = loginItems,
                       .powerSource = power,
                       .trash = trash,
                       .mediaProbe = real.mediaProbe ? *real.mediaProbe : mediaProbe,
                       .tray = real.tray ? *real.tray : tray,
                       .notifier = notifier,
                       .windowActivation = real.windowActivation ? *real.windowActivation : activation,
                       .dataFolder = dataFolder,
                       .config = config,
                       .preferredLanguages = {QStringLiteral("en-US")},
                       .watchNetwork = false,
                       .terminate = [this] { terminations.append(QStringLiteral("terminate")); },
                       .randomIndex = [this](int count) { return nextDraw(count); }};
}

int FakePlatform::nextDraw(int count)
{
    int index = 0;
    if (!draws.empty()) {
        index = draws.front();
        draws.pop_front();
    }
    // Clamps to the last valid index, so with draws {5} and count 3 the result is 2; an empty
    // queue gives 0, and a count of 0 gives -1.
    return std::min(index, count - 1);
}

} // namespace muralis::test
