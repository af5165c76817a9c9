#pragma once

#include "platform/DesktopIcons.h"
#include "platform/ExternalTool.h"

#include <QMutex>
#include <QStringList>

#include <optional>

namespace muralis {

// The desktop-icon setting of the running Linux desktop:
// - GNOME Shell: the desktop-icons shell extension (DING and its forks) switched on
//   and off with gnome-extensions; without one the desktop has no icons, and no
//   setting. GNOME Flashback: its own "show-icons", else "show-desktop-icons" of
//   org.gnome.desktop.background, through gsettings;
// - Cinnamon: Nemo's "desktop-layout" ("false::false" draws no icons) or, on older
//   Nemo, its "show-desktop-icons", through gsettings;
// - MATE: Caja's "show-desktop-icons" of org.mate.background;
// - XFCE: xfconf's /desktop-icons/style of the xfce4-desktop channel (0 = none).
// Anything else is unsupported: KDE Plasma's folder view has no setting that hides
// its icons. Every tool runs with an argument list and a time-out.
class LinuxDesktopIcons final : public DesktopIcons {
public:
    explicit LinuxDesktopIcons(QString currentDesktop);

    Result readVisible() override;
    Result writeVisible(bool visible) override;

    // XDG_CURRENT_DESKTOP of this process.
    static QString currentDesktopFromEnvironment();

private:
    enum class Kind { GSettingsBoolean, NemoLayout, XfceStyle, ShellExtension };
    struct Setting {
        Kind kind = Kind::GSettingsBoolean;
        QString schema; // gsettings schema (of a shell extension: its own); empty for xfconf
        QString key;    // the key, xfconf property, or shell extension's uuid
        QString describe() const;
    };
    struct Candidate {
        Kind kind;
        const char* schema;
        const char* key;
    };

    // The setting of this desktop, detected on first use. A detection that failed
    // (a tool timed out) is tried again next time; an unsupported desktop is final.
    std::optional<Setting> setting(Result& failure);
    std::optional<Setting> detect(Result& failure);
    QList<Candidate> candidates() const;

    Result read(const Setting& s);
    Result write(const Setting& s, bool visible);

    const QString m_desktop;
    QMutex m_mutex;
    bool m_detected = false;
    std::optional<Setting> m_setting;
    Result m_unsupported; // the answer once the desktop turned out to have no setting
    // What a hide replaced, so that showing brings the user's own choice back.
    QString m_previousNemoLayout;
    int m_previousXfceStyle = 0;
};

} // namespace muralis
