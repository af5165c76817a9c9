/*
 * Owns the machine's facilities in one Parts object and hands out references to them, bundled as
 * an AppPlatform. Parts members are built in declaration order and destroyed in reverse, so a
 * later member such as the video wallpaper way may hold references to earlier ones such as the
 * displays and scheduler. Every call to appPlatform builds a fresh bundle: it asks again for the
 * data folder and the system's preferred languages, and sets watchNetwork to true.
 */
#include "app/LinuxPlatform.h"

#include "app/VideoWallpaperWay.h"
#include "base/AppConfig.h"
#include "platform/DBusSystemNotifier.h"
#include "platform/DesktopBackground.h"
#include "platform/DesktopUrlOpener.h"
#include "platform/DesktopWindowActivation.h"
#include "platform/FreedesktopTrash.h"
#include "platform/GStreamerMediaProbe.h"
#include "platform/GnomeShellWindowList.h"
#include "platform/KeychainCredentialStore.h"
#include "platform/LinuxDesktopIcons.h"
#include "platform/Places.h"
#include "platform/QtClipboard.h"
#include "platform/QtDisplays.h"
#include "platform/QtScheduler.h"
#include "platform/SystemLanguages.h"
#include "platform/UPowerPowerSource.h"
#include "platform/XdgAutostartLoginItems.h"
#include "platform/widgets/QtFilePanels.h"
#include "platform/widgets/QtSystemTray.h"

namespace muralis {

// Each facility in the order it is made; the compiler ends them in reverse.
struct LinuxPlatform::Parts {
    // Only a reference is stored, so the preferences must outlive Parts.
    explicit Parts(UserDefaults& preferences) : defaults(preferences) {}

    UserDefaults& defaults;
    // Declared near the top so it is built before, and destroyed after, the members that take it,
    // such as the video wallpaper way.
    QtScheduler scheduler;
    AppConfig config = AppConfig::fromEnvironment();
    KeychainCredentialStore credentials;
    QtDisplays displays;
    // appPlatform dereferences this pointer, so it relies on forThisDesktop having returned an
    // object.
    std::unique_ptr<DesktopBackground> desktopBackground = DesktopBackground::forThisDesktop();
    LinuxDesktopIcons desktopIcons{LinuxDesktopIcons::currentDesktopFromEnvironment()};
    DesktopUrlOpener urlOpener;
    QtFilePanels filePanels{QtFilePanels::chooserOfThisSession()};
    QtClipboard clipboard;
    XdgAutostartLoginItems loginItems = XdgAutostartLoginItems::forThisProgram();
    UPowerPowerSource powerSource;
    FreedesktopTrash trash;
    GStreamerMediaProbe mediaProbe;
    QtSystemTray tray;
    DBusSystemNotifier notifier;
    DesktopWindowActivation windowActivation;
    // The video wallpaper draws into the wallpaper surfaces this desktop offers.
    VideoWallpaperWay video{displays, scheduler};
};

LinuxPlatform::LinuxPlatform(UserDefaults& preferences) : d(std::make_unique<Parts>(preferences))
{}

// Defined here because Parts is a complete type only in this file, and unique_ptr needs the
// complete type to delete it.
LinuxPlatform::~LinuxPlatform() = default;

AppPlatform LinuxPlatform::appPlatform() const
{
    // The method is const, yet it hands out non-const references, because constness applies to the
    // pointer d and not to the Parts object it points to.
    Parts& p = *d;
    // C++ designated initializers must follow AppPlatform's member declaration order; reordering
    // these fields fails to compile.
    return AppPlatform{.defaults = p.defaults,
                       .credentials = p.credentials,
                       .scheduler = p.scheduler,
                       .displays = p.displays,
                       .windows = p.video.windows(),
                       .desktopBackground = *p.desktopBackground,
                       .desktopIcons = p.desktopIcons,
                       .videoBackend = p.video.backend(),
                       .urlOpener = p.urlOpener,
                       .filePanels = p.filePanels,
                       .clipboard = p.clipboard,
                       .loginItems = p.loginItems,
                       .powerSource = p.powerSource,
                       .trash = p.trash,
                       .mediaProbe = p.mediaProbe,
                       .tray = p.tray,
                       .notifier = p.notifier,
                       .windowActivation = p.windowActivation,
                       .dataFolder = Places::dataFolder(),
                       .config = p.config,
                       .preferredLanguages = systemPreferredLanguages(),
                       .watchNetwork = true,
                       .videoHidesDesktopIcons = p.video.hidesDesktopIcons(),
                       .windowReports = p.video.gnomeShell()};
}

// The reference stays valid only as long as this LinuxPlatform lives.
const VideoWallpaperWay& LinuxPlatform::videoWay() const
{
    return d->video;
}

} // namespace muralis
