#pragma once

#include "platform/DesktopBackground.h"

#include <QHash>
#include <QMutex>

namespace muralis {

// GNOME and the desktops that share its settings: picture-uri (and, where the
// schema has it, picture-uri-dark) of org.gnome.desktop.background, as file URIs,
// through gsettings.
//
// GNOME shows one picture for all monitors. A picture for every screen is shown
// "zoom"ed (filling each); a picture for one screen of several becomes one picture
// "spanned" across them all, composed from the new picture on that screen and what
// the others show now (their parts of an earlier spanned picture, or the single
// picture they all showed). The composed pictures are kept in `composeFolder`,
// the newest one only.
class GnomeDesktopBackground final : public DesktopBackground {
public:
    // `composeFolder` empty: "SpannedWallpapers" in the program's data folder.
    explicit GnomeDesktopBackground(QString composeFolder = {});

    std::optional<QString> setImage(const QString& path, const Displays::Screen& screen) override;
    std::optional<QString> setImageAmong(const QString& path, const Displays::Screen& screen,
                                         const QList<Displays::Screen>& allScreens) override;

    // A text as a GVariant string literal, the form gsettings reads its values in.
    static QString gvariantString(const QString& text);
    // The text of a GVariant string as gsettings prints it ('...' or "..."); empty otherwise.
    static QString parseGVariantString(const QString& printed);

private:
    std::optional<QString> setPicture(const QString& path, const QString& option);
    std::optional<QString> composeAndSet(const QString& path, const Displays::Screen& screen,
                                         const QList<Displays::Screen>& allScreens);
    QString readKey(const QString& key) const;
    bool hasDarkKey();
    void removeComposedPicturesBut(const QString& kept) const;

    QString m_composeFolder;
    QMutex m_mutex;
    std::optional<bool> m_hasDarkKey;
    QMutex m_composeMutex;                   // one picture change at a time
    QString m_composedPath;                  // the spanned picture this object set last
    QHash<quint32, QString> m_screenSources; // what each screen shows in it, by display number
};

} // namespace muralis
