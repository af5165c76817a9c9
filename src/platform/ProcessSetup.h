#pragma once

namespace muralis {

// Process-wide set-up done before the QApplication is made: the offscreen platform
// when there is no display, the GStreamer media backend unless the user chose one,
// the XDG desktop portal's platform theme (the desktop's own file chooser) where a
// portal can run and the user chose no theme, and no OpenGL under X11 unless the
// user asks for it (see the .cpp).
void prepareProcessEnvironment();
// Organisation and application name, version, and the desktop entry's id.
void setApplicationIdentity();
// Hands memory the program has freed back to the system, so a program that let go
// of its pictures also looks smaller (the allocator keeps freed memory otherwise).
void releaseFreedMemory();

} // namespace muralis
