#pragma once

#include "platform/LoginItems.h"

#include <QStringList>

namespace muralis {

// Launch at login as an XDG autostart entry ("<autostart folder>/muralis.desktop")
// that runs the program by its absolute path with "-launched-at-login", and names
// the application's icon (see AppIdentity::iconFor). The entry is written only when
// it is missing or differs, and removed only when present. Without a program (empty
// path) nothing is registered. An entry whose program no longer exists is broken:
// not enabled, and rewritten by the next setEnabled(true).
class XdgAutostartLoginItems final : public LoginItems {
public:
    static constexpr auto EntryName = "muralis.desktop";

    XdgAutostartLoginItems(QString autostartFolder, QString executable, QString displayName);
    // This program's entry in the user's autostart folder.
    static XdgAutostartLoginItems forThisProgram();

    QString entryPath() const;
    // The entry's text for the current executable.
    QString entryText() const;

    bool isEnabled() const override;
    bool isBroken() const override;
    std::optional<QString> setEnabled(bool enabled) override;

    // One argument of an Exec line, quoted by the desktop-entry rules: in double
    // quotes, with ", `, $ and \ escaped, then escaped again as a string value, and
    // "%" written "%%".
    static QString quoteExecArgument(const QString& argument);
    // The program an entry's text starts: the first argument of its Exec line, with
    // the quoting above undone, looked up on the PATH when it is a bare name. Empty
    // when the entry names none.
    static QString programOf(const QString& entryText);

private:
    QString m_folder;
    QString m_executable;
    QString m_displayName;
};

} // namespace muralis
