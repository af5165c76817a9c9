/*
 * Converts between file-name bytes and QString so that bytes outside valid UTF-8 survive the round
 * trip. decodeName checks each sequence with sequenceLength and turns each invalid byte into a
 * code point in U+DC80..U+DCFF, and encodeName and rawByteAt turn those code points back into the
 * same bytes. The path helpers encode first and pass the exact bytes to stat, lstat and access.
 */
#include "base/FileNames.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace muralis::FileNames {

namespace {

// Bytes below 0x80 are always valid UTF-8, so only 0x80..0xFF need escapes, one each: 0x80 maps to
// U+DC80 and 0xFF to U+DCFF.
constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at`, or 0 where the byte there starts none
// (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF, cut short).
qsizetype sequenceLength(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF; // the range of the second byte
    // 0xC0 and 0xC1 could only start overlong forms, and leads from 0xF5 up would pass U+10FFFF,
    // so all of these fall to the final else.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong below
        else if (lead == 0xED)
            high = 0x9F; // U+D800..U+DFFF are no characters
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // past U+10FFFF
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    // Only the second byte has a range that depends on the lead. For example, E0 80 80 fails here
    // because 0x80 is below 0xA0.
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (!isContinuation(byte(at + i)))
            return 0;
    }
    return length;
}

} // namespace

QString decodeName(const QByteArray& bytes)
{
    QString name;
    name.reserve(bytes.size());
    qsizetype runStart = 0;
    qsizetype at = 0;
    // Valid bytes are gathered into runs and decoded with one fromUtf8 call per run.
    const auto flushRun = [&] {
        if (at > runStart)
            name += QString::fromUtf8(bytes.constData() + runStart, at - runStart);
    };
    while (at < bytes.size()) {
        const qsizetype length = sequenceLength(bytes, at);
        if (length > 0) {
            at += length;
            continue;
        }
        flushRun();
        // Worked example with "caf\xe9.jpg": 0xE9 leads a 3-byte form, but '.' is no continuation
        // byte, so 0xE9 becomes U+DC80 + 0x69 = U+DCE9 and ".jpg" starts a new run.
        name += QChar(char16_t(kFirstEscape + (static_cast<unsigned char>(bytes.at(at)) - 0x80)));
        ++at;
        runStart = at;
    }
    flushRun();
    return name;
}

QByteArray encodeName(const QString& path)
{
    if (!hasRawBytes(path))
        return QFile::encodeName(path);
    QByteArray bytes;
    // Three bytes for each UTF-16 unit is the most that UTF-8 needs.
    bytes.reserve(path.size() * 3);
    qsizetype runStart = 0;
    for (qsizetype at = 0; at < path.size(); ++at) {
        const std::optional<unsigned char> raw = rawByteAt(path, at);
        if (!raw)
            continue;
        // The text before the escape is encoded as UTF-8, and then the escape's byte is written as
        // it is.
        bytes += QStringView(path).mid(runStart, at - runStart).toUtf8();
        bytes += char(*raw);
        runStart = at + 1;
    }
    bytes += QStringView(path).mid(runStart).toUtf8();
    return bytes;
}

bool hasRawBytes(const QString& path)
{
    for (qsizetype at = 0; at < path.size(); ++at) {
        if (rawByteAt(path, at))
            return true;
    }
    return false;
}

std::optional<unsigned char> rawByteAt(QStringView path, qsizetype at)
{
    const char16_t c = path.at(at).unicode();
    // A low surrogate after a high one is half of a character, not an escape.
    if (c < kFirstEscape || c > kLastEscape || (at > 0 && path.at(at - 1).isHighSurrogate()))
        return std::nullopt;
    // For example, U+DCE9 gives 0x80 + 0x69 = 0xE9.
    return static_cast<unsigned char>(0x80 + (c - kFirstEscape));
}

std::optional<QString> refusedAsText(const QString& path, const QString& taker)
{
    if (!hasRawBytes(path))
        return std::nullopt;
    return taker + QStringLiteral(" cannot be given a file name that is not valid UTF-8: ") + displayName(path);
}

QString displayName(const QString& path)
{
    if (!hasRawBytes(path))
        return path;
    return QString::fromUtf8(encodeName(path)); // each raw byte decodes to U+FFFD
}

QString fileUri(const QString& path)
{
    // RFC 3986: unreserved characters and '/' stand as they are, every other byte
    // is percent-encoded.
    return QStringLiteral("file://") + QString::fromLatin1(encodeName(path).toPercentEncoding("/"));
}

QUrl fileUrl(const QString& path)
{
    if (!hasRawBytes(path))
        return QUrl::fromLocalFile(path);
    return QUrl::fromEncoded(fileUri(path).toLatin1());
}

Kind kindOf(const QString& path)
{
    struct stat status {};
    // An empty path counts as missing without any system call. stat follows links, so a link to a
    // regular file counts as regularFile.
    if (path.isEmpty() || ::stat(encodeName(path).constData(), &status) != 0)
        return Kind::missing;
    return S_ISREG(status.st_mode) ? Kind::regularFile : Kind::other;
}

qint64 sizeOf(const QString& path)
{
    struct stat status {};
    if (path.isEmpty() || ::stat(encodeName(path).constData(), &status) != 0)
        return -1;
    return qint64(status.st_size);
}

bool isLink(const QString& path)
{
    struct stat status {};
    // lstat looks at the link itself, not at what it points to.
    return !path.isEmpty() && ::lstat(encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool isReadable(const QString& path)
{
    return !path.isEmpty() && ::access(encodeName(path).constData(), R_OK) == 0;
}

} // namespace muralis::FileNames
