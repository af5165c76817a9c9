#pragma once

#include <QString>

namespace muralis {

// A failure of a catalogue search: a domain ("PexelsAPI", "Invalid URL" or
// "QtNetwork" for transport failures), a code (the HTTP status; 0 when no data
// came or it did not decode; the QNetworkReply error for transport failures) and
// the text shown to the user.
struct PexelsAPIError {
    QString domain;
    qint64 code = 0;
    QString localizedDescription;

    bool operator==(const PexelsAPIError&) const = default;
};

} // namespace muralis
