#pragma once

#include "base/LogCategories.h"

#include <QString>

struct _GstElement;

namespace muralis::gstreamer {

// Starts GStreamer once for the whole process; later calls return the first
// outcome. On failure, `error` (when given) gets GStreamer's reason. Any thread.
bool initialise(QString* error = nullptr);

// A new element of `factory`, or nullptr with a warning under `area` when
// GStreamer has no such element here.
_GstElement* makeElement(const char* factory, LogArea area);

} // namespace muralis::gstreamer
