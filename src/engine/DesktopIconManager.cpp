/*
 * Keeps the user's choice to hide the desktop icons, remembers it in user defaults, and carries it
 * out through DesktopIcons, whose reads and writes run in the background through the scheduler. A
 * change runs a chain of steps: write, wait ApplyDelay, read again, wait VerifyDelay, compare,
 * then after RetryDelay write again, up to MaxRetries times. Every background answer first updates
 * m_available, which tells whether the switch is offered. m_changes counts the user's changes so
 * that an availability check started earlier drops its answer.
 */
#include "engine/DesktopIconManager.h"

#include "base/LogCategories.h"
#include "core/GlobalNotificationManager.h"
#include "core/LocalizationManager.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"

#include <QDebug>
#include <QPointer>
#include <QSysInfo>

namespace muralis {

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

DesktopIconManager::DesktopIconManager(DesktopIcons& icons, UserDefaults& defaults, Scheduler& scheduler,
                                       ErrorNotice showError, QObject* parent)
    : QObject(parent)
    , m_icons(icons)
    , m_defaults(defaults)
    , m_scheduler(scheduler)
    , m_showError(std::move(showError))
{
    qCInfo(lcEngine).noquote() << "OS Version:" << QSysInfo::prettyProductName();
    // The remembered flag is not applied at start: the desktop keeps what it has.
    loadSettings();
}

// Only a real change counts. m_changes rises so that a pending checkAvailability drops its answer.
// A first attempt (retry 0) is then scheduled and the flag is saved at once, before the desktop
// confirms it, so a later failure may overwrite the saved value.
void DesktopIconManager::setDesktopIconsHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    ++m_changes;
    emit isDesktopIconsHiddenChanged();
    applyDesktopIconsVisibility(0);
    saveSettings();
}

// Logs the flag after the change, so a toggle from shown logs hidden = true.
void DesktopIconManager::toggleDesktopIcons()
{
    setDesktopIconsHidden(!m_hidden);
    qCInfo(lcEngine).noquote() << "Desktop icons visibility toggled: hidden =" << yesNo(m_hidden);
}

// Adopts the desktop's current state into the flag without writing it back or saving it; the
// completion, if any, receives the resulting flag and the read's status.
void DesktopIconManager::syncWithSystemState(SyncCompletion completion)
{
    inBackground([](DesktopIcons& icons) { return icons.readVisible(); },
                 [this, completion = std::move(completion)](const DesktopIcons::Result& result) {
                     logRead(result);
                     // An unreadable or missing setting counts as icons shown.
                     const bool hidden = result.done() ? !result.visible : false;
                     if (hidden != m_hidden) {
                         assignWithoutApplying(hidden);
                         qCInfo(lcEngine).noquote() << "Synced state from system: hidden =" << yesNo(hidden);
                     }
                     if (completion)
                         completion(m_hidden, result.status);
                 });
}

// The counter is captured before the read, and if the user changed the switch meanwhile the answer
// is ignored. A failed read leaves the flag as it is, and nothing is saved here.
void DesktopIconManager::checkAvailability()
{
    const quint64 asked = m_changes;
    inBackground([](DesktopIcons& icons) { return icons.readVisible(); },
                 [this, asked](const DesktopIcons::Result& result) {
                     logRead(result);
                     if (asked != m_changes)
                         return;
                     if (result.status == DesktopIcons::Status::Unsupported)
                         assignWithoutApplying(false); // nothing hides the icons here
                     else if (result.done())
                         assignWithoutApplying(!result.visible);
                 });
}

void DesktopIconManager::loadSettings()
{
    // With no stored value the icons count as shown.
    assignWithoutApplying(m_defaults.boolean(QString::fromLatin1(HideDesktopIconsKey), false));
    qCInfo(lcEngine).noquote() << "Settings loaded: hideDesktopIcons =" << yesNo(m_hidden);
}

void DesktopIconManager::saveSettings()
{
    m_defaults.setValue(QString::fromLatin1(HideDesktopIconsKey), m_hidden);
    qCInfo(lcEngine).noquote() << "Settings saved: hideDesktopIcons =" << yesNo(m_hidden);
}

// Changes only the flag and tells listeners: no desktop write, no save and no rise of m_changes,
// so states adopted from the desktop never make a pending availability check drop its answer.
void DesktopIconManager::assignWithoutApplying(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    emit isDesktopIconsHiddenChanged();
}

// One attempt: write the setting (in the next main-loop turn, with the flag as it
// is then), read it again once it had time to apply, then check it 2 s later.
// Attempts are not merged: a change during an attempt starts another beside it,
// and every check compares with the flag as it is at that moment.
void DesktopIconManager::applyDesktopIconsVisibility(int retry)
{
    m_scheduler.runOnMain(this, [this, retry] { setDesktopIconsVisibility(!m_hidden, retry); });
}

// visible is captured by value for the background work, and retry travels along to the later steps
// so the count survives the whole chain.
void DesktopIconManager::setDesktopIconsVisibility(bool visible, int retry)
{
    qCInfo(lcEngine).noquote() << "Setting desktop icons visibility:" << (visible ? "visible" : "hidden");
    inBackground([visible](DesktopIcons& icons) { return icons.writeVisible(visible); },
                 [this, retry](const DesktopIcons::Result& result) { onWritten(result, retry); });
}

// Only Done moves the attempt on, to the reread after ApplyDelay with the same retry count; the
// other statuses end it.
void DesktopIconManager::onWritten(const DesktopIcons::Result& result, int retry)
{
    switch (result.status) {
    case DesktopIcons::Status::Unsupported:
        handleUnsupported(result);
        emit applyFinished(Outcome::Unsupported);
        return;
    case DesktopIcons::Status::Failed:
        // The desktop kept what it had: the user hears it, and the switch shows
        // the desktop's state again instead of a change that did not happen.
        qCWarning(lcEngine).noquote() << "Failed to set desktop icons visibility with" << result.setting << "-"
                                      << result.detail;
        reportFailure();
        // Reads the desktop again and takes its state, so the flag and the saved value match what
        // the desktop really shows.
        adoptDesktopState();
        emit applyFinished(Outcome::WriteFailed);
        return;
    case DesktopIcons::Status::Done:
        qCInfo(lcEngine).noquote() << "Desktop setting written:" << result.setting << "=" << result.detail;
        m_scheduler.runLater(ApplyDelay, this, [this, retry] { rereadSetting(retry); });
        return;
    }
}

void DesktopIconManager::rereadSetting(int retry)
{
    // Desktop settings apply live, so nothing is restarted: reading the setting
    // again confirms the desktop holds it.
    qCInfo(lcEngine).noquote() << "Reading the desktop setting again to apply desktop icons settings...";
    inBackground([](DesktopIcons& icons) { return icons.readVisible(); },
                 [this, retry](const DesktopIcons::Result& result) {
                     if (result.status == DesktopIcons::Status::Unsupported) {
                         handleUnsupported(result);
                         emit applyFinished(Outcome::Unsupported);
                         return;
                     }
                     // A failed read ends the attempt with ReadFailed; unlike a mismatch found
                     // later, it schedules no retry.
                     if (!result.done()) {
                         qCWarning(lcEngine).noquote() << "Error reading the desktop setting again:" << result.detail;
                         emit applyFinished(Outcome::ReadFailed);
                         return;
                     }
                     qCInfo(lcEngine).noquote() << "Desktop setting applied: visible =" << yesNo(result.visible);
                     // The value read here is only logged; the comparison with the flag happens in
                     // the verification.
                     m_scheduler.runLater(VerifyDelay, this, [this, retry] { verifyDesktopIconsState(retry); });
                 });
}

void DesktopIconManager::verifyDesktopIconsState(int retry)
{
    inBackground([](DesktopIcons& icons) { return icons.readVisible(); },
                 [this, retry](const DesktopIcons::Result& result) {
                     logRead(result);
                     // A failed or unsupported read counts as icons shown, the same default
                     // logRead reports.
                     const bool actualHidden = result.done() ? !result.visible : false;
                     if (m_hidden == actualHidden) {
                         qCInfo(lcEngine).noquote() << "The desktop icons are as asked: hidden =" << yesNo(m_hidden);
                         emit applyFinished(Outcome::Verified);
                         return;
                     }
                     qCWarning(lcEngine).noquote()
                         << QStringLiteral("The desktop icons are not as asked: hidden should be %1, is %2")
                                .arg(yesNo(m_hidden), yesNo(actualHidden));
                     // For a MaxRetries of 3: the first attempt runs with retry 0, mismatches
                     // schedule retries 1, 2 and 3, and a mismatch found with retry 3 gives up, so
                     // at most MaxRetries writes follow the first.
                     if (retry >= MaxRetries) {
                         qCWarning(lcEngine).noquote()
                             << QStringLiteral("Giving up after %1 retries: the desktop keeps hidden = %2")
                                    .arg(MaxRetries)
                                    .arg(yesNo(actualHidden));
                         reportFailure();
                         if (actualHidden != m_hidden) {
                             // Giving up means adopting the desktop's state and saving it, so the
                             // switch stops asking for what the desktop refuses.
                             assignWithoutApplying(actualHidden);
                             saveSettings();
                         }
                         emit applyFinished(Outcome::GaveUp);
                         return;
                     }
                     // The next attempt carries retry + 1 and starts the whole chain again from
                     // the write.
                     m_scheduler.runLater(RetryDelay, this, [this, retry] { retryDesktopIconsSetting(retry + 1); });
                 });
}

void DesktopIconManager::retryDesktopIconsSetting(int retry)
{
    qCInfo(lcEngine).noquote()
        << QStringLiteral("Retrying desktop icons setting... (%1 of %2)").arg(retry).arg(MaxRetries);
    applyDesktopIconsVisibility(retry);
}

// Passes the notice key, not a translated text; without a callback the failure is only logged.
void DesktopIconManager::reportFailure()
{
    if (m_showError)
        m_showError(QString::fromLatin1(FailedNoticeKey));
}

// Used after a failed write; a read that fails as well leaves the flag and the saved value
// untouched.
void DesktopIconManager::adoptDesktopState()
{
    inBackground([](DesktopIcons& icons) { return icons.readVisible(); },
                 [this](const DesktopIcons::Result& result) {
                     logRead(result);
                     if (!result.done())
                         return;
                     const bool hidden = !result.visible;
                     if (hidden != m_hidden) {
                         assignWithoutApplying(hidden);
                         saveSettings();
                     }
                 });
}

// Shared by the write and reread steps; the caller emits Unsupported after it.
void DesktopIconManager::handleUnsupported(const DesktopIcons::Result& result)
{
    qCWarning(lcEngine).noquote() << "Desktop icons cannot be hidden on this desktop:" << result.detail;
    if (m_showError)
        m_showError(QString::fromLatin1(UnsupportedNoticeKey));
    // Nothing hides the icons here, so the switch does not claim it does.
    if (m_hidden) {
        assignWithoutApplying(false);
        saveSettings();
    }
}

// Only logs: callers choose their own default for reads that did not finish.
void DesktopIconManager::logRead(const DesktopIcons::Result& result)
{
    switch (result.status) {
    case DesktopIcons::Status::Done:
        qCInfo(lcEngine).noquote() << QStringLiteral("Current desktop icons state: visible = %1, output: '%2'")
                                          .arg(yesNo(result.visible), result.detail);
        return;
    case DesktopIcons::Status::Failed:
        qCWarning(lcEngine).noquote() << "Error reading desktop icons state, defaulting to visible = true. Error:"
                                      << result.detail;
        return;
    case DesktopIcons::Status::Unsupported:
        qCInfo(lcEngine).noquote() << "No desktop icons setting on this desktop, defaulting to visible = true:"
                                   << result.detail;
        return;
    }
}

// work receives only the DesktopIcons reference, so the background task touches no member of this
// object besides it.
void DesktopIconManager::inBackground(std::function<DesktopIcons::Result(DesktopIcons&)> work,
                                      std::function<void(const DesktopIcons::Result&)> done)
{
    // The desktop's tools are asked on a worker; the answer comes back only while this lives.
    m_scheduler.runInBackground(
        this, [icons = &m_icons, work = std::move(work)] { return work(*icons); },
        [this, done = std::move(done)](DesktopIcons::Result result) {
            // Any answer other than Unsupported, Failed included, marks the switch as offered; the
            // signal fires only when that changes, and before done runs, so done sees the fresh
            // value.
            const bool available = result.status != DesktopIcons::Status::Unsupported;
            if (available != m_available) {
                m_available = available;
                qCInfo(lcEngine).noquote() << "Desktop icons switch offered:" << yesNo(available);
                emit availabilityChanged();
            }
            done(result);
        });
}

} // namespace muralis
