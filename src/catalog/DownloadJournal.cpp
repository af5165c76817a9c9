#include "catalog/DownloadJournal.h"

#include "platform/CheckedFileWrite.h"
#include "platform/LogCategories.h"
#include "platform/QuotedFileName.h"
#include "platform/RegularFileRead.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace muralis {

namespace {} // namespace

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

void DownloadJournal::loadLocked()
{
    if (std::exchange(m_loaded, true))
        return;
    const RegularFileRead file = RegularFileRead::of(m_path, MaxBytes);
    if (file.status == RegularFileRead::Status::missing)
        return;
    const QJsonDocument document = file.isRead() ? QJsonDocument::fromJson(file.bytes) : QJsonDocument();
    if (!document.isArray()) {
        // Nothing can be learnt from it, and nothing is removed because of it.
        qCWarning(lcLibrary).noquote() << "The journal of downloads" << quotedFileName(m_path)
                                       << "cannot be read:" << file.describe(MaxBytes) << "- it is dropped";
        QFile::remove(m_path);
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
    if (changed)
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
    writeLocked();
}

} // namespace muralis
