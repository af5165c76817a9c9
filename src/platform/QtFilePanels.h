#pragma once

#include "platform/FilePanels.h"

namespace muralis {

// Open panels as modal QFileDialogs over the active window.
class QtFilePanels final : public FilePanels {
public:
    std::optional<QString> chooseFolder(const QString& startFolder, const QString& confirmTitle) override;
};

} // namespace muralis
