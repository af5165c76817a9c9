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
// the newest one only, beside a note of the picture chosen for each screen
// ("screens.json"), so that a composition is made again when the monitors change,
// also after a restart.
//
// GNOME's overview and lock screen show that picture, never a video over the
// desktop: while a video plays, a still of it is the picture of its screens (kept
// in `stillFolder`), and the chosen pictures come back when it ends.
class GnomeDesktopBackground final : public DesktopBackground {
public:
    // `composeFolder` empty: "SpannedWallpapers" in the program's data folder;
    // `stillFolder` empty: "VideoStills" in the program's cache folder.
    explicit GnomeDesktopBackground(QString composeFolder = {}, QString stillFolder = {});

    std::optional<QString> setImage(const QString& path, const Displays::Screen& screen) override;
    std::optional<QString> setImageAmong(const QString& path, const Displays::Screen& screen,
                                         const QList<Displays::Screen>& allScreens) override;
    std::optional<QString> followScreens(const QList<Displays::Screen>& allScreens) override;

    bool showsPictureBeyondTheDesktop() const override { return true; }
    QString currentPicture() override;
    std::optional<QString> showVideoStill(const QString& stillPath, const QList<Displays::Screen>& screens,
                                          const QList<Displays::Screen>& allScreens) override;
    std::optional<QString> endVideoStill(const QString& kept, const QList<Displays::Screen>& allScreens) override;

    // A text as a GVariant string literal, the form gsettings reads its values in.
    static QString gvariantString(const QString& text);
    // The text of a GVariant string as gsettings prints it ('...' or "..."); empty otherwise.
    static QString parseGVariantString(const QString& printed);

private:
    using Sources = QHash<quint32, QString>; // a picture for each screen, by display number

    std::optional<QString> setPicture(const QString& path, const QString& option,
                                      const std::optional<QString>& darkPath = std::nullopt);
    std::optional<QString> setUris(const QString& uri, const QString& option, const QString& darkUri);
    std::optional<QString> composeAndSet(const QString& path, const Displays::Screen& screen,
                                         const QList<Displays::Screen>& screens);
    // Shows `sources` on `screens`: the one picture zoomed when they are all the same,
    // else one picture composed across them, written into `folder`; a screen whose
    // source is empty or unreadable takes its part of `previous` (a source that is
    // `required` must read). `shown` is what GNOME shows then.
    std::optional<QString> showSources(const Sources& sources, const QList<Displays::Screen>& screens,
                                       const QString& folder, const QImage& previous, const QString& required,
                                       QString* shown);
    // The chosen pictures for `screens`: kept for the screens still attached, found
    // again for the ones that come back, the most common one for a screen never seen.
    Sources sourcesFor(const QList<Displays::Screen>& screens) const;
    // Takes `sources` as the pictures of the attached `screens`; the screens gone keep theirs aside.
    void keepSources(const Sources& sources, const QList<Displays::Screen>& screens);
    // The spanned picture GNOME shows now, stretched over `bounds` as GNOME does; null when none.
    QImage shownSpannedPicture(const QRect& bounds) const;
    // Whether GNOME still shows what this object showed last.
    bool showsOwnPicture();
    QString readKey(const QString& key) const;
    bool hasDarkKey();
    // Removes the compositions in `folder` but `kept`.
    void removeComposedBut(const QString& folder, const QString& kept) const;
    QString stateFile() const;
    void loadState();
    void saveState() const;
    static QRect bounds(const QList<Displays::Screen>& screens);
    static bool sameLayout(const QList<Displays::Screen>& a, const QList<Displays::Screen>& b);

    QString m_composeFolder;
    QString m_stillFolder;
    QMutex m_mutex;
    std::optional<bool> m_hasDarkKey;
    QMutex m_composeMutex; // one picture change at a time; guards what follows
    QString m_shownPath;   // what this object had GNOME show last: a picture, a composition or a still
    bool m_stillShown = false;
    Sources m_screenSources;           // the picture chosen for each attached screen, set through this object
    Sources m_awaySources;             // the same for screens that went away
    bool m_sourcesFromDesktop = false; // read from a picture chosen elsewhere, not chosen through this object
    QList<Displays::Screen> m_layout;  // the screens m_shownPath was made for
};

} // namespace muralis
