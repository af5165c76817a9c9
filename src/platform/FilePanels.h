#pragma once

#include <QString>

#include <optional>

namespace muralis {

// The system's open panels.
class FilePanels {
public:
    virtual ~FilePanels() = default;

    // The real one: Qt's file dialogs.
    static FilePanels& shared();

    // Lets the user choose one folder, starting at `startFolder`, with the confirm
    // button titled `confirmTitle`. Blocks until the panel closes; the chosen
    // folder's absolute path, or nothing when the user cancelled.
    virtual std::optional<QString> chooseFolder(const QString& startFolder, const QString& confirmTitle) = 0;
};

} // namespace muralis
