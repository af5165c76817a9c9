#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace muralis {

// Decodes `data` as UTF-8 into `text`; false when it is not valid UTF-8 (`text`
// then holds the decoding with replacement characters).
inline bool decodeUtf8(const QByteArray& data, QString* text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *text = decoder.decode(data);
    return !decoder.hasError();
}

} // namespace muralis
