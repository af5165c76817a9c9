#pragma once

// The application delegate over the program's real services (built over fakes by
// a ServicesRig), a desktop that records what it was asked, and a random source
// that hands out chosen draws. What the delegate set as wallpaper is read from the
// wallpaper service's own log lines; what it showed, from the notice centre.

#include "app/AppDelegate.h"
#include "app/ContentView.h"
#include "app/ContentViewWithLaunchScreen.h"
#include "app/MainWindow.h"
#include "app/PageRegistry.h"
#include "catalog/PexelsAPIService.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/NotificationNames.h"
#include "core/SettingsManager.h"
#include "engine/DesktopIconManager.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WindowMonitorManager.h"
#include "platform/fake/FakeActivationPolicy.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeSystemNotifier.h"
#include "platform/fake/FakeSystemTray.h"
#include "support/CatalogueFixtures.h"
#include "support/LogCapture.h"
#include "support/ServicesRig.h"

#include <QRegularExpression>
#include <QWidget>

#include <deque>
#include <memory>

namespace muralis::test {

struct FakeProgram {
    explicit FakeProgram(ServicesRig::Options options = {}) : rig(options)
    {
        rig.videoBackend.initialStatus = WallpaperPlayer::Status::readyToPlay;
        for (auto name : {NotificationNames::appEnteredForegroundMode, NotificationNames::appEnteredBackgroundMode})
            center.addObserver(name, nullptr, [this](const Notification& note) { modeNotifications.append(note.name); });
        CatalogueFixtures::serveMedia(rig.server);
        rig.scheduler.runPending();
    }

    LogCapture log;   // first, so it sees everything the program writes
    ServicesRig rig;
    FakeScheduler& scheduler = rig.scheduler;
    NotificationCenter& center = rig.center;
    FakeSystemNotifier& notifier = rig.notifier;
    FakeActivationPolicy& policy = rig.policy;
    FakeSystemTray& tray = rig.tray;
    PageRegistry pages;   // every page an empty panel

    QStringList& terminations = rig.terminations;   // one entry per request to end the program
    QStringList modeNotifications;  // "appEnteredForegroundMode", "appEnteredBackgroundMode"
    std::deque<int>& draws = rig.draws;             // indices handed out by the random source, then 0
    std::vector<std::unique_ptr<QWidget>> windows;

    AppServices& app() { return rig.app(); }
    SettingsManager& settings() { return rig.app().settings(); }
    bool monitoring() { return rig.app().windowMonitor().isMonitoring(); }

    // A video wallpaper running on every display, in the given state.
    void startVideo(bool playing = true, bool muted = false)
    {
        const QString clip = rig.dir.filePath(QStringLiteral("clip.mp4"));
        QFile file(clip);
        if (file.open(QIODevice::WriteOnly))
            file.write("not really a video");
        file.close();
        VideoWallpaperManager& video = rig.app().videoWallpapers();
        video.startVideoWallpaper(clip, DisplayTarget::all(), [](bool, std::optional<QString>) {});
        scheduler.runPending();
        if (!playing)
            video.pauseVideoWallpaper();
        if (muted)
            video.muteVideoWallpaper();
        scheduler.runPending();
    }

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
    QStringList itemsSet() const { return after(QStringLiteral("[WallpaperManager] Setting wallpaper: "), QStringLiteral(",")); }
    QStringList filesSet() const { return after(QStringLiteral("[WallpaperManager] 开始设置本地文件为壁纸: "), {}); }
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

    // A window named as the main window (a plain one: it shows no pages).
    QWidget* addMainWindow(bool visible = true)
    {
        auto window = std::make_unique<QWidget>();
        window->setObjectName(MainWindow::ObjectName);
        window->resize(600, 400);
        if (visible)
            window->show();
        windows.push_back(std::move(window));
        return windows.back().get();
    }
    // A real main window on the wallpapers page.
    MainWindow* addPagedMainWindow(bool visible = true)
    {
        auto window = std::make_unique<MainWindow>(rig.app(), pages, false, MenuItem::wallpapers);
        if (visible)
            window->show();
        windows.push_back(std::move(window));
        return static_cast<MainWindow*>(windows.back().get());
    }
    // The page a main window shows.
    static MenuItem pageOf(QWidget* window)
    {
        auto* main = qobject_cast<MainWindow*>(window);
        return main && main->content()->contentView() ? main->content()->contentView()->selectedMenuItem()
                                                       : MenuItem::wallpapers;
    }
    // The pages of the main windows the delegate made.
    QList<MenuItem> windowsMade() const
    {
        QList<MenuItem> made;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!qobject_cast<MainWindow*>(widget))
                continue;
            const bool ours = std::any_of(windows.cbegin(), windows.cend(),
                                          [widget](const auto& w) { return w.get() == widget; });
            if (!ours)
                made.append(pageOf(widget));
        }
        return made;
    }

    std::unique_ptr<AppDelegate> makeDelegate(QStringList arguments = {},
                                              QString video = AppDelegate::wallpaperResource)
    {
        return std::make_unique<AppDelegate>(std::move(arguments), rig.app(), pages, std::move(video));
    }
};

// The menu as text: one entry per item, "-" for a separator, a checked item
// followed by " [x]", an unchecked checkable one by " [ ]".
inline QStringList menuOutline(const QMenu* menu)
{
    QStringList outline;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            outline.append(QStringLiteral("-"));
            continue;
        }
        QString entry = action->objectName() + QStringLiteral(": ") + action->text();
        if (action->isCheckable())
            entry += action->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
        outline.append(entry);
    }
    return outline;
}

inline QAction* menuAction(const QMenu* menu, const QString& name)
{
    for (QAction* action : menu->actions()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

} // namespace muralis::test

Q_DECLARE_METATYPE(muralis::MenuItem)
