#pragma once

#include "platform/FrameSurface.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace muralis {

class X11DesktopWindow;
struct X11FrameLink;

// The program's own connection to an X server for the video wallpaper's desktop
// windows, apart from Qt's: the windows are plain X windows of this connection, so
// they live on the X server whatever Qt runs on (on GNOME's Wayland session, the main
// window runs natively while the wallpaper goes through XWayland). The frames reach
// the windows through shared memory (MIT-SHM) on a second connection, which only the
// video uses. Main thread only; the window events are read in the main loop.
class X11VideoDisplay final : public QObject {
    Q_OBJECT
public:
    ~X11VideoDisplay() override;

    // The X server named by DISPLAY; null when none answers or it cannot show frames
    // from shared memory (no MIT-SHM, or a screen that is not 24-bit colour in 32-bit
    // pixels), with the reason in `why` (English, for the log) and whether an X server
    // answered at all in `answered`.
    static std::unique_ptr<X11VideoDisplay> open(QString* why = nullptr, bool* answered = nullptr);

    // The DISPLAY this connection went to (":0").
    QString name() const { return m_name; }
    // The X server's monitors in its root window's coordinates (RandR), in its order;
    // the whole root window when the server lists none.
    QList<QRect> monitors() const;
    // The area of `screen` (in the desktop's own coordinates, as Qt reports them on
    // another platform) in the X server's: the monitor at the same place (XWayland
    // places its monitors where the compositor has its outputs), else the only one;
    // empty when none fits.
    static QRect monitorAt(const QRect& screen, const QList<QRect>& monitors);

    // A window of the desktop itself over `geometry` (root coordinates): the desktop
    // window type, below every other window, on every workspace, out of the taskbar
    // and pager, never focused, letting every click through. It is shown at once and is
    // black until a picture is shown in it. Where another program draws the desktop in
    // a window of its own there (plasmashell, xfdesktop, a file manager's desktop), the
    // window sits directly above that one, out of the window manager's hands, and is
    // kept there. Null when it cannot be placed where it is seen.
    std::unique_ptr<X11DesktopWindow> createDesktopWindow(const QRect& geometry);

private:
    friend class X11DesktopWindow;
    X11VideoDisplay() = default;

    void readEvents();
    void forget(quint32 window);

    // Another program's desktop window as the stack holds it: the top-level window
    // that carries it (its frame, where the window manager made one) and its area.
    struct ForeignDesktop {
        quint32 topLevel = 0;
        QRect area;
    };
    // The top-level windows bottom to top, and the foreign desktop windows among them.
    struct Stack {
        QList<quint32> order;
        QList<ForeignDesktop> desktops;
    };
    Stack readStack();
    // The topmost foreign desktop over `geometry`; none when there is none.
    static std::optional<ForeignDesktop> desktopUnder(const Stack& stack, const QRect& geometry);
    // Puts `window` directly above `desktop`, or at the bottom without one, unless it is
    // there already (only the program's own windows between). Whether it is there.
    bool place(X11DesktopWindow& window, const Stack& stack, const std::optional<ForeignDesktop>& desktop);
    // Keeps every window where it is seen; in a later turn, once for many events.
    void schedulePlacing();
    void placeAll();

    QString m_name;
    struct Connection;
    std::unique_ptr<Connection> m_connection;
    std::shared_ptr<X11FrameLink> m_frames;
    QSocketNotifier* m_notifier = nullptr;
    QHash<quint32, X11DesktopWindow*> m_windows;
    QList<quint32> m_desktopTopLevels; // the foreign desktops' top-level windows, as last read
    bool m_placingPending = false;
    bool m_reportedError = false;
};

// One desktop window of an X11VideoDisplay; destroyed with this object.
class X11DesktopWindow final : public FrameSurface {
public:
    ~X11DesktopWindow() override;

    quint32 id() const { return m_id; }
    QRect geometry() const { return m_geometry; }
    // Called on the main thread when parts of the window lost their contents (another
    // window moved away) and the picture has to be shown again.
    void onExposed(std::function<void()> exposed) { m_exposed = std::move(exposed); }

    QSize pixelSize() const override { return m_geometry.size(); }
    std::shared_ptr<FramePictures> createPictures(int count) override;
    bool canShow(const FramePictures& pictures) const override;

    // Whether the window stands above another program's desktop window, out of the
    // window manager's hands (override-redirect), or is on its way there.
    bool standsOverDesktopWindow() const { return m_placing != Placing::managed; }

private:
    friend class X11VideoDisplay;
    X11DesktopWindow(X11VideoDisplay& display, quint32 id, const QRect& geometry);

    // A window the window manager handles (no desktop window of another program was
    // there when it was made) is handed back when one comes (withdrawn), and shown
    // again unmanaged once the window manager let it go.
    enum class Placing { managed, withdrawing, unmanaged };

    X11VideoDisplay* m_display;
    quint32 m_id;
    QRect m_geometry;
    Placing m_placing = Placing::managed;
    std::function<void()> m_exposed;
};

} // namespace muralis
