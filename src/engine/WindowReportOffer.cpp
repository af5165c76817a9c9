/*
 * Asks the extension for its state on the first video wallpaper of this object's life and acts on
 * the answer. The question or explanation is posted only while the OfferedKey preference is false,
 * and the key is set before posting, so afterwards later states reach only the log. The question's
 * button leads to turnOn, whose result may post an error or a next-login notice. Each asynchronous
 * callback holds a QPointer and does nothing once the offer is gone.
 */
#include "engine/WindowReportOffer.h"

#include "base/LogCategories.h"
#include "core/LocalizationManager.h"
#include "platform/SystemNotifier.h"
#include "platform/UserDefaults.h"

#include <QDebug>
#include <QPointer>

namespace muralis {

using State = WindowReportExtension::State;

WindowReportOffer::WindowReportOffer(WindowReportExtension& extension, SystemNotifier& notifier, UserDefaults& defaults,
                                     QObject* parent)
    : QObject(parent)
    , m_extension(extension)
    , m_notifier(notifier)
    , m_defaults(defaults)
{}

void WindowReportOffer::videoWallpaperStarted()
{
    // std::exchange returns the old flag and sets it, so only the first call per object starts a
    // lookup.
    if (std::exchange(m_looked, true))
        return;
    // The answer arrives later; if the offer was destroyed meanwhile, it is dropped.
    m_extension.findState([self = QPointer<WindowReportOffer>(this)](State state) {
        if (self)
            self->act(state);
    });
}

void WindowReportOffer::act(State state)
{
    switch (state) {
    case State::answering:
        return;
    case State::noShell:
        qCInfo(lcEngine).noquote() << "No GNOME Shell answers: the video wallpaper plays on under native windows";
        return;
    case State::notInstalled:
        // tellOnce returns false when the person was already asked or told; then only the log
        // speaks.
        if (!tellOnce(QStringLiteral("window_report_extension_missing")))
            qCInfo(lcEngine).noquote()
                << "The window list extension is not installed: the video wallpaper plays on under native windows";
        return;
    case State::onAfterLogin:
        if (!tellOnce(QStringLiteral("window_report_extension_next_login")))
            qCInfo(lcEngine).noquote() << "The window list extension runs from the next login";
        return;
    case State::off:
        if (m_defaults.value(OfferedKey).toBool()) {
            qCInfo(lcEngine).noquote() << "The window list extension is off (offered before): the video wallpaper "
                                          "plays on under native windows";
            return;
        }
        // Recorded before posting, so the question is not asked again even if the person ignores
        // it.
        m_defaults.setValue(OfferedKey, true);
        qCInfo(lcEngine).noquote() << "Asking to turn on the window list extension";
        m_notifier.post(
            L(QStringLiteral("app_name")), L(QStringLiteral("window_report_extension_question")),
            {L(QStringLiteral("window_report_extension_turn_on")), [self = QPointer<WindowReportOffer>(this)] {
                 if (self)
                     self->turnOn();
             }});
        return;
    }
}

void WindowReportOffer::turnOn()
{
    qCInfo(lcEngine).noquote() << "The person turns on the window list extension";
    // An error is shown with its text put in place of {error}. A change that waits for the next
    // login says so. Plain success posts nothing.
    m_extension.turnOn([self = QPointer<WindowReportOffer>(this)](WindowReportExtension::TurnOnResult result) {
        if (!self)
            return;
        if (result.error)
            self->m_notifier.post(
                L(QStringLiteral("app_name")),
                L(QStringLiteral("window_report_extension_failed")).replace(QStringLiteral("{error}"), *result.error));
        else if (result.afterLogin)
            self->m_notifier.post(L(QStringLiteral("app_name")),
                                  L(QStringLiteral("window_report_extension_next_login")));
    });
}

bool WindowReportOffer::tellOnce(const QString& textKey)
{
    // Returns true only when it posted the notification.
    if (m_defaults.value(OfferedKey).toBool())
        return false;
    m_defaults.setValue(OfferedKey, true);
    m_notifier.post(L(QStringLiteral("app_name")), L(textKey));
    return true;
}

} // namespace muralis
