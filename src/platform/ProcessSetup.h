#pragma once

namespace muralis {

// Process-wide set-up done before the QApplication is made: the offscreen platform
// when there is no display, the GStreamer media backend unless the user chose one,
// and no OpenGL under X11 unless the user asks for it (see the .cpp).
void prepareProcessEnvironment();
// Organisation and application name, version.
void setApplicationIdentity();

} // namespace muralis
