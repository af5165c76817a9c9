#pragma once

// The program's services over a ServicesRig, the log they write, and what a test
// reads back from them: the items and local files handed to the wallpaper service
// (from its own log lines), the notices on show, and the catalogue's answers.

#include "catalog/PexelsAPIService.h"
#include "core/GlobalNotificationManager.h"
#include "core/SettingsManager.h"
#include "support/CatalogueFixtures.h"
#include "support/LogCapture.h"
#include "support/ServicesRig.h"

#include <QJsonObject>

namespace muralis::test {

struct ProgramRig {
    explicit ProgramRig(ServicesRig::Options options = {}) : rig(std::move(options))
    {
        CatalogueFixtures::serveMedia(rig.server);
        rig.scheduler.runPending();
    }

    LogCapture log; // first, so it sees everything the program writes
    ServicesRig rig;

    AppServices& app() { return rig.app(); }
    PageServices pageServices() { return rig.pageServices(); }
    SettingsManager& settings() { return rig.app().settings(); }

    // Online results: the catalogue's current list holds photos with these numbers.
    void loadResults(const QList<qint64>& numbers)
    {
        serveResults(numbers);
        rig.app().catalogue().searchWallpapers(QStringLiteral("test"), WallpaperCategory::all,
                                               WallpaperOrientation::allOrientations, WallpaperType::allTypes, 1, 15);
        rig.pumpUntil([this] { return !rig.app().catalogue().isLoading(); });
    }
    // What the next catalogue search answers.
    void serveResults(const QList<qint64>& numbers, int delayMs = 0)
    {
        QList<QJsonObject> photos;
        for (qint64 number : numbers)
            photos.append(CatalogueFixtures::photo(number, rig.server.url()));
        HttpResponse answer = HttpResponse::json(CatalogueFixtures::photosPage(photos, 1, 15, photos.size()));
        answer.delayMs = delayMs;
        rig.server.route("GET", QStringLiteral("/v1/search"), answer);
    }

    // The items and local files handed to the wallpaper service, in order.
    QStringList itemsSet() const { return after(QStringLiteral("Setting wallpaper: "), QStringLiteral(",")); }
    // The log quotes the paths (plain temporary paths here: only the quotes to take off).
    QStringList filesSet() const
    {
        QStringList paths = after(QStringLiteral("Setting a local file as wallpaper: "), {});
        for (QString& path : paths)
            if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"'))
                path = path.mid(1, path.size() - 2);
        return paths;
    }
    QStringList after(const QString& marker, const QString& end) const
    {
        QStringList found;
        for (const QString& line : log.containing(marker)) {
            QString rest = line.mid(line.indexOf(marker) + marker.size());
            if (!end.isEmpty())
                rest = rest.left(rest.indexOf(end));
            found.append(rest);
        }
        return found;
    }

    // The messages of the notices on show whose key starts with `prefix`.
    QStringList notices(const QString& prefix)
    {
        QStringList messages;
        for (const NotificationEntry& entry : rig.app().notices().activeNotifications())
            if (entry.key.startsWith(prefix))
                messages << entry.item.message;
        return messages;
    }
    QStringList errors() { return notices(QStringLiteral("error_")); }
    QStringList successes() { return notices(QStringLiteral("success_")); }
};

} // namespace muralis::test
