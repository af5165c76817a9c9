#pragma once

#include <QString>

namespace muralis {

// A file name or path as it is written into a log line: in double quotes, with
// every character that could break the line or fake another one (line breaks, tabs,
// other control characters, the quote and the backslash themselves) written as an
// escape, so that one entry stays one line whatever the name holds.
QString quotedFileName(const QString& nameOrPath);

} // namespace muralis
