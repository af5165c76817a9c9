#pragma once

#include "base/FrameScaler.h"

#include <QList>
#include <QSize>

#include <memory>
#include <optional>

namespace muralis {

class FramePictures;

// A wallpaper surface that shows pictures straight from memory it shares with the
// display: an X11 desktop window (XShm) or a Wayland layer surface (wl_shm). A video
// writes each frame once into one of the pictures, and every surface of that size on
// the same display shows it. Made and ended on the main thread.
class FrameSurface {
public:
    virtual ~FrameSurface() = default;

    // The surface's size in device pixels.
    virtual QSize pixelSize() const = 0;
    // `count` pictures of this surface's size, which every surface of the same display
    // and size can show; null when the display gives no shared memory.
    virtual std::shared_ptr<FramePictures> createPictures(int count) = 0;
    // Whether pictures made by `pictures` can be shown here.
    virtual bool canShow(const FramePictures& pictures) const = 0;
};

// Pictures in memory shared with one display, each of one size. Pixels are 32 bits:
// blue, green, red and an unused byte, in memory order (the display's XRGB8888 on
// this little-endian machine). A picture is never written while the display still
// reads it, nor while a surface that gets no more frames shows it: surfaces that keep
// different pictures (one paused, another playing) make the set hold more of them. A
// Wayland compositor reads a picture for as long as a surface shows it; an X server
// copies it into the windows as it handles the put, so one picture can do.
//
// waitForFree(), acquire() and show() run on the video's streaming thread; the others
// on the main thread. Each call holds the set's lock, and none holds it while it
// waits for the display.
class FramePictures {
public:
    struct Picture {
        unsigned char* pixels = nullptr;
        int stride = 0; // bytes from one row to the next
        int index = -1;
    };

    // Bytes of memory each picture keeps after its last row, for the conversion.
    static constexpr int TailBytes = FrameScaler::TailBytes;
    // The most pictures a set holds.
    static constexpr int MostPictures = 6;

    virtual ~FramePictures() = default;

    virtual QSize pixelSize() const = 0;
    // How many pictures the set holds in memory now.
    virtual int pictureCount() const = 0;
    // Waits at most `waitMs` for the display to let go of a picture, so that acquire()
    // hands one out; false when none came free. The caller may hold no lock that the
    // main thread takes meanwhile.
    virtual bool waitForFree(int waitMs) = 0;
    // A picture to write the next frame into, which the display no longer reads, at
    // once; empty when none is free (the frame is then skipped).
    virtual std::optional<Picture> acquire() = 0;
    // Shows the picture on each of `surfaces` (made on this set's display, of its size).
    virtual void show(int index, const QList<FrameSurface*>& surfaces) = 0;
    // Shows the picture shown last on `surface` again, after its contents were lost;
    // false when there is none.
    virtual bool showAgain(FrameSurface* surface) = 0;
    // The surface shows no more pictures of this set (it goes, or moves to another).
    virtual void forget(FrameSurface* surface) = 0;
    // Lets go of every picture no surface shows; acquire() makes them again.
    virtual void trim() = 0;
};

} // namespace muralis
