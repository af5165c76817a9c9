#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

namespace muralis {

// The attached screens as the system reports them. Each screen carries a display
// number that stays the same for the same output across runs; 0 means the system
// gave no identity for it.
class Displays : public QObject {
    Q_OBJECT
public:
    struct Screen {
        quint32 number = 0; // stable display number, 0 when unknown
        QString outputName; // the system's connector name ("HDMI-1", "eDP-1"), may be empty
        QString name;       // the name to show: the monitor's model when known, else the output name
        QRect geometry;     // in device pixels, in the desktop's coordinates
        qreal devicePixelRatio = 1.0;
        bool builtIn = false; // a laptop's own panel
        // Place in the system's order counted with the main screen first: 0 for the
        // main screen, then the others (how desktops such as Plasma number screens).
        int mainFirstIndex = 0;

        // Size in device-independent units (what windows are laid out in).
        QSizeF logicalSize() const { return QSizeF(geometry.size()) / devicePixelRatio; }
        bool hasArea() const { return geometry.width() > 0 && geometry.height() > 0; }
    };

    using QObject::QObject;
    ~Displays() override = default;

    // Every attached screen, in the system's order.
    virtual QList<Screen> screens() const = 0;
    // Position in screens() of the main (primary) screen; -1 when there is none.
    virtual int mainScreenIndex() const = 0;

    // The number for an output name: the same name always gives the same number.
    static quint32 numberForOutputName(const QString& outputName);

signals:
    // A screen was added or removed, or one changed its geometry or scale.
    void screensChanged();
};

} // namespace muralis
