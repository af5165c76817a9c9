#pragma once

namespace muralis {

// Process-wide set-up done before the QApplication is made: the offscreen platform
// when there is no display, the GStreamer media backend unless the user chose one.
void prepareProcessEnvironment();
// Organisation and application name, version.
void setApplicationIdentity();

} // namespace muralis
