// The video wallpaper follows the screens: when they change, the video that plays
// goes on where a screen stayed, comes to a screen added while it plays on every
// display, and leaves a screen that went away. A video for one display ends, and is
// forgotten, when that display goes.
#include "engine/VideoWallpaperManager.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "engine/DisplayManager.h"
#include "engine/VideoWallpaperLoads.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace muralis {
namespace {

const QString kScreenGone = QStringLiteral("the screen went away while its video loaded");
const QString kStillShown = QStringLiteral("a still picture took the screen while its video loaded");

} // namespace

void VideoWallpaperManager::observeScreenConfiguration()
{
    qCInfo(lcVideo).noquote() << QStringLiteral("Following screen changes");
    m_scheduler.runOnMain(this, [this] {
        if (m_observingScreens)
            return; // one watch does what several would
        m_observingScreens = true;
        connect(&m_displays, &DisplayManager::screenConfigurationChanged, this,
                &VideoWallpaperManager::screenConfigurationChanged);
    });
}

void VideoWallpaperManager::screenConfigurationChanged()
{
    // One change of the screens comes as several signals: they are followed once, in
    // a later turn, on the screens as they are then.
    if (std::exchange(m_screensChangePending, true))
        return;
    m_scheduler.runOnMain(this, [this] {
        m_screensChangePending = false;
        followScreens();
    });
}

void VideoWallpaperManager::forgetVideoWallpaper(const DisplayTarget& target)
{
    m_memory.forgetOn(target);
    // A video that shows nowhere now (every screen went) does not come back over the
    // still picture that took its place.
    if (m_wallpaperWindows.empty() && m_loading.isEmpty() && !m_memory.remembered())
        m_current.reset();
}

void VideoWallpaperManager::stillPictureShown(const QList<quint32>& displays, bool everyDisplay)
{
    if (displays.isEmpty() && !everyDisplay)
        return;
    QList<quint32> attached;
    for (const Displays::Screen& screen : m_displays.screens(DisplayTarget::all()))
        attached.append(screen.number);
    if (everyDisplay)
        m_memory.forgetOn(DisplayTarget::all());
    else
        m_memory.leaveOut(displays, attached);
    if (!m_current) {
        if (m_wallpaperWindows.empty() && m_loading.isEmpty() && !m_memory.remembered())
            m_current.reset();
        return;
    }

    bool endsEverywhere = everyDisplay || (m_current->display && displays.contains(*m_current->display));
    if (!endsEverywhere && !m_current->display) {
        QList<quint32>& leftOut = m_current->options.leftOut;
        for (const quint32 id : displays)
            if (!leftOut.contains(id))
                leftOut.append(id);
        endsEverywhere
            = std::all_of(attached.cbegin(), attached.cend(), [&](quint32 id) { return leftOut.contains(id); });
    }
    if (endsEverywhere) {
        qCInfo(lcVideo).noquote() << QStringLiteral("A still picture shows where the video wallpaper played; it stops");
        performStop(true);
        return;
    }
    if (m_current->display)
        return; // it plays on another display

    bool changed = false;
    for (const quint32 id : displays) {
        if (m_displayWindowMap.contains(id)) {
            qCInfo(lcVideo).noquote() << QStringLiteral("A still picture shows on display ") + QString::number(id)
                    + QStringLiteral(": its video wallpaper ends, the other displays play on");
            endDisplay(id);
            changed = true;
        }
    }
    const QList<std::shared_ptr<ScreenLoad>> loading = m_loading;
    for (const auto& load : loading) {
        if (!load->handled && displays.contains(load->screen.number))
            finishScreen(load, false, kStillShown);
    }
    if (m_isPlaying && m_pausedDisplays.size() >= m_displayPlayerMap.size())
        m_isPlaying = false;
    if (changed)
        emit stateChanged();
}

void VideoWallpaperManager::followScreens()
{
    if (!m_current)
        return;
    const QList<Displays::Screen> attached = m_displays.screens(DisplayTarget::all());
    const auto isAttached = [&attached](quint32 id) {
        return std::any_of(attached.cbegin(), attached.cend(), [id](const auto& s) { return s.number == id; });
    };

    if (const std::optional<quint32> display = m_current->display) {
        if (isAttached(*display)) {
            const auto screen = std::find_if(attached.cbegin(), attached.cend(),
                                             [&](const Displays::Screen& s) { return s.number == *display; });
            refitDisplay(*display, *screen);
            return;
        }
        // Its one display went away. A video that still loads ends as a failed start;
        // one that played is forgotten, and the person learns why it is gone.
        const bool played = !m_wallpaperWindows.empty();
        const QString filePath = m_current->filePath;
        const QString name = m_current->displayName;
        qCWarning(lcVideo).noquote() << QStringLiteral("The display the video wallpaper played on went away (") + name
                + QStringLiteral("); the video stops")
                + (played ? QStringLiteral(" and is forgotten: ") : QStringLiteral(": ")) + quotedFileName(filePath);
        performStop(played);
        if (played)
            emit playingDisplayWentAway(filePath, name);
        return;
    }

    bool changed = false;
    const QList<quint32> shown = m_displayWindowMap.keys();
    for (const quint32 id : shown) {
        if (!isAttached(id)) {
            qCInfo(lcVideo).noquote() << QStringLiteral("Display ") + QString::number(id)
                    + QStringLiteral(" went away: its video wallpaper ends, the other displays play on");
            endDisplay(id);
            changed = true;
        }
    }
    const QList<std::shared_ptr<ScreenLoad>> loading = m_loading;
    for (const auto& load : loading) {
        if (!load->handled && !isAttached(load->screen.number))
            finishScreen(load, false, kScreenGone);
    }

    QList<Displays::Screen> added;
    for (const Displays::Screen& screen : attached) {
        if (m_displayWindowMap.contains(screen.number)) {
            refitDisplay(screen.number, screen);
            continue;
        }
        const bool loads = std::any_of(m_loading.cbegin(), m_loading.cend(),
                                       [&](const auto& load) { return load->screen.number == screen.number; });
        // A display where a still picture took the video's place keeps its picture.
        if (!loads && !m_current->options.leftOut.contains(screen.number))
            added.append(screen);
    }

    // What still plays: nothing, or only displays the window monitor holds paused.
    if (m_isPlaying && m_pausedDisplays.size() >= m_displayPlayerMap.size()) {
        m_isPlaying = false;
        changed = true;
    }
    if (changed)
        emit stateChanged();
    if (!added.isEmpty())
        extendTo(added);
}

void VideoWallpaperManager::endDisplay(quint32 displayID)
{
    WallpaperPlayer* player = m_displayPlayerMap.take(displayID);
    WallpaperWindow* window = m_displayWindowMap.take(displayID);
    m_displayScreens.remove(displayID);
    m_pausedDisplays.remove(displayID);
    if (player) {
        QObject::disconnect(player, nullptr, this, nullptr);
        player->pause();
        player->release();
    }
    if (window)
        window->close();
    // The window goes before its player: it shows the player.
    std::erase_if(m_wallpaperWindows, [window](const auto& w) { return w.get() == window; });
    std::erase_if(m_players, [player](const auto& p) { return p.get() == player; });
}

void VideoWallpaperManager::refitDisplay(quint32 displayID, const Displays::Screen& screen)
{
    WallpaperWindow* window = m_displayWindowMap.value(displayID);
    WallpaperPlayer* player = m_displayPlayerMap.value(displayID);
    if (!window || !player)
        return;
    const Displays::Screen before = m_displayScreens.value(displayID);
    const bool resized
        = before.geometry.size() != screen.geometry.size() || before.devicePixelRatio != screen.devicePixelRatio;
    const bool moved = before.geometry.topLeft() != screen.geometry.topLeft();
    if (!resized && (!moved || window->followsScreenPosition())) {
        m_displayScreens.insert(displayID, screen);
        return;
    }
    qCInfo(lcVideo).noquote() << QStringLiteral("Display ") + QString::number(displayID)
            + QStringLiteral(" changed its place or size: its video wallpaper window is made again");
    // In its place in the list, beside its player; the old window goes first, so the
    // player shows on one window at a time.
    const auto slot = std::find_if(m_wallpaperWindows.begin(), m_wallpaperWindows.end(),
                                   [window](const auto& w) { return w.get() == window; });
    window->close();
    m_displayWindowMap.remove(displayID);
    if (slot == m_wallpaperWindows.end())
        return;
    slot->reset();
    std::unique_ptr<WallpaperWindow> replacement = m_backend.createWindow(screen, *player);
    if (!replacement || !replacement->errorString().isEmpty()) {
        qCWarning(lcVideo).noquote() << QStringLiteral("The video cannot be shown on the changed display ")
                + QString::number(displayID) + QStringLiteral(": ")
                + (replacement ? replacement->errorString() : QString());
        if (replacement)
            replacement->close();
        m_wallpaperWindows.erase(slot);
        endDisplay(displayID);
        if (m_isPlaying && m_pausedDisplays.size() >= m_displayPlayerMap.size())
            m_isPlaying = false;
        emit stateChanged();
        return;
    }
    m_displayWindowMap.insert(displayID, replacement.get());
    m_displayScreens.insert(displayID, screen);
    *slot = std::move(replacement);
}

void VideoWallpaperManager::extendTo(const QList<Displays::Screen>& screens)
{
    QStringList names;
    for (const Displays::Screen& screen : screens)
        names.append(screen.name);
    qCInfo(lcVideo).noquote() << QStringLiteral("The video wallpaper comes to the added screens: ")
            + names.join(QStringLiteral(", "));
    auto start = std::make_shared<StartState>();
    start->filePath = m_current->filePath;
    start->extension = true;
    // As the video plays now: paused by the person, muted.
    start->options = {m_pausedByUser, m_isMuted, {}};
    start->screenCount = screens.size();
    // A screen the video could not come to (its output not known yet) is tried again
    // a moment later, a few times; the screens it came to are tried no more.
    QPointer<VideoWallpaperManager> self(this);
    start->completion = [self, screens](bool, std::optional<QString>) {
        if (!self)
            return;
        bool retry = false;
        for (const Displays::Screen& screen : screens) {
            if (self->m_displayWindowMap.contains(screen.number)) {
                self->m_extensionRetries.remove(screen.number);
                continue;
            }
            int& tries = self->m_extensionRetries[screen.number];
            if (tries < ExtensionRetries) {
                ++tries;
                retry = true;
            } else {
                qCWarning(lcVideo).noquote()
                    << QStringLiteral("The video wallpaper could not come to the added screen ") + screen.name;
            }
        }
        if (retry)
            self->m_scheduler.runLater(ExtensionRetryDelay, self, [self] { self->screenConfigurationChanged(); });
    };
    for (int i = 0; i < screens.size(); ++i) {
        auto load = std::make_shared<ScreenLoad>();
        load->start = start;
        load->position = i;
        load->screen = screens.at(i);
        createWallpaper(load, start->filePath);
    }
}

} // namespace muralis
