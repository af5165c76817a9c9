#pragma once

#include "platform/DesktopBackground.h"

#include <QByteArray>
#include <QImage>
#include <QMutex>

namespace muralis {

// Bare X11: the image is painted, scaled to fill, into the screen's part of a
// pixmap as large as the root window, which becomes the root window's background.
// The pixmap is published in _XROOTPMAP_ID and ESETROOT_PMAP_ID (what terminals
// and compositors read for the background) and kept after this program exits; the
// one it replaces is freed, as xsetroot-style tools agree to. Each call uses its own
// connection to the X server, so it runs on any thread.
class X11RootBackground final : public DesktopBackground {
public:
    // `display` is the X display name; empty means $DISPLAY.
    explicit X11RootBackground(QByteArray display = {});

    std::optional<QString> setImage(const QString& path, const Displays::Screen& screen) override;

    // `image` scaled to cover `size` keeping its proportions, the overflow cut evenly.
    static QImage scaledToFill(const QImage& image, QSize size);

private:
    QByteArray m_display;
    QMutex m_mutex; // one update of the root window at a time
};

} // namespace muralis
