/*
 * Probes the display servers the environment names by opening a connection and closing it at once:
 * a Unix stream socket for Wayland, an xcb connection for X11. Any failure reads as no answer.
 */
#include "platform/DesktopConnection.h"

#include <QDir>
#include <QFile>

#include <xcb/xcb.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace muralis::DesktopConnection {

bool waylandAnswers()
{
    const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return false;
    QString path = name;
    // A bare name such as wayland-0 resolves to $XDG_RUNTIME_DIR/wayland-0.
    if (!QDir::isAbsolutePath(name)) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false; // where the compositor's socket would be is unknown
        path = QDir(runtime).filePath(name);
    }
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // A path that fills sun_path leaves no room for the terminating zero that the zeroed address
    // supplies, so it counts as unreachable.
    if (size_t(encoded.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(socket);
    return connected;
}

bool x11Answers()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    // Null arguments make xcb read DISPLAY itself; the connection is freed even when it has an
    // error, as xcb requires.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return answers;
}

} // namespace muralis::DesktopConnection
