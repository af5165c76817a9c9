#include "platform/ProcessSetup.h"

#include "base/AppConfig.h"
#include "platform/AppIdentity.h"
#include "platform/DesktopFileChooser.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

namespace muralis {

namespace {
#if defined(__GLIBC__)
// The allocator gives each thread that allocates an arena of its own, up to eight
// per core; the pool threads that decode pictures and the keyring client's threads
// each keep one, with pieces in use scattered through it, long after the work is
// done. Two arenas are enough for a program whose threads rarely allocate at once.
constexpr int kMallocArenas = 2;
#endif
} // namespace

void prepareProcessEnvironment()
{
#if defined(__GLIBC__)
    // Before any other thread exists; a user's MALLOC_ARENA_MAX wins.
    if (qEnvironmentVariableIsEmpty("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, kMallocArenas);
#endif
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    // The desktop's own file chooser, through the XDG desktop portal, where one can
    // run; Qt's own where none does.
    const QByteArray theme = DesktopFileChooser::platformTheme(
        qgetenv("QT_QPA_PLATFORMTHEME"), qgetenv("QT_QPA_PLATFORM"), QLibraryInfo::path(QLibraryInfo::PluginsPath),
        DesktopFileChooser::dataFolders(), qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    if (!theme.isEmpty())
        qputenv("QT_QPA_PLATFORMTHEME", theme);
    // Outside a login session (a bare X server, a service) there is no runtime
    // folder; make the private one Qt would fall back to, without its warning.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/runtime-" + QByteArray::number(::getuid());
        struct stat info = {};
        if (::mkdir(dir.constData(), 0700) == 0
            || (::stat(dir.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
                && (info.st_mode & 0777) == 0700))
            qputenv("XDG_RUNTIME_DIR", dir);
    }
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
    QCoreApplication::setApplicationVersion(AppConfig::fromEnvironment().version);
    // The desktop entry's name, which Wayland compositors get as the app id. X11
    // desktops match windows to the entry by their class, the application name,
    // which the entry names as StartupWMClass.
    QGuiApplication::setDesktopFileName(AppIdentity::id());
}

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace muralis
