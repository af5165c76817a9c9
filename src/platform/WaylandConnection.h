#pragma once

#include "platform/Displays.h"
#include "platform/FrameSurface.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace muralis {

// The program's own connection to the Wayland compositor, apart from Qt's, so it
// works whether the windows run natively on Wayland or through XWayland. It knows
// the outputs, makes wallpaper surfaces on the layer shell, and follows the
// compositor's list of toplevel windows where it offers one. Main thread only;
// its events are read as they come, in the main loop.
class WaylandConnection : public QObject {
    Q_OBJECT
public:
    struct Output {
        QString name;    // the compositor's name ("HDMI-A-1", "HEADLESS-1"); may be empty until known
        QRect geometry;  // logical position and size in the compositor's layout
        int scale = 1;   // device pixels per logical one
        QSize pixelSize; // the current mode, in device pixels
    };

    struct Toplevel {
        quint64 id = 0;
        QStringList outputs; // names of the outputs it shows on
        bool maximized = false;
        bool fullScreen = false;
        bool minimized = false;
    };

    // One wallpaper surface on the layer shell, filling its output: anchored to all
    // four edges, taking no room from other surfaces, no keyboard input and no
    // pointer input. It shows black until a picture is shown on it (FrameSurface).
    class Surface : public FrameSurface {
    public:
        enum class Layer { background, bottom };
        ~Surface() override = default;
        // Size in logical units as the compositor configured it (pixelSize() is in device pixels).
        virtual QSize size() const = 0;
        virtual Layer layer() const = 0;
        // The compositor took the surface away (its output went); it shows nothing more.
        virtual bool isClosed() const = 0;
        // Called once when the compositor closes the surface.
        virtual void onClosed(std::function<void()> closed) = 0;
    };

    ~WaylandConnection() override = default;

    // A connection to the compositor named by WAYLAND_DISPLAY, with the outputs and
    // facilities it offers known; null when none can be reached (or the program was
    // built without Wayland), with the reason in `why`.
    static std::unique_ptr<WaylandConnection> open(QString* why = nullptr);

    // The wl_display.
    virtual void* displayHandle() const = 0;
    virtual bool hasLayerShell() const = 0;
    virtual bool hasToplevelList() const = 0;
    virtual QList<Output> outputs() const = 0;
    virtual QList<Toplevel> toplevels() const = 0;
    // A configured wallpaper surface on the output named `outputName`; null when the
    // output is unknown, the compositor has no layer shell or does not configure it.
    virtual std::unique_ptr<Surface> createSurface(const QString& outputName, Surface::Layer layer) = 0;
    // Sends what is queued and handles every answer the compositor gives to it.
    virtual bool roundtrip() = 0;

    // The output that shows `screen`: the one of the same name, else the one at the
    // same position in the layout (XWayland names its screens its own way), else the
    // only one when both sides have one. -1 when none fits.
    static int outputFor(const Displays::Screen& screen, const QList<Output>& outputs, int screenCount);

signals:
    void outputsChanged();
    void toplevelsChanged();
};

} // namespace muralis
