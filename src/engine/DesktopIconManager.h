#pragma once

#include "platform/DesktopIcons.h"

#include <QObject>

#include <chrono>
#include <functional>

namespace muralis {

class Scheduler;
class UserDefaults;

// The desktop-icon switch. Its flag says whether the desktop's icons are to be
// hidden; each change writes the desktop environment's own setting, reads it back
// a little later and writes it again when the desktop did not take it, a bounded
// number of times. When the desktop refuses the change or never takes it, an error
// notice says so and the flag goes back to the desktop's state. The flag is
// remembered under "hideDesktopIcons". Whether the switch acts at all (the desktop
// has such a setting) is learnt from the desktop's first answer; a desktop without
// one is not offered the switch.
class DesktopIconManager final : public QObject {
    Q_OBJECT
public:
    // How one attempt to bring the desktop in line with the flag ended.
    enum class Outcome {
        Verified,    // the desktop reports the state the flag asks for
        Unsupported, // the desktop has no icon setting: the flag went back to false
        WriteFailed, // the setting could not be written
        ReadFailed,  // the setting was written but could not be read again
        GaveUp,      // the desktop kept another state through every retry
    };
    Q_ENUM(Outcome)

    // Shows an error notice with the text of a string-table key.
    using ErrorNotice = std::function<void(const QString& textKey)>;
    // Called with the flag after a sync, and the status of the desktop's answer.
    using SyncCompletion = std::function<void(bool hidden, DesktopIcons::Status status)>;

    static constexpr auto HideDesktopIconsKey = "hideDesktopIcons";
    // Text key of the notice shown when this desktop has no icon setting.
    static constexpr auto UnsupportedNoticeKey = "desktop_icons_unsupported";
    // Text key of the notice shown when the desktop did not take a change.
    static constexpr auto FailedNoticeKey = "desktop_icons_change_failed";
    // The desktop setting applies live; this short pause stands where a restart was.
    static constexpr std::chrono::milliseconds ApplyDelay{500};
    static constexpr std::chrono::milliseconds VerifyDelay{2000};
    static constexpr std::chrono::milliseconds RetryDelay{1000};
    // Repetitions of one change after its first attempt, before the switch gives up.
    static constexpr int MaxRetries = 3;

    // `showError` puts a notice in front of the user (the production instance uses
    // the application's notice centre).
    DesktopIconManager(DesktopIcons& icons, UserDefaults& defaults, Scheduler& scheduler, ErrorNotice showError,
                       QObject* parent = nullptr);

    bool isDesktopIconsHidden() const { return m_hidden; }
    // Whether this desktop has an icon setting the switch acts on: false once an
    // answer of the desktop said it has none, true again once one said it has.
    // Unknown until the desktop first answered (a sync finds out), and then true.
    bool isAvailable() const { return m_available; }
    // A different value is applied to the desktop and remembered; the same value does nothing.
    void setDesktopIconsHidden(bool hidden);
    void toggleDesktopIcons();
    // Adopts the desktop's actual state without applying or remembering it.
    void syncWithSystemState(SyncCompletion completion = {});
    // Asks the desktop whether it has an icon setting (isAvailable) and adopts its
    // state as a sync does, unless the switch changed meanwhile.
    void checkAvailability();

    void loadSettings();
    void saveSettings();

signals:
    void isDesktopIconsHiddenChanged();
    void availabilityChanged();
    // Each attempt started by a change (and each of its retries) ends with one of these.
    void applyFinished(DesktopIconManager::Outcome outcome);

private:
    void applyDesktopIconsVisibility(int retry);
    void setDesktopIconsVisibility(bool visible, int retry);
    void onWritten(const DesktopIcons::Result& result, int retry);
    void rereadSetting(int retry);
    void verifyDesktopIconsState(int retry);
    void retryDesktopIconsSetting(int retry);
    void handleUnsupported(const DesktopIcons::Result& result);
    void reportFailure();
    // Reads the desktop's state and makes the flag (and what is remembered) match it.
    void adoptDesktopState();
    // Runs `work` off the main thread and hands its result to `done` on the main thread.
    void inBackground(std::function<DesktopIcons::Result(DesktopIcons&)> work,
                      std::function<void(const DesktopIcons::Result&)> done);
    static void logRead(const DesktopIcons::Result& result);
    void assignWithoutApplying(bool hidden);

    DesktopIcons& m_icons;
    UserDefaults& m_defaults;
    Scheduler& m_scheduler;
    ErrorNotice m_showError;
    bool m_hidden = false;
    bool m_available = true;
    // Counts the switch's changes: an answer to a question asked before the last
    // change does not overrule it.
    quint64 m_changes = 0;
};

} // namespace muralis
