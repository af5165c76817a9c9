#pragma once

#include <QString>

#include <QStringList>

#include <functional>
#include <optional>

namespace muralis {

// The system's open panels.
class FilePanels {
public:
    virtual ~FilePanels() = default;

    // Lets the user choose one folder, starting at `startFolder`, with the confirm
    // button titled `confirmTitle`. Blocks until the panel closes; the chosen
    // folder's absolute path, or nothing when the user cancelled.
    virtual std::optional<QString> chooseFolder(const QString& startFolder, const QString& confirmTitle) = 0;
    // Lets the user choose one or more files whose names match `nameFilters`
    // ("*.jpg", ...), offered under the name `filterName` ("Pictures and videos"),
    // without blocking: the program goes on while the panel is open. When the user
    // confirms, `chosen` gets the files' absolute paths in the panel's order, on the
    // main thread; nothing is called when the panel is cancelled.
    virtual void chooseFiles(const QString& filterName, const QStringList& nameFilters,
                             std::function<void(const QStringList& paths)> chosen)
        = 0;
};

} // namespace muralis
