#pragma once

#include "platform/FrameSurface.h"

#include <xcb/xcb.h>

#include <atomic>
#include <memory>

namespace muralis {

// The connection that carries a video's frames to an X server: shared-memory
// segments and the requests that put them into windows. It has no windows and asks
// for no events, so any thread may use it (xcb is thread-safe) without taking events
// meant for the main loop.
struct X11FrameLink {
    xcb_connection_t* connection = nullptr;
    xcb_gcontext_t gc = 0;
    quint8 depth = 24;
    bool passesFiles = false; // MIT-SHM 1.2: segments are handed over as memfd files
    std::atomic<bool> reportedError{false};

    X11FrameLink() = default;
    X11FrameLink(const X11FrameLink&) = delete;
    X11FrameLink& operator=(const X11FrameLink&) = delete;
    ~X11FrameLink();
    // Whether the connection broke; says so in the log once.
    bool broken();
};

// Pictures of `pixelSize` in shared memory that the windows of `link`'s X server show.
std::shared_ptr<FramePictures> makeX11FramePictures(std::shared_ptr<X11FrameLink> link, const QSize& pixelSize,
                                                    int count);
// Whether `pictures` were made for `link` at `pixelSize`.
bool areX11FramePictures(const FramePictures& pictures, const X11FrameLink* link, const QSize& pixelSize);

} // namespace muralis
