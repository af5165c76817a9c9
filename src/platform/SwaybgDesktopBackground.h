#pragma once

#include "platform/DesktopBackground.h"

#include <QStringList>

namespace muralis {

// Wayland compositors with the layer shell but no background of their own: one
// swaybg per output, started apart from the program so that the picture stays
// after it ends. A new picture's swaybg replaces the one the program started for
// that output before; their process ids are kept in a small state file, and only
// a process that is still such a swaybg is ever ended.
class SwaybgDesktopBackground final : public DesktopBackground {
public:
    // swaybg draws on the compositor at `waylandDisplay` (as WAYLAND_DISPLAY names it),
    // which also tells apart outputs of the same name on two compositors.
    explicit SwaybgDesktopBackground(QString waylandDisplay, QString stateFile = defaultStateFile());

    std::optional<QString> setImage(const QString& path, const Displays::Screen& screen) override;
    // swaybg is started with the path as text: a name that is not valid UTF-8 cannot be passed.
    std::optional<QString> refusesFile(const QString& path) const override;

    // In the user's runtime folder: process ids mean nothing after a restart.
    static QString defaultStateFile();
    // Whether process `pid` runs, is swaybg and draws on `output`.
    static bool isSwaybgFor(qint64 pid, const QString& output);

private:
    QString m_waylandDisplay;
    QString m_stateFile;
};

} // namespace muralis
