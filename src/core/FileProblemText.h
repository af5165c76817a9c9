#pragma once

#include "platform/FileProblem.h"

#include <QString>

namespace muralis {

// What a person is told about a file that could not be written: a full disk in the
// interface language, anything else in the system's words. Used by saves, downloads
// and imports alike. Any thread.
QString fileProblemText(const FileProblem& problem);

// The notice of a save that failed: "The change could not be saved: <why>".
QString changeNotSavedText(const FileProblem& problem);

} // namespace muralis
