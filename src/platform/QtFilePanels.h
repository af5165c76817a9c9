#pragma once

#include "platform/FilePanels.h"

namespace muralis {

// Open panels as QFileDialogs over the active window: the folder panel modal, the
// file panel window-modal without blocking.
class QtFilePanels final : public FilePanels {
public:
    std::optional<QString> chooseFolder(const QString& startFolder, const QString& confirmTitle) override;
    void chooseFiles(const QStringList& nameFilters, std::function<void(const QStringList& paths)> chosen) override;
};

} // namespace muralis
