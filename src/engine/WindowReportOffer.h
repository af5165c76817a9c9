#pragma once

#include "platform/WindowReportExtension.h"

#include <QObject>

namespace muralis {

class SystemNotifier;
class UserDefaults;

// Where the desktop lists its windows only to a shell extension of the program's
// own (GNOME Shell), the first video wallpaper that plays with the intelligent
// control on finds out whether the extension answers. Off, it asks the person, once
// ever, in a desktop notification whose button turns it on; missing, or on only
// from the next login, it says once, in plain words, why the video keeps playing
// under full-screen and maximized windows. Afterwards only the log says it.
class WindowReportOffer final : public QObject {
    Q_OBJECT
public:
    // The preference that records that the person was asked or told.
    static inline const QString OfferedKey = QStringLiteral("windowReportExtensionOffered");

    WindowReportOffer(WindowReportExtension& extension, SystemNotifier& notifier, UserDefaults& defaults,
                      QObject* parent = nullptr);

    // A video wallpaper plays with the intelligent control on. Once a run.
    void videoWallpaperStarted();

private:
    void act(WindowReportExtension::State state);
    void turnOn();
    // Says `textKey` in a desktop notification, the first time this program says any.
    bool tellOnce(const QString& textKey);

    WindowReportExtension& m_extension;
    SystemNotifier& m_notifier;
    UserDefaults& m_defaults;
    bool m_looked = false;
};

} // namespace muralis
