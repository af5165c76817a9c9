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
}

void setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("muralis"));
    QCoreApplication::setApplicationName(QStringLiteral("muralis"));
    QCoreApplication::setApplicationVersion(AppConfig::shared().version);
}

} // namespace muralis
