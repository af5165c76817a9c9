#pragma once

#include "app/AppServices.h"

#include <memory>

namespace muralis {

class UserDefaults;
class VideoWallpaperWay;

// The real facilities of this machine, each made once, for the program's run, over
// the person's preferences (read before, at the start of the program): the keyring, Qt's timers, screens, clipboard and dialogs, the
// desktop's background, icons, tray and notifications, D-Bus's power source, the
// autostart entry, the Trash, GStreamer's media probe and the video wallpaper's way
// on this desktop. Made after the application object and before the services built
// over appPlatform(); it ends after them, in the reverse order of the making: the
// video wallpaper's connections first, the scheduler last. Main thread only.
class LinuxPlatform final {
public:
    // `preferences` must outlive the facilities.
    explicit LinuxPlatform(UserDefaults& preferences);
    ~LinuxPlatform();
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    // What the services are built on: these facilities, the preferences, the user's
    // data folder, the configuration read at start and the system's languages.
    AppPlatform appPlatform() const;
    const VideoWallpaperWay& videoWay() const;

private:
    struct Parts;
    std::unique_ptr<Parts> d;
};

} // namespace muralis
