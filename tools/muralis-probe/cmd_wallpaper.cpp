/*
 * Runs `set-image`, `set` and `video`, and provides the video control channel. `set-image` and
 * `set` ask the wallpaper manager for a change and use `awaitResult` to wait for and print its
 * completion. `set` also accepts inline JSON, prints library download progress, and keeps a video
 * running with the channel open until the process is stopped. `video` connects as a client to the
 * per-user local socket, sends one command line and prints the reply. The server side maps each
 * line to a video-manager call and answers with the playing and muted state that results.
 */
#include "ProbeCommand.h"
#include "ProbeDisplays.h"
#include "VideoControlChannel.h"

#include "app/AppServices.h"
#include "catalog/DownloadQueue.h"
#include "catalog/LibraryStore.h"
#include "catalog/WallpaperItem.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WallpaperManager.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

namespace muralis::probe {
namespace {

// The client checks against these words before connecting. The server accepts the same four.
const QStringList kVideoCommands{QStringLiteral("pause"), QStringLiteral("resume"), QStringLiteral("mute"),
                                 QStringLiteral("unmute")};
constexpr int kSocketTimeoutMs = 3000;

QString channelName()
{
    // The user id in the name gives each user a separate channel. Client and server build the name
    // the same way.
    return QStringLiteral("muralis-probe-video-%1").arg(::getuid());
}

// Waits for one completion and prints "ok" or "error <message>".
// A line per progress step of a library download.
void printProgress(const DownloadProgress& update)
{
    // For example, a progress value of 0.4567 prints as 45.7%.
    out() << "progress " << update.downloadId << ' ' << QString::number(update.progress * 100.0, 'f', 1) << "%\n";
    out().flush();
}

int awaitResult(const std::function<void(WallpaperManager::Completion)>& request)
{
    QEventLoop loop;
    std::optional<bool> result;
    QString message;
    request([&](bool success, std::optional<QString> why) {
        result = success;
        message = why.value_or(QString());
        loop.quit();
    });
    // The completion can run inside `request`, before the loop would start.
    if (!result)
        loop.exec();
    // Success prints "ok", followed by the message if there is one, and exits 0. Failure exits 1.
    if (*result)
        out() << "ok" << (message.isEmpty() ? QString() : QStringLiteral(" ") + message) << "\n";
    else
        out() << "error " << message << "\n";
    out().flush();
    return *result ? 0 : 1;
}

const ProbeRegistration setImage({QStringLiteral("set-image"), QStringLiteral("set-image FILE [--display N]"),
                                  [](const QStringList& arguments) {
                                      QStringList args = arguments;
                                      // An empty display choice targets every display.
                                      const QString display = takeOption(args, QStringLiteral("--display"));
                                      if (args.size() != 1) {
                                          err() << "usage: set-image FILE [--display N]\n";
                                          return 2;
                                      }
                                      const auto target = targetFor(display);
                                      if (!target) {
                                          err() << "no display " << display << " (see `displays`)\n";
                                          return 2;
                                      }
                                      return awaitResult([&](WallpaperManager::Completion done) {
                                          services().wallpapers().setWallpaper(
                                              WallpaperManager::LocalFile{args.constFirst()}, *target,
                                              WallpaperManager::reportingTo(std::move(done)));
                                      });
                                  }});

const ProbeRegistration setItem(
    {QStringLiteral("set"), QStringLiteral("set ITEM_JSON|FILE.json [--display N]"), [](const QStringList& arguments) {
         QStringList args = arguments;
         const QString display = takeOption(args, QStringLiteral("--display"));
         if (args.size() != 1) {
             err() << "usage: set ITEM_JSON|FILE.json [--display N]\n";
             return 2;
         }
         QByteArray json = args.constFirst().toUtf8();
         // An argument that starts with "{" after trimming is used as JSON directly. Otherwise it
         // is read as a file if it opens; if not, its own text is parsed, and the failure is
         // reported below.
         if (QFile file(args.constFirst()); !json.trimmed().startsWith('{') && file.open(QIODevice::ReadOnly))
             json = file.readAll();
         QString why;
         const std::optional<WallpaperItem> item
             = WallpaperItem::fromJson(QJsonDocument::fromJson(json).object(), &why);
         if (!item) {
             err() << "not a wallpaper item: " << why << "\n";
             return 2;
         }
         const auto target = targetFor(display);
         if (!target) {
             err() << "no display " << display << " (see `displays`)\n";
             return 2;
         }
         // Scopes the progress connection and any control channel to this command; both go when
         // `context` is destroyed.
         QObject context;
         QObject::connect(&services().downloads(), &DownloadQueue::downloadProgressUpdated, &context, printProgress);
         const int code = awaitResult([&](WallpaperManager::Completion done) {
             services().wallpapers().setWallpaper(*item, *target, WallpaperManager::reportingTo(std::move(done)));
         });
         // A video keeps playing only while this process runs: hold it until interrupted.
         if (code == 0 && item->isVideo) {
             openVideoControlChannel(&context);
             out() << "playing; press Ctrl+C to end\n";
             out().flush();
             QEventLoop loop;
             // Nothing quits this loop, so the video runs until the process is ended.
             loop.exec();
         }
         return code;
     }});

const ProbeRegistration videoControl({QStringLiteral("video"), QStringLiteral("video pause|resume|mute|unmute"),
                                      [](const QStringList& args) {
                                          if (args.size() != 1 || !kVideoCommands.contains(args.constFirst())) {
                                              err() << "usage: video pause|resume|mute|unmute\n";
                                              return 2;
                                          }
                                          QLocalSocket socket;
                                          socket.connectToServer(channelName());
                                          // Fails within 3 s when no process is serving the
                                          // channel.
                                          if (!socket.waitForConnected(kSocketTimeoutMs)) {
                                              err()
                                                  << "no running `play` to control (" << socket.errorString() << ")\n";
                                              return 1;
                                          }
                                          // Newline-terminated, because the server acts only on
                                          // whole lines.
                                          socket.write(args.constFirst().toUtf8() + '\n');
                                          socket.flush();
                                          if (!socket.waitForReadyRead(kSocketTimeoutMs)) {
                                              err() << "no answer from `play`\n";
                                              return 1;
                                          }
                                          out() << QString::fromUtf8(socket.readAll());
                                          return 0;
                                      }});

} // namespace

void openVideoControlChannel(QObject* parent)
{
    auto* server = new QLocalServer(parent);
    // Limits the socket to the user who runs the probe.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(channelName()); // a channel left by a probe that crashed
    // On failure the message is printed and the caller carries on without a channel.
    if (!server->listen(channelName())) {
        err() << "video control channel unavailable: " << server->errorString() << "\n";
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        // Drains every pending connection, since a single signal can cover more than one.
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            // Each socket frees itself once its client disconnects.
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                // Waits until a full line is buffered; partial input stays for the next
                // `readyRead`.
                if (!socket->canReadLine())
                    return;
                // Reads one line per `readyRead`. Trimming removes the newline and stray spaces.
                const QString command = QString::fromUtf8(socket->readLine()).trimmed();
                VideoWallpaperManager& video = services().videoWallpapers();
                if (command == QLatin1String("pause"))
                    video.pauseVideoWallpaper();
                else if (command == QLatin1String("resume"))
                    video.resumeVideoWallpaper();
                else if (command == QLatin1String("mute"))
                    video.muteVideoWallpaper();
                else if (command == QLatin1String("unmute"))
                    video.unmuteVideoWallpaper();
                else {
                    // An unknown command gets only this error line, with no state.
                    socket->write("error unknown command\n");
                    return;
                }
                // The command runs in a later turn; answer with the state it leaves.
                QTimer::singleShot(0, socket, [socket, &video] {
                    socket->write(QStringLiteral("ok playing=%1 muted=%2\n")
                                      .arg(video.isPlaying() ? 1 : 0)
                                      .arg(video.isMuted() ? 1 : 0)
                                      .toUtf8());
                    socket->flush();
                });
            });
        }
    });
}

} // namespace muralis::probe
