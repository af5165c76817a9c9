#pragma once

#include "engine/VideoWallpaperManager.h"
#include "engine/WindowMonitorManager.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/fake/FakeWindowList.h"
#include "support/FakeVideoWallpaperBackend.h"

#include <memory>

namespace muralis {

class DisplayManager;
class Scheduler;

namespace test {

// The video wallpaper stack over fakes: a window list the test fills, the coverage
// monitor, a player backend whose loading the test settles, and the video manager,
// on the caller's displays, clock and notices. The manager reads the settings below
// each time it needs them, so a test may change them at any point.
struct VideoRig {
    VideoRig(DisplayManager& displayManager, Scheduler& scheduler)
        : monitor(displayManager, windowList, scheduler)
        , manager(std::make_unique<VideoWallpaperManager>(displayManager, monitor, backend, scheduler, settings(),
                                                          preferences))
    {}

    double volume = 0.0; // 0 to 100
    bool intelligentControl = false;

    FakeUserDefaults preferences; // where the video wallpaper is remembered
    FakeWindowList windowList;
    WindowMonitorManager monitor;
    FakeVideoWallpaperBackend backend;
    std::unique_ptr<VideoWallpaperManager> manager;

private:
    VideoWallpaperManager::Settings settings()
    {
        VideoWallpaperManager::Settings s;
        s.dynamicWallpaperVolume = [this] { return volume; };
        s.intelligentWallpaperControl = [this] { return intelligentControl; };
        return s;
    }
};

} // namespace test
} // namespace muralis
