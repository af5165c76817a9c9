#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace muralis {

class DownloadJournal;

// Puts a finished download's file in place in the library's folders without ever
// touching a file the program did not make: the file goes to its own name when
// nothing stands there or when what stands there is the program's (a record or the
// journal names it), and otherwise to the first numbered name ("photo_1_large (2).jpg")
// that is free or the program's, as imports do. The name is noted in the journal
// before the file is moved there. Blocks on the disk: call it on a worker.
namespace DownloadPlacement {

// The most numbered names tried before the download gives up.
constexpr int MaxNumberedNames = 1000;

struct Result {
    QString path;                 // where the file went, on success
    std::optional<QString> error; // why it was not placed (in the interface language)
    bool notNoted = false;        // ... because the journal could not be written
};

// Moves the file at `temporaryPath` (removed when it cannot be placed) to `wantedPath`
// or a numbered name beside it. `recorded`: the files the records name, as their
// canonical paths.
Result place(const QString& temporaryPath, const QString& wantedPath, const QSet<QString>& recorded,
             DownloadJournal& journal);

// The canonical paths of `paths` that exist, for `recorded`.
QSet<QString> canonicalPaths(const QStringList& paths);

} // namespace DownloadPlacement

} // namespace muralis
