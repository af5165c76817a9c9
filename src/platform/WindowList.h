#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace muralis {

// The windows that are on screen now, front to back, as the window manager
// stacks them.
class WindowList {
public:
    enum class Kind {
        normal,   // an application window (also dialogs, utilities, splash screens)
        desktop,  // the desktop itself: wallpaper and desktop-icon windows
        dock,     // panels, docks and taskbars
        systemUi, // notifications, on-screen displays and other short-lived shell surfaces
    };

    struct Window {
        quint64 id = 0;
        QRect geometry; // in device pixels, in the desktop's coordinates
        Kind kind = Kind::normal;
        bool fullScreen = false; // the window manager shows it full-screen
        bool maximized = false;  // the window manager has it fill the room it gives windows
    };

    virtual ~WindowList() = default;

    // Mapped windows of the current workspace, frontmost first; empty optional when
    // the list cannot be read (no X11 connection, for example).
    virtual std::optional<QList<Window>> windows() const = 0;

    // The room the desktop leaves to windows on the current workspace: the whole desktop
    // less its panels and docks, in the desktop's coordinates; empty when it does not say.
    virtual QRect workArea() const { return {}; }

    // `rect`, in the coordinates of a compositor that lays out `output` at its own size
    // and place, clipped to that output and mapped onto `screen`'s pixels; empty when it
    // does not lie on the output.
    static QRect onScreen(const QRect& rect, const QRect& output, const QRect& screen)
    {
        const QRect part = rect.intersected(output);
        if (part.isEmpty() || output.isEmpty())
            return {};
        const double sx = double(screen.width()) / output.width();
        const double sy = double(screen.height()) / output.height();
        const QPoint from(screen.x() + qRound((part.x() - output.x()) * sx),
                          screen.y() + qRound((part.y() - output.y()) * sy));
        const QPoint to(screen.x() + qRound((part.x() + part.width() - output.x()) * sx),
                        screen.y() + qRound((part.y() + part.height() - output.y()) * sy));
        return QRect(from, to - QPoint(1, 1));
    }

    // Has `changed` called (on the main thread) soon after the windows may have
    // changed, where the desktop says so; an empty function stops it. Lists that are
    // not told only answer windows() afresh.
    virtual void setChangeListener(std::function<void()> changed) { Q_UNUSED(changed); }
};

} // namespace muralis
