#include "catalog/DownloadJournal.h"

#include "catalog/DownloadTransfer.h"
#include "catalog/LibraryFile.h"
#include "platform/CheckedFileWrite.h"
#include "platform/LogCategories.h"
#include "platform/QuotedFileName.h"
#include "platform/RegularFileRead.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace muralis {

DownloadJournal::DownloadJournal(QString path, QString downloadsFolder)
    : m_path(std::move(path))
    , m_downloadsFolder(QDir::cleanPath(downloadsFolder))
{}

QString DownloadJournal::entryFor(const QString& path) const
{
    if (path.isEmpty())
        return {};
    const QString relative = QDir(m_downloadsFolder).relativeFilePath(QDir::cleanPath(path));
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative == u".." || relative.startsWith(u"../"))
        return {};
    return relative;
}

void DownloadJournal::open(const QDateTime& now)
{
    QMutexLocker lock(&m_mutex);
    loadLocked(now);
}

bool DownloadJournal::isPartialFileName(const QString& name)
{
    // Made per call: names are looked at on workers.
    const QRegularExpression pattern(
        QRegularExpression::wildcardToRegularExpression(DownloadTransfer::partialFilePattern()));
    return pattern.match(name).hasMatch();
}

void DownloadJournal::loadLocked(const QDateTime& now)
{
    if (std::exchange(m_loaded, true))
        return;
    const RegularFileRead file = RegularFileRead::of(m_path, MaxBytes);
    if (file.status == RegularFileRead::Status::missing)
        return;
    const QJsonDocument document = file.isRead() ? QJsonDocument::fromJson(file.bytes) : QJsonDocument();
    if (!document.isArray()) {
        // Nothing can be learnt from it, and nothing is removed because of it; it is
        // kept for a person to look at, and a new journal begins.
        const QString aside = LibraryFile::asideName(m_path, now);
        if (QFile::rename(m_path, aside)) {
            qCWarning(lcLibrary).noquote()
                << "The journal of downloads" << quotedFileName(m_path) << "cannot be read:" << file.describe(MaxBytes)
                << "- kept it as" << quotedFileName(aside);
        } else {
            m_unusable = true;
            qCWarning(lcLibrary).noquote()
                << "The journal of downloads" << quotedFileName(m_path) << "cannot be read:" << file.describe(MaxBytes)
                << "- and cannot be kept aside; no download is kept until it can be";
        }
        return;
    }
    for (const QJsonValue& entry : document.array()) {
        const QString name = QDir::cleanPath(entry.toString());
        // Only names inside the downloads folder count.
        if (!name.isEmpty() && !QDir::isAbsolutePath(name) && name != u".." && !name.startsWith(u"../"))
            m_earlier.insert(name);
    }
}

bool DownloadJournal::writeLocked()
{
    QStringList entries = (m_earlier | m_current).values();
    if (entries.isEmpty()) {
        if (QFile::exists(m_path) && !QFile::remove(m_path)) {
            qCWarning(lcLibrary).noquote() << "Cannot remove the journal of downloads" << quotedFileName(m_path);
            return false;
        }
        return true;
    }
    std::sort(entries.begin(), entries.end());
    const QByteArray bytes = QJsonDocument(QJsonArray::fromStringList(entries)).toJson(QJsonDocument::Compact);
    if (const std::optional<FileProblem> problem = CheckedFileWrite::replace(m_path, bytes)) {
        qCWarning(lcLibrary).noquote() << "Cannot write the journal of downloads" << quotedFileName(m_path) << ":"
                                       << problem->systemText();
        return false;
    }
    return true;
}

bool DownloadJournal::add(const QStringList& paths)
{
    QMutexLocker lock(&m_mutex);
    loadLocked();
    if (m_unusable) {
        qCWarning(lcLibrary).noquote() << "The journal of downloads" << quotedFileName(m_path)
                                       << "cannot be used; nothing is noted in it";
        return false;
    }
    QList<QString> added;
    for (const QString& path : paths) {
        const QString entry = entryFor(path);
        if (!entry.isEmpty() && !m_current.contains(entry)) {
            m_current.insert(entry);
            added << entry;
        }
    }
    if (added.isEmpty())
        return true;
    if (writeLocked())
        return true;
    for (const QString& entry : std::as_const(added))
        m_current.remove(entry);
    return false;
}

bool DownloadJournal::lists(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    loadLocked();
    const QString entry = entryFor(path);
    return !entry.isEmpty() && (m_current.contains(entry) || m_earlier.contains(entry));
}

void DownloadJournal::remove(const QStringList& paths)
{
    QMutexLocker lock(&m_mutex);
    loadLocked();
    bool changed = false;
    for (const QString& path : paths) {
        const QString entry = entryFor(path);
        changed = m_current.remove(entry) || changed;
        changed = m_earlier.remove(entry) || changed;
    }
    if (changed && !m_unusable)
        writeLocked();
}

QStringList DownloadJournal::leftovers()
{
    QMutexLocker lock(&m_mutex);
    loadLocked();
    QStringList paths;
    for (const QString& entry : std::as_const(m_earlier))
        paths << QDir(m_downloadsFolder).filePath(entry);
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool DownloadJournal::isInFlight(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    return m_current.contains(entryFor(path));
}

void DownloadJournal::dropLeftovers()
{
    QMutexLocker lock(&m_mutex);
    loadLocked();
    if (m_earlier.isEmpty())
        return;
    m_earlier.clear();
    if (!m_unusable)
        writeLocked();
}

} // namespace muralis
