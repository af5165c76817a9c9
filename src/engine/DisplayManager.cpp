/*
 * Keeps the list of attached displays and turns a wallpaper target into the screens it covers. The
 * constructor schedules the first rebuild and follows the platform's screensChanged signal; a
 * burst of those signals is answered by one scheduled rebuild, after which
 * screenConfigurationChanged is emitted. Each rebuild names every screen, sorts main first and
 * then by name, replaces the list and announces both properties. screens() and mainScreen() ask
 * the system again rather than reading the cached list, so they also see screens the list has not
 * caught up with.
 */
#include "engine/DisplayManager.h"

#include "base/LogCategories.h"
#include "core/LocalizationManager.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <utility>

namespace muralis {

DisplayManager::DisplayManager(Displays& displays, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_displays(displays)
    , m_scheduler(scheduler)
{
    // The first list is built through the same scheduled rebuild as every later one.
    refreshDisplays();
    connect(&m_displays, &Displays::screensChanged, this, &DisplayManager::displayConfigurationChanged);
}

void DisplayManager::refreshDisplays()
{
    m_scheduler.runOnMain(this, [this] { updateAvailableDisplays(); });
}

void DisplayManager::displayConfigurationChanged()
{
    // Announced once the list is rebuilt, so that those who hear it read the new one;
    // one change of the screens comes as several signals, answered by one rebuild.
    if (std::exchange(m_screensChangePending, true))
        return;
    // The flag is cleared before the rebuild, so a signal that comes during or after it schedules
    // a further rebuild instead of being lost.
    m_scheduler.runOnMain(this, [this] {
        m_screensChangePending = false;
        updateAvailableDisplays();
        emit screenConfigurationChanged();
    });
}

// An unnamed main screen is "built_in_display" only when it has a nonzero number and is built in,
// so one with number 0 is "main_display". Other unnamed screens get their index in the system's
// order, main screen included: the screen at index 2 becomes external_display with {number}
// replaced by "2".
QString DisplayManager::displayName(const Displays::Screen& screen, bool isMain, int position)
{
    if (!screen.name.isEmpty())
        return screen.name;
    if (isMain)
        return L(screen.number != 0 && screen.builtIn ? QStringLiteral("built_in_display")
                                                      : QStringLiteral("main_display"));
    return L(QStringLiteral("external_display")).replace(QStringLiteral("{number}"), QString::number(position));
}

void DisplayManager::sortDisplays(QList<DisplayInfo>& displays)
{
    // Example: [B external, A external, M main] becomes [M, A, B]; two externals with the same
    // name keep the system's order.
    std::stable_sort(displays.begin(), displays.end(), [](const DisplayInfo& a, const DisplayInfo& b) {
        if (a.isMain != b.isMain)
            return a.isMain;
        return a.name < b.name;
    });
}

// The index i is used for isMain and the displayed number before sorting, so both follow the
// system's order. Both signals are emitted on every rebuild, even when nothing changed.
void DisplayManager::updateAvailableDisplays()
{
    const QList<Displays::Screen> screens = m_displays.screens();
    const int mainIndex = m_displays.mainScreenIndex();
    QList<DisplayInfo> displays;
    for (int i = 0; i < screens.size(); ++i) {
        const Displays::Screen& screen = screens.at(i);
        DisplayInfo info;
        info.id = screen.number;
        info.isMain = i == mainIndex;
        info.name = displayName(screen, info.isMain, i);
        info.screen = screen;
        displays.append(info);
    }
    sortDisplays(displays);
    m_availableDisplays = displays;
    // Counts every listed screen, including ones without an area, which screens() leaves out.
    m_hasMultipleDisplays = m_availableDisplays.size() >= 2;
    emit availableDisplaysChanged();
    emit hasMultipleDisplaysChanged();
}

QList<DisplayTarget> DisplayManager::allTargets() const
{
    QList<DisplayTarget> targets{DisplayTarget::all()};
    for (const DisplayInfo& display : m_availableDisplays)
        targets.append(DisplayTarget::specific(display));
    return targets;
}

QList<Displays::Screen> DisplayManager::screens(const DisplayTarget& target) const
{
    const QList<Displays::Screen> current = m_displays.screens();
    QList<Displays::Screen> result;
    if (target.isAll()) {
        for (const Displays::Screen& screen : current)
            if (screen.hasArea())
                result.append(screen);
        return result;
    }
    // Looked up again by number: the screen may have gone or changed since the list was built.
    for (const Displays::Screen& screen : current)
        if (screen.number == target.display().id && screen.hasArea())
            return {screen};
    qCWarning(lcEngine).noquote() << "The chosen display is gone or has no area; using the main display";
    // Falls back to the main screen; if that has no area either, the result is empty.
    if (const std::optional<Displays::Screen> main = mainScreen())
        result.append(*main);
    return result;
}

std::optional<Displays::Screen> DisplayManager::mainScreen() const
{
    const QList<Displays::Screen> current = m_displays.screens();
    const int mainIndex = m_displays.mainScreenIndex();
    // A negative or out-of-range index, or a main screen without an area, gives no screen.
    if (mainIndex < 0 || mainIndex >= current.size() || !current.at(mainIndex).hasArea())
        return std::nullopt;
    return current.at(mainIndex);
}

} // namespace muralis
