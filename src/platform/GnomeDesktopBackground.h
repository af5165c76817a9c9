#pragma once

#include "platform/DesktopBackground.h"

#include <QMutex>

namespace muralis {

// GNOME and the desktops that share its settings: picture-uri (and, where the
// schema has it, picture-uri-dark) of org.gnome.desktop.background, as file URIs,
// through gsettings. GNOME shows one image on every screen.
class GnomeDesktopBackground final : public DesktopBackground {
public:
    std::optional<QString> setImage(const QString& path, const Displays::Screen& screen) override;

    // A text as a GVariant string literal, the form gsettings reads its values in.
    static QString gvariantString(const QString& text);

private:
    bool hasDarkKey();
    QMutex m_mutex;
    std::optional<bool> m_hasDarkKey;
};

} // namespace muralis
