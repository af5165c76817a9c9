#pragma once

#include "platform/FilePanels.h"

class QFileDialog;

namespace muralis {

// Open panels as QFileDialogs over the active window: the folder panel modal, the
// file panel window-modal without blocking. With `Chooser::desktops` the dialog is
// the desktop's own where the platform theme has one (the XDG desktop portal's);
// Qt's own dialog reads in the application's layout direction and language, with
// paths left to right.
class QtFilePanels final : public FilePanels {
public:
    static inline const QString FolderPanelName = QStringLiteral("folderPanel");
    static inline const QString FilePanelName = QStringLiteral("filePanel");

    enum class Chooser { qts, desktops };
    explicit QtFilePanels(Chooser chooser = Chooser::qts) : m_chooser(chooser) {}
    // The desktop's own where the user or the program chose a platform theme for it
    // (QT_QPA_PLATFORMTHEME), Qt's own otherwise.
    static Chooser chooserOfThisSession();

    std::optional<QString> chooseFolder(const QString& startFolder, const QString& confirmTitle) override;
    void chooseFiles(const QString& filterName, const QStringList& nameFilters,
                     std::function<void(const QStringList& paths)> chosen) override;

private:
    void prepare(QFileDialog& dialog) const;

    Chooser m_chooser;
};

} // namespace muralis
