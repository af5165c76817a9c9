#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace muralis {

// File names as the system stores them: bytes, most often UTF-8, but any bytes but
// '/' and NUL may stand in a name ("caf\xe9.jpg" written by an older system in
// Latin-1). Qt decodes such bytes to U+FFFD, a name of another file, and skips them
// in its folder listings. The names here are kept whole instead: each byte that is not
// part of valid UTF-8 is held as one of the code points U+DC80..U+DCFF (lone low
// surrogates, which no valid UTF-8 decodes to), and turned back into that byte when the
// name goes to the system. Paths that are valid UTF-8 read and write as with Qt's own
// QFile::decodeName / QFile::encodeName. Any thread.
namespace FileNames {

QString decodeName(const QByteArray& bytes);
QByteArray encodeName(const QString& path);

// Whether `path` holds bytes that are not valid UTF-8: Qt's own file classes cannot
// reach such a file, nor can a program given the path as text.
bool hasRawBytes(const QString& path);
// The byte that the character at `at` of `path` stands for, where it stands for one
// that is not valid UTF-8.
std::optional<unsigned char> rawByteAt(QStringView path, qsizetype at);
// Why a program that takes only text (`taker`) cannot be given `path`; nothing when
// the path is valid UTF-8.
std::optional<QString> refusedAsText(const QString& path, const QString& taker);

// The path for people to read: each raw byte shows as U+FFFD.
QString displayName(const QString& path);

// "file://" and the path's bytes, percent-encoded where a URI needs it: what GIO and
// GStreamer turn back into the same bytes. `path` must be absolute.
QString fileUri(const QString& path);
// The same as a QUrl, for Qt's media classes: QUrl::fromLocalFile where the path is
// valid UTF-8, which would turn raw bytes into U+FFFD.
QUrl fileUrl(const QString& path);

// What stands at `path` (links followed), looked at by the path's real bytes.
enum class Kind { missing, regularFile, other };
Kind kindOf(const QString& path);
// The size in bytes of the file at `path` (links followed); -1 when nothing is there.
qint64 sizeOf(const QString& path);
// Whether a symbolic link stands at `path` itself.
bool isLink(const QString& path);
// Whether this process may read the file at `path`.
bool isReadable(const QString& path);

} // namespace FileNames

} // namespace muralis
