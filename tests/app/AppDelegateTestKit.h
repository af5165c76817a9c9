#pragma once

// The application delegate over the program's real services (built over fakes by
// a ServicesRig, read back through a ProgramRig) and a desktop that records what
// it was asked.

#include "app/AppDelegate.h"
#include "app/ContentView.h"
#include "app/ContentViewWithLaunchScreen.h"
#include "app/MainWindow.h"
#include "app/MuralisApp.h"
#include "app/PageRegistry.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "core/SettingsManager.h"
#include "engine/DesktopIconManager.h"
#include "engine/VideoWallpaperManager.h"
#include "engine/WindowMonitorManager.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeSystemNotifier.h"
#include "platform/fake/FakeSystemTray.h"
#include "support/ProgramRig.h"

#include <QRegularExpression>
#include <QWidget>

#include <deque>
#include <memory>

namespace muralis::test {

struct FakeProgram : ProgramRig {
    explicit FakeProgram(ServicesRig::Options options = {}) : ProgramRig(std::move(options))
    {
        rig.videoBackend.initialStatus = WallpaperPlayer::Status::ready;
    }

    FakeScheduler& scheduler = rig.scheduler;
    FakeSystemNotifier& notifier = rig.notifier;
    FakeSystemTray& tray = rig.tray;
    PageRegistry pages; // every page an empty panel
    // The owner of the main window the delegates are handed.
    MuralisApp scene{{QStringLiteral("muralis")}, rig.app(), pages};

    QStringList& terminations = rig.terminations; // one entry per request to end the program
    int backgroundEntries = 0;                    // the delegates' announcements of background mode
    std::deque<int>& draws = rig.draws;           // indices handed out by the random source, then 0
    QList<QPointer<QWidget>> windows;             // the main windows the test made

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

    // The main window, made by its owner on the wallpapers page (every page an empty panel).
    MainWindow* addPagedMainWindow(bool visible = true)
    {
        MainWindow* window = scene.makeMainWindow(MenuItem::wallpapers, false);
        if (visible)
            window->show();
        windows.append(window);
        return window;
    }
    QWidget* addMainWindow(bool visible = true) { return addPagedMainWindow(visible); }
    // The page a main window shows.
    static MenuItem pageOf(QWidget* window)
    {
        auto* main = qobject_cast<MainWindow*>(window);
        return main && main->content()->contentView() ? main->content()->contentView()->selectedMenuItem()
                                                      : MenuItem::wallpapers;
    }
    // The pages of the main windows the delegate had made.
    QList<MenuItem> windowsMade() const
    {
        QList<MenuItem> made;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<MainWindow*>(widget) && !windows.contains(widget))
                made.append(pageOf(widget));
        }
        return made;
    }

    std::unique_ptr<AppDelegate> makeDelegate(QStringList arguments = {})
    {
        auto delegate = std::make_unique<AppDelegate>(std::move(arguments), rig.app(), scene);
        QObject::connect(delegate.get(), &AppDelegate::appEnteredBackgroundMode, [this] { ++backgroundEntries; });
        return delegate;
    }
};

// The menu as text: one entry per item, "-" for a separator, a checked item
// followed by " [x]", an unchecked checkable one by " [ ]".
inline QStringList menuOutline(const QMenu* menu)
{
    QStringList outline;
    for (const QAction* action : menu->actions()) {
        if (!action->isVisible())
            continue; // what a tray host shows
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
