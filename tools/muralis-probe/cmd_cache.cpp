/*
 * Runs two commands from the command line, `update-check` and `thumbnail`, each against a service
 * the application shares. Each one starts an asynchronous request, then runs a local event loop
 * until a completion signal arrives or a 30-second timer quits it. After the loop it reads the
 * result from the service's state. `thumbnail` accepts an explicit id, or builds a repeatable one
 * from the image address.
 */
#include "ProbeCommand.h"

#include "app/AppServices.h"
#include "catalog/ThumbnailCache.h"
#include "catalog/UpdateManager.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace muralis::probe {
namespace {

constexpr int kCacheTimeoutMs = 30'000;

int updateCheck(const QStringList&)
{
    UpdateManager& updates = services().updates();
    QEventLoop loop;
    QObject::connect(&updates, &UpdateManager::checkFinished, &loop, &QEventLoop::quit);
    // The timer and the finish signal both end the same loop, so the result has to be read from
    // the manager's state afterwards.
    QTimer::singleShot(kCacheTimeoutMs, &loop, &QEventLoop::quit);
    updates.checkForUpdates();
    loop.exec();
    // A check that is still running after the loop means the timer ended it, not `checkFinished`.
    if (updates.isCheckingUpdate()) {
        err() << "error: no end of the check within " << kCacheTimeoutMs / 1000 << " s\n";
        return 1;
    }
    if (const auto& failure = updates.lastFailure()) {
        // A failure that carries no specific error kind prints as "other". The longer description
        // goes to stderr.
        out() << "error " << (failure->error ? updateErrorName(*failure->error) : QStringLiteral("other")) << "\n";
        err() << failure->description << "\n";
        return 1;
    }
    out() << "hasNewVersion=" << (updates.hasNewVersion() ? "true" : "false")
          << " latest=" << (updates.updateInfo() ? updates.updateInfo()->version : QString()) << "\n";
    return 0;
}

// A stable catalogue-style id for an address, so repeated runs hit the same file.
QString idForAddress(const QString& address)
{
    // The first six digest bytes are packed big-endian into a 48-bit number. For example, bytes 01
    // 02 03 04 05 06 give photo_1108152157446. The quint8 cast keeps bytes above 0x7f from
    // sign-extending into the higher bits.
    const QByteArray digest = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256);
    quint64 number = 0;
    for (int i = 0; i < 6; ++i)
        number = (number << 8) | quint8(digest.at(i));
    return QStringLiteral("photo_%1").arg(number);
}

int thumbnail(const QStringList& arguments)
{
    QStringList args = arguments;
    QString id = takeOption(args, QStringLiteral("--id"));
    if (args.size() != 1) {
        err() << "usage: thumbnail URL [--id photo_N]\n";
        return 2;
    }
    WallpaperItem item;
    item.thumbnailUrl = args.first();
    item.id = id.isEmpty() ? idForAddress(item.thumbnailUrl) : id;

    ThumbnailCache& cache = services().thumbnails();
    // An empty path means the cache refused the id. The error text names the two accepted forms.
    const QString file = cache.thumbnailFile(item.id);
    if (file.isEmpty()) {
        err() << "error: the id must be photo_<digits> or video_<digits>\n";
        return 2;
    }
    QEventLoop loop;
    bool gotImage = false;
    // Other thumbnails may be saved at the same time, so only a save for this id ends the wait.
    QObject::connect(&cache, &ThumbnailCache::thumbnailSaved, &loop, [&](const QString& savedId) {
        if (savedId == item.id)
            loop.quit();
    });
    QTimer::singleShot(kCacheTimeoutMs, &loop, &QEventLoop::quit);
    // The callback may run before the loop starts. If it got a null image, or the file already
    // exists, nothing more will be saved.
    cache.loadThumbnail(item, &loop, [&](const QImage& image) {
        gotImage = !image.isNull();
        // Served from the file (or nothing came): nothing more will be written.
        if (!gotImage || QFileInfo::exists(file))
            loop.quit();
    });
    // The loop is skipped when the callback has already settled the matter.
    if (!gotImage || !QFileInfo::exists(file))
        loop.exec();
    // The test is repeated after the loop because a timeout also ends it.
    if (!gotImage || !QFileInfo::exists(file)) {
        err() << "error: no thumbnail from " << item.thumbnailUrl << "\n";
        return 1;
    }
    out() << file << "\n";
    return 0;
}

const ProbeRegistration updateCheckCommand({QStringLiteral("update-check"), QStringLiteral("update-check"),
                                            updateCheck});
const ProbeRegistration thumbnailCommand({QStringLiteral("thumbnail"), QStringLiteral("thumbnail URL [--id photo_N]"),
                                          thumbnail});

} // namespace
} // namespace muralis::probe
