#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace muralis {

// Makes top-level widgets into windows of the desktop itself: frameless, behind
// every application window, on every workspace, out of the taskbar and pager,
// never focused and transparent to the mouse.
class DesktopWindow {
public:
    virtual ~DesktopWindow() = default;

    static DesktopWindow& shared();

    // Call once on a top-level widget before it is first shown.
    virtual void prepare(QWidget& window) = 0;
    // Puts a shown window behind its siblings on the desktop layer.
    virtual void sendToBack(QWidget& window) = 0;
};

} // namespace muralis
