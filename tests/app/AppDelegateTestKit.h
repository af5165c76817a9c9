#pragma once

// A stand-in for the rest of the program as the application delegate sees it:
// every call is recorded, the video wallpaper answers on the scheduler's next
// turn as the real manager does, and the main window is a plain named widget.

#include "app/AppDelegate.h"
#include "app/MainWindow.h"
#include "core/LocalizationManager.h"
#include "core/NotificationNames.h"
#include "platform/fake/FakeActivationPolicy.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeSystemNotifier.h"
#include "platform/fake/FakeSystemTray.h"

#include <QWidget>

#include <deque>
#include <memory>

namespace muralis::test {

inline WallpaperItem makeItem(const QString& id)
{
    WallpaperItem item;
    item.id = id;
    return item;
}

struct FakeProgram {
    FakeScheduler scheduler;
    FakeSystemNotifier notifier;
    FakeActivationPolicy policy;
    FakeSystemTray tray{true};
    NotificationCenter& center = NotificationCenter::defaultCenter();

    // Video wallpaper
    bool videoRunning = false;
    bool playing = true;
    bool muted = false;
    // Desktop icons and settings
    bool iconsHidden = false;
    bool intelligent = true;
    WallpaperSourceSet sources{WallpaperSource::online};
    WallpaperChangeMode mode = WallpaperChangeMode::random;
    QUrl localFolder;
    // Catalogue
    QList<WallpaperItem> results;
    std::function<void()> finishSearch; // the search waiting to end, if any

    QStringList calls;
    QList<WallpaperItem> itemsSet;
    QList<QUrl> filesSet;
    AppDelegate::Completion lastCompletion;
    QStringList successes;
    QStringList errors;
    QList<MenuItem> pagesShown;
    QList<MenuItem> windowsMade;
    std::deque<int> draws; // indices handed out by the random source, then 0
    std::vector<std::unique_ptr<QWidget>> windows;

    // Changes a video flag the way the manager does: later, then announces it.
    void videoStep(const QString& name, bool* flag, bool value)
    {
        calls.append(name);
        scheduler.runOnMain(nullptr, [this, flag, value] {
            *flag = value;
            center.post(NotificationNames::videoWallpaperStateChanged);
        });
    }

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

    AppDelegate::Services services()
    {
        AppDelegate::Services s;
        s.videoWallpapersRunning = [this] { return videoRunning; };
        s.isVideoPlaying = [this] { return playing; };
        s.isVideoMuted = [this] { return muted; };
        s.pauseVideoWallpaper = [this] { videoStep(QStringLiteral("pause"), &playing, false); };
        s.resumeVideoWallpaper = [this] { videoStep(QStringLiteral("resume"), &playing, true); };
        s.muteVideoWallpaper = [this] { videoStep(QStringLiteral("mute"), &muted, true); };
        s.unmuteVideoWallpaper = [this] { videoStep(QStringLiteral("unmute"), &muted, false); };
        s.isDesktopIconsHidden = [this] { return iconsHidden; };
        s.toggleDesktopIcons = [this] {
            calls.append(QStringLiteral("toggleDesktopIcons"));
            iconsHidden = !iconsHidden;
        };
        s.startMonitoring = [this] { calls.append(QStringLiteral("startMonitoring")); };
        s.stopMonitoring = [this] { calls.append(QStringLiteral("stopMonitoring")); };
        s.intelligentWallpaperControl = [this] { return intelligent; };
        s.wallpaperSources = [this] { return sources; };
        s.wallpaperChangeMode = [this] { return mode; };
        s.localWallpaperPath = [this] { return localFolder; };
        s.onlineWallpapers = [this] { return results; };
        s.searchWallpapers = [this](const QString& query, qint64 perPage, std::function<void()> finished) {
            calls.append(QStringLiteral("search %1 %2").arg(query, QString::number(perPage)));
            finishSearch = std::move(finished);
        };
        s.setWallpaper = [this](const WallpaperItem& item, AppDelegate::Completion completion) {
            itemsSet.append(item);
            lastCompletion = std::move(completion);
        };
        s.setLocalFileAsWallpaper = [this](const QUrl& file, AppDelegate::Completion completion) {
            filesSet.append(file);
            lastCompletion = std::move(completion);
        };
        s.showSuccess = [this](const QString& text) { successes.append(text); };
        s.showError = [this](const QString& text) { errors.append(text); };
        s.makeMainWindow = [this](MenuItem page) -> QWidget* {
            windowsMade.append(page);
            // Like the real window, titled and not yet shown.
            auto* window = new QWidget;
            window->resize(1280, 854);
            return window;
        };
        s.showPage = [this](QWidget*, MenuItem page) { pagesShown.append(page); };
        s.terminate = [this] { calls.append(QStringLiteral("terminate")); };
        s.randomIndex = [this](int count) {
            int index = 0;
            if (!draws.empty()) {
                index = draws.front();
                draws.pop_front();
            }
            return std::min(index, count - 1);
        };
        return s;
    }

    AppDelegate::Platform platform() { return AppDelegate::Platform{notifier, policy, tray, scheduler, center}; }

    std::unique_ptr<AppDelegate> makeDelegate(QStringList arguments = {},
                                              QString video = AppDelegate::wallpaperResource)
    {
        return std::make_unique<AppDelegate>(std::move(arguments), services(), platform(), std::move(video));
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
