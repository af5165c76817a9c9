#pragma once

// What the video wallpaper tests read off a screen, and a GStreamer element taken
// away as on a system whose plug-ins lack it.

#include <gst/gst.h>

#include <QRgb>

namespace muralis::test {

// The test clips show red and blue by turns; black is an empty window.
enum class Colour { red, blue, black, other };

inline Colour classify(QRgb rgb)
{
    const int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
    if (r > 180 && g < 70 && b < 70)
        return Colour::red;
    if (b > 180 && r < 70 && g < 70)
        return Colour::blue;
    if (r < 20 && g < 20 && b < 20)
        return Colour::black;
    return Colour::other;
}

// Takes an element out of GStreamer's registry for as long as it lives.
struct MissingElement {
    explicit MissingElement(const char* name) : feature(gst_registry_lookup_feature(gst_registry_get(), name))
    {
        if (feature)
            gst_registry_remove_feature(gst_registry_get(), feature);
    }
    ~MissingElement()
    {
        if (!feature)
            return;
        gst_registry_add_feature(gst_registry_get(), feature);
        gst_object_unref(feature);
    }
    MissingElement(const MissingElement&) = delete;
    MissingElement& operator=(const MissingElement&) = delete;
    GstPluginFeature* feature;
};

} // namespace muralis::test
