/*
 * Reads and writes one JSON array file of the library. read() runs on a worker and loads the file
 * through RegularFileRead. It moves a file it cannot parse aside, or keeps a copy of a file with
 * damaged records, and reports in ReadResult whether the file may be written; the caller passes
 * that to setWritable(). write() keeps only the newest pending encoder plus every callback, and
 * startNext() runs one background write at a time, chaining the next from the previous one's
 * completion.
 */
#include "catalog/LibraryFile.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "core/LocalizationManager.h"
#include "platform/CheckedFileWrite.h"
#include "platform/RegularFileRead.h"
#include "platform/Scheduler.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimeZone>

#include <cmath>

namespace muralis {

namespace {
constexpr qint64 kReferenceDateUnixSeconds = 978307200; // 2001-01-01 00:00:00 UTC

// A copy of these very bytes kept aside at an earlier start, if there is one.
QString earlierCopy(const QString& path, const QByteArray& bytes)
{
    // Only files named like the copies asideName() makes are compared, in name order. Sizes are
    // compared first, so only same-size copies are read, each capped at that size.
    const QFileInfo info(path);
    const QFileInfoList copies = info.dir().entryInfoList({info.fileName() + QStringLiteral(".corrupt-*")},
                                                          QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& copy : copies) {
        if (copy.size() != bytes.size())
            continue;
        if (RegularFileRead::of(copy.filePath(), bytes.size()).bytes == bytes)
            return copy.filePath();
    }
    return {};
}
} // namespace

QString LibraryFile::asideName(const QString& path, const QDateTime& now)
{
    // The time is formatted in UTC, so the name does not depend on the machine's time zone.
    const QString base = path + QStringLiteral(".corrupt-") + now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    // A dangling link makes exists() false, so isSymLink() is tested as well. A taken name gets
    // "-2", then "-3", and so on.
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + u'-' + QString::number(n);
    return candidate;
}

double toReferenceSeconds(const QDateTime& date)
{
    // Dividing milliseconds keeps the fraction; 1500 ms after the reference gives 1.5.
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(kReferenceDateUnixSeconds);
}

QDateTime fromReferenceSeconds(double seconds)
{
    const double unixMs = (seconds + double(kReferenceDateUnixSeconds)) * 1000.0;
    // Rounding to the nearest millisecond gives back the same instant that toReferenceSeconds()
    // was given.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(unixMs)), Qt::UTC);
}

LibraryFile::LibraryFile(QString path, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_scheduler(scheduler)
{}

LibraryFile::ReadResult LibraryFile::read(const QString& path, const Accept& accept, const QDateTime& now)
{
    ReadResult result;
    const QString name = QFileInfo(path).fileName();
    // Only a regular file of a sensible size is read: a FIFO would block the start and
    // a link to a device would fill memory. Anything else is kept aside as damage is.
    const RegularFileRead file = RegularFileRead::of(path, MaxBytes);
    // A missing file gives the default result: writable, with nothing skipped.
    if (file.status == RegularFileRead::Status::missing)
        return result;
    QJsonParseError parseError{};
    // When the file was not read, describe() tells why, for example a file that is not regular or
    // is too large.
    const QJsonDocument document = file.isRead() ? QJsonDocument::fromJson(file.bytes, &parseError) : QJsonDocument();
    if (!file.isRead() || parseError.error != QJsonParseError::NoError || !document.isArray()) {
        // Nothing in it can be used: keep the whole file aside so that the next write
        // does not destroy what a person may still recover by hand.
        result.unreadable = true;
        const QString why = file.isRead() ? QStringLiteral("not a list of records") : file.describe(MaxBytes);
        const QString aside = asideName(path, now);
        // A rename moves the damaged file off the path, so the next write creates a new file. If
        // the rename fails, the file is marked not writable, and write() then refuses to touch it.
        if (QFile::rename(path, aside)) {
            qCWarning(lcLibrary).noquote()
                << "Could not read" << quotedFileName(name) << QStringLiteral("(%1)").arg(why) << "- kept it as"
                << quotedFileName(aside);
        } else {
            result.writable = false;
            qCWarning(lcLibrary).noquote()
                << "Could not read" << quotedFileName(name) << QStringLiteral("(%1)").arg(why)
                << "and could not keep it aside; it will not be overwritten";
        }
        return result;
    }
    const QByteArray& bytes = file.bytes;

    const QJsonArray array = document.array();
    // A refused element is counted and logged, but the loop goes on, so one bad record does not
    // drop the rest.
    for (int i = 0; i < array.size(); ++i) {
        if (!accept(array.at(i))) {
            ++result.skipped;
            qCWarning(lcLibrary).noquote() << "Skipping damaged record" << i << "in" << quotedFileName(name);
        }
    }
    if (result.skipped > 0) {
        // The good records are used; the file as it was is kept beside them, once:
        // until the next write, every start finds the same damage.
        const QString aside = asideName(path, now);
        // Comparing bytes rather than names means a file damaged differently since the last copy
        // gets a copy of its own.
        if (const QString earlier = earlierCopy(path, bytes); !earlier.isEmpty()) {
            qCInfo(lcLibrary).noquote() << "A copy of" << quotedFileName(name) << "is already kept as"
                                        << quotedFileName(earlier);
        } else if (QFile::copy(path, aside)) {
            qCWarning(lcLibrary).noquote() << "Kept a copy of" << quotedFileName(name) << "as" << quotedFileName(aside);
        } else {
            result.writable = false;
            qCWarning(lcLibrary).noquote()
                << "Could not keep a copy of" << quotedFileName(name) << "; it will not be overwritten";
        }
    }
    return result;
}

QByteArray LibraryFile::encodeArray(const QJsonArray& array)
{
    // Indented output keeps the file readable and editable by hand.
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

std::optional<FileProblem> LibraryFile::writeNow(const QString& path, const QByteArray& bytes)
{
    auto problem = CheckedFileWrite::replace(path, bytes);
    if (problem)
        qCWarning(lcLibrary).noquote() << "Could not write" << quotedFileName(path) << ":" << problem->systemText()
                                       << "- the file stays as it was";
    return problem;
}

void LibraryFile::write(Encode encode, Done done)
{
    // A newer encoder replaces any pending one, because only the newest content matters. The
    // callbacks accumulate, so each caller still hears when its content, or newer content, was
    // written.
    m_pending = std::move(encode);
    if (done)
        m_pendingDone.append(std::move(done));
    // While a write runs, its completion calls startNext(), which takes whatever is pending by
    // then.
    if (!m_busy)
        startNext();
}

void LibraryFile::startNext()
{
    if (!m_pending)
        return;
    // Pending state is taken out before the write, so writes asked for during it form the next
    // batch.
    Encode encode = std::exchange(m_pending, Encode());
    QList<Done> dones = std::exchange(m_pendingDone, {});
    if (!m_writable) {
        qCWarning(lcLibrary).noquote() << "Not writing" << quotedFileName(QFileInfo(m_path).fileName())
                                       << "over a file that could not be read";
        const FileProblem problem(FileProblem::Kind::other, L(QStringLiteral("list_unreadable")));
        // The refusal reaches the callbacks on the main thread in a later turn, like a write
        // result. Every later write is refused the same way while the file stays marked not
        // writable.
        m_scheduler.runOnMain(this, [dones, problem] {
            for (const Done& done : dones)
                done(problem);
        });
        return;
    }
    m_busy = true;
    const QString path = m_path;
    // Only the copied path and the encoder go to the worker, so the worker never touches this
    // object.
    m_scheduler.runInBackground(
        this, [path, encode = std::move(encode)] { return writeNow(path, encode()); },
        [this, dones = std::move(dones)](const std::optional<FileProblem>& problem) {
            // m_busy is cleared before the callbacks run. A write asked for from inside a done
            // therefore starts at once, and the startNext() after the loop then finds nothing
            // pending.
            m_busy = false;
            for (const Done& done : dones)
                done(problem);
            startNext();
        });
}

} // namespace muralis
