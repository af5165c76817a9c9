#pragma once

#include "platform/FilePanels.h"

namespace muralis {

// Open panels as QFileDialogs over the active window: the folder panel modal, the
// file panel window-modal without blocking. They read in the application's layout
// direction, with paths left to right.
class QtFilePanels final : public FilePanels {
public:
    static inline const QString FolderPanelName = QStringLiteral("folderPanel");
    static inline const QString FilePanelName = QStringLiteral("filePanel");

    std::optional<QString> chooseFolder(const QString& startFolder, const QString& confirmTitle) override;
    void chooseFiles(const QStringList& nameFilters, std::function<void(const QStringList& paths)> chosen) override;
};

} // namespace muralis
