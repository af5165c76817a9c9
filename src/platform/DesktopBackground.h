#pragma once

#include "platform/Displays.h"

#include <QString>

#include <optional>

namespace muralis {

// The still image the desktop shows on each screen. Implementations may be called
// from a worker thread and never show anything themselves.
class DesktopBackground {
public:
    virtual ~DesktopBackground() = default;

    // Chooses by XDG_CURRENT_DESKTOP: GNOME (and desktops on its settings),
    // KDE Plasma, XFCE, on X11 or Wayland. Else sway's own background where sway
    // runs (SWAYSOCK), swaybg on any other Wayland compositor (WAYLAND_DISPLAY),
    // and the root window's background on an X11 session. Main thread only.
    static std::unique_ptr<DesktopBackground> forDesktop(const QString& currentDesktop, const QString& platformName,
                                                         const QString& swaySocket = {},
                                                         const QString& waylandDisplay = {});
    // The one for the running desktop, from its environment (see forDesktop).
    static std::unique_ptr<DesktopBackground> forThisDesktop();

    // Shows the image at `path` on `screen`, filling it; returns an error text on failure.
    virtual std::optional<QString> setImage(const QString& path, const Displays::Screen& screen) = 0;

    // Why the desktop would turn the image at `path` down on `screen` (its rules for
    // file names, the screens it knows), found out without changing anything, so a
    // wallpaper that plays need not stop for a picture that cannot follow it; nothing
    // when setImage may go ahead. A refusal that only setting can reveal still comes
    // from setImage.
    virtual std::optional<QString> refusal(const QString& path, const Displays::Screen& screen)
    {
        Q_UNUSED(screen);
        return refusesFile(path);
    }
    // The desktop's rules for the file alone (such as the characters of its name),
    // without asking the desktop: what a choice among files leaves out. Nothing when
    // the desktop can be given it.
    virtual std::optional<QString> refusesFile(const QString& path) const
    {
        Q_UNUSED(path);
        return std::nullopt;
    }

    // The same, with every attached screen in `allScreens` (copies made on the main
    // thread): a desktop that shows one picture across all screens needs them to keep
    // the others as they are. Others need only `screen`.
    virtual std::optional<QString> setImageAmong(const QString& path, const Displays::Screen& screen,
                                                 const QList<Displays::Screen>& allScreens)
    {
        Q_UNUSED(allScreens);
        return setImage(path, screen);
    }

    // The screens changed (added, removed, resized; `allScreens` as they are now). A
    // desktop that shows one picture across all screens makes it again for them, from
    // the picture chosen for each screen still attached; the others need nothing.
    virtual std::optional<QString> followScreens(const QList<Displays::Screen>& allScreens)
    {
        Q_UNUSED(allScreens);
        return std::nullopt;
    }

    // Whether the desktop shows its own picture outside the desktop too (GNOME's
    // overview and lock screen), where a video that plays over the desktop is not seen:
    // there, a still of the video takes the picture's place while the video plays.
    virtual bool showsPictureBeyondTheDesktop() const { return false; }
    // The picture the desktop shows now, as text to keep and hand to endVideoStill;
    // empty when it cannot be read.
    virtual QString currentPicture() { return {}; }
    // Shows the picture at `stillPath`, a frame of the video that plays on `screens`,
    // as the desktop's own picture of those screens; the other screens keep theirs.
    virtual std::optional<QString> showVideoStill(const QString& stillPath, const QList<Displays::Screen>& screens,
                                                  const QList<Displays::Screen>& allScreens)
    {
        Q_UNUSED(stillPath);
        Q_UNUSED(screens);
        Q_UNUSED(allScreens);
        return std::nullopt;
    }
    // The video ended: the picture the desktop showed before its still (`kept`, from
    // currentPicture) comes back, unless the desktop shows something other than a still
    // by now (a picture the person chose since).
    virtual std::optional<QString> endVideoStill(const QString& kept, const QList<Displays::Screen>& allScreens)
    {
        Q_UNUSED(kept);
        Q_UNUSED(allScreens);
        return std::nullopt;
    }
};

} // namespace muralis
