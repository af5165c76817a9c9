#include "platform/ProcessSetup.h"

#include "platform/AppConfig.h"

#include <QCoreApplication>

namespace muralis {

void prepareProcessEnvironment()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    // Every window here is painted by the raster engine. Without OpenGL, video frames
    // become images on the processor (a few milliseconds for 1080p) instead of a
    // render-and-read-back through the GL driver, which costs twice the processor
    // time and a GL context per thread (bench/video_wallpaper).
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

void setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("muralis"));
    QCoreApplication::setApplicationName(QStringLiteral("muralis"));
    QCoreApplication::setApplicationVersion(AppConfig::shared().version);
}

} // namespace muralis
