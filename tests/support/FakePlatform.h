#pragma once

// Every facility of the platform stood in for by its fake, in one place: a rig or
// a bench holds one and builds the program's services over `platform()`, so that a
// new facility of the platform is added here once.

#include "app/AppServices.h"
#include "platform/fake/FakeClipboard.h"
#include "platform/fake/FakeCredentialStore.h"
#include "platform/fake/FakeDesktopBackground.h"
#include "platform/fake/FakeDesktopIcons.h"
#include "platform/fake/FakeDisplays.h"
#include "platform/fake/FakeFilePanels.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeMediaProbe.h"
#include "platform/fake/FakePowerSource.h"
#include "platform/fake/FakeSystemNotifier.h"
#include "platform/fake/FakeSystemTray.h"
#include "platform/fake/FakeTrash.h"
#include "platform/fake/FakeUrlOpener.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWindowActivation.h"
#include "platform/fake/FakeWindowList.h"
#include "support/FakeVideoWallpaperBackend.h"

#include <QStringList>

#include <algorithm>
#include <deque>

namespace muralis::test {

// Real facilities that may take a fake's place.
struct PlatformReplacements {
    UserDefaults* defaults = nullptr;
    DesktopBackground* desktopBackground = nullptr;
    VideoWallpaperBackend* videoBackend = nullptr;
    SystemTray* tray = nullptr;
    MediaProbe* mediaProbe = nullptr;
    WindowActivation* windowActivation = nullptr;
};

struct FakePlatform {
    FakeUserDefaults defaults;
    FakeCredentialStore credentials;
    FakeDisplays displays;
    FakeWindowList windows;
    FakeDesktopBackground desktop;
    FakeDesktopIcons icons;
    FakeVideoWallpaperBackend videoBackend;
    FakeUrlOpener urlOpener;
    FakeFilePanels filePanels;
    FakeLoginItems loginItems;
    FakePowerSource power;
    FakeClipboard clipboard;
    FakeTrash trash;
    FakeMediaProbe mediaProbe;
    FakeSystemTray tray{true};
    FakeSystemNotifier notifier;
    FakeWindowActivation activation;

    QStringList terminations; // one entry per request to end the program
    std::deque<int> draws;    // indices handed out by the random source, then 0

    // These fakes (or the replacements given) on `scheduler`, with the program's data
    // in `dataFolder`, in English and without following the network.
    AppPlatform platform(Scheduler& scheduler, const QString& dataFolder, const AppConfig& config,
                         PlatformReplacements real = {});

    // The random source: the next of `draws` (0 when none is left), below `count`.
    int nextDraw(int count);
};

} // namespace muralis::test
