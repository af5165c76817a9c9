/*
 * Starts GStreamer at most once per process and keeps the outcome and its reason in function-local
 * statics that every later call reads. It also creates elements by factory name and logs a warning
 * when a factory is absent.
 */
#include <gst/gst.h>

#include "platform/GStreamerSupport.h"

#include <QDebug>

#include <mutex>

namespace muralis::gstreamer {

bool initialise(QString* error)
{
    static std::once_flag once;
    static bool ready = false;
    static QString failure;
    // std::call_once makes concurrent first callers wait until one of them has run gst_init_check.
    // ready and failure are written only inside it, so callers see settled values.
    std::call_once(once, [] {
        GError* gerror = nullptr;
        ready = gst_init_check(nullptr, nullptr, &gerror);
        if (!ready)
            failure = gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("GStreamer did not start");
        g_clear_error(&gerror);
    });
    if (!ready && error)
        *error = failure;
    return ready;
}

GstElement* makeElement(const char* factory, LogArea area)
{
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (!element)
        qCWarning(area).noquote() << "missing GStreamer element:" << factory;
    return element;
}

} // namespace muralis::gstreamer
