/*
 * Keeps user preferences in memory and stores them as one JSON file, written on a single
 * background thread. load() reads the file once at construction and moves an unreadable or
 * malformed one aside. setValue() and remove() change m_values under m_mutex and call
 * scheduleSave(), which queues one submitSave() on the creating thread, so changes made before
 * that turn share one write. submitSave() copies m_values into m_pendingWrites, and writeNext() on
 * the writer thread takes the oldest copy and calls write(). On failure, write() queues
 * deliverFailures() back on the creating thread. There writeFailed() may roll m_values back to
 * m_onDisk before calling the handler.
 */
#include "platform/JsonUserDefaults.h"

#include "base/LogCategories.h"
#include "base/QuotedFileName.h"
#include "platform/CheckedFileWrite.h"
#include "platform/RegularFileRead.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>

#include <functional>

namespace muralis {
namespace {
// Receives calls on the thread that made the store.
class StoreTurn final : public QObject {
    Q_OBJECT
public:
    // The object belongs to the thread that constructs it, so calls queued to it run on that
    // thread. deliverFailures is a slot so that it can be invoked by name.
    explicit StoreTurn(std::function<void()> failures) : m_failures(std::move(failures)) {}

public slots:
    void deliverFailures() { m_failures(); }

private:
    std::function<void()> m_failures;
};
} // namespace
} // namespace muralis

namespace muralis {

namespace {
constexpr QLatin1String kType("type");
constexpr QLatin1String kValue("value");

// Each value becomes {"type", "value"}. Integers are stored as decimal text so that 64-bit values
// beyond a double's 53-bit precision survive JSON: 9007199254740993 as a JSON number would round
// to 9007199254740992.
QJsonObject encode(const QVariant& v)
{
    QJsonObject o;
    switch (v.typeId()) {
    case QMetaType::Bool:
        o[kType] = QStringLiteral("bool");
        o[kValue] = v.toBool();
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        o[kType] = QStringLiteral("integer");
        o[kValue] = QString::number(v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        o[kType] = QStringLiteral("number");
        o[kValue] = v.toDouble();
        break;
    case QMetaType::QDateTime:
        o[kType] = QStringLiteral("date");
        // Dates are stored in UTC with milliseconds, whatever their time zone was.
        o[kValue] = v.toDateTime().toUTC().toString(Qt::ISODateWithMs);
        break;
    case QMetaType::QStringList:
        o[kType] = QStringLiteral("list");
        o[kValue] = QJsonArray::fromStringList(v.toStringList());
        break;
    default:
        o[kType] = QStringLiteral("text");
        o[kValue] = v.toString();
        break;
    }
    return o;
}

// A mismatched pair, such as "integer" with a numeric value, or an unknown type gives an invalid
// QVariant, which load() skips. Integers always come back as qint64, whatever type went in.
QVariant decode(const QJsonValue& json)
{
    const QJsonObject o = json.toObject();
    const QString type = o.value(kType).toString();
    const QJsonValue v = o.value(kValue);
    if (type == u"bool" && v.isBool())
        return v.toBool();
    if (type == u"integer" && v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    if (type == u"number" && v.isDouble())
        return v.toDouble();
    if (type == u"date" && v.isString()) {
        const QDateTime d = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    if (type == u"list" && v.isArray()) {
        QStringList list;
        for (const QJsonValue& item : v.toArray())
            list << item.toString();
        return list;
    }
    if (type == u"text" && v.isString())
        return v.toString();
    return {};
}
} // namespace

JsonUserDefaults::JsonUserDefaults(QString path)
    : m_path(std::move(path))
    , m_turn(std::make_unique<StoreTurn>([this] { deliverFailures(); }))
{
    // One writer thread, so writes never run side by side and reach the file in queue order.
    m_writer.setMaxThreadCount(1);
    load();
    // Nothing waits for a turn that never comes once the program ends.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, m_turn.get(), [this] { flush(); });
}

JsonUserDefaults::~JsonUserDefaults()
{
    flush();
}

void JsonUserDefaults::setAside(const QString& why)
{
    // The unusable file is renamed with ".corrupt-" and the UTC time as yyyyMMddHHmmss, so each
    // set-aside copy gets its own name.
    const QString aside = m_path + QStringLiteral(".corrupt-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    if (QFile::rename(m_path, aside)) {
        m_keptAside = aside;
        qCWarning(lcSettings).noquote() << "Preferences" << quotedFileName(m_path) << QStringLiteral("(%1)").arg(why)
                                        << "kept aside as" << quotedFileName(aside);
    } else {
        qCWarning(lcSettings).noquote() << "Cannot move the unusable preferences" << quotedFileName(m_path)
                                        << QStringLiteral("(%1)").arg(why) << "aside";
    }
}

void JsonUserDefaults::load()
{
    // A FIFO would block here before any window shows, a link to a device would
    // fill memory, and a folder would fail every save: only a regular file is read.
    const RegularFileRead file = RegularFileRead::of(m_path, MaxBytes);
    // A missing file means empty preferences, and nothing is set aside.
    if (file.status == RegularFileRead::Status::missing)
        return;
    if (!file.isRead())
        return setAside(file.describe(MaxBytes));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.bytes, &error);
    // Valid JSON whose top level is not an object, such as an array, is set aside too.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return setAside(QStringLiteral("not preferences: ") + error.errorString());
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QVariant v = decode(it.value());
        // Entries that do not decode are dropped one by one, and the rest are kept.
        if (v.isValid())
            m_values.insert(it.key(), v);
    }
    // m_onDisk is what a failed write rolls back to.
    m_onDisk = m_values;
}

void JsonUserDefaults::scheduleSave()
{
    // Called with m_mutex held. The flag folds all changes made before the queued call runs into
    // one snapshot.
    if (m_saveScheduled)
        return;
    m_saveScheduled = true;
    // Without an event loop to come back to, the write is handed over at once.
    if (!QCoreApplication::instance()) {
        m_saveScheduled = false;
        m_pendingWrites.push_back(m_values);
        m_writer.start([this] { writeNext(); });
        return;
    }
    // Queued, so submitSave() runs on the store's thread after the caller has returned and
    // released the lock that submitSave() takes.
    QMetaObject::invokeMethod(
        m_turn.get(), [this] { submitSave(); }, Qt::QueuedConnection);
}

void JsonUserDefaults::submitSave()
{
    QMutexLocker lock(&m_mutex);
    // flush() may already have taken this save, and then the queued call finds nothing to do.
    if (!m_saveScheduled)
        return; // flushed meanwhile
    m_saveScheduled = false;
    // The content waits here, under the lock, for the writer thread to take it.
    m_pendingWrites.push_back(m_values);
    m_writer.start([this] { writeNext(); });
}

void JsonUserDefaults::writeNext()
{
    QMap<QString, QVariant> values;
    {
        QMutexLocker lock(&m_mutex);
        if (m_pendingWrites.empty())
            return;
        values = m_pendingWrites.front();
        m_pendingWrites.pop_front();
    }
    write(values);
}

void JsonUserDefaults::flush()
{
    // Hands over a save that is scheduled but not yet run. With nothing scheduled, submitSave()
    // returns and flush() only waits for writes already queued.
    submitSave();
    m_writer.waitForDone();
    // From here on the writer's last changes are seen (the lock orders them).
    QMutexLocker lock(&m_mutex);
}

int JsonUserDefaults::writeCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_writes;
}

// Runs on the writer thread. m_writes counts every attempt, failed or not.
void JsonUserDefaults::write(const QMap<QString, QVariant>& values)
{
    QJsonObject root;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        root.insert(it.key(), encode(it.value()));
    // Captures `values` by reference, and is only called before write() returns.
    const auto finished = [this, &values](bool ok) {
        QMutexLocker lock(&m_mutex);
        m_unsaved = !ok;
        if (ok)
            m_onDisk = values;
        ++m_writes;
    };
    const std::optional<FileProblem> problem
        = CheckedFileWrite::replace(m_path, QJsonDocument(root).toJson(QJsonDocument::Indented));
    if (!problem)
        return finished(true);
    qCWarning(lcSettings).noquote() << "Cannot write" << quotedFileName(m_path) << problem->systemText()
                                    << "- the file stays as it was";
    finished(false);
    {
        QMutexLocker lock(&m_mutex);
        // Failures are collected under the lock. Several failed writes before the delivery are
        // reported together.
        m_failures.push_back(*problem);
    }
    // By the slot's name: the reason stays under the store's lock, and nothing made
    // on the writer is read on the store's thread.
    QMetaObject::invokeMethod(m_turn.get(), "deliverFailures", Qt::QueuedConnection);
}

void JsonUserDefaults::deliverFailures()
{
    std::deque<FileProblem> failures;
    {
        QMutexLocker lock(&m_mutex);
        // Swapped out under the lock so the handlers run without it; a handler that calls
        // setValue() would otherwise block on the non-recursive mutex.
        failures.swap(m_failures);
    }
    for (const FileProblem& problem : failures)
        writeFailed(problem);
}

void JsonUserDefaults::writeFailed(const FileProblem& problem)
{
    SaveFailed handler;
    {
        QMutexLocker lock(&m_mutex);
        // Rolls back only when the last write failed and no newer save is pending or scheduled.
        // Otherwise the newer write decides what the file holds.
        if (m_pendingWrites.empty() && !m_saveScheduled && m_unsaved) {
            // Nothing newer is on its way: what the program shows is what the file holds.
            m_values = m_onDisk;
            m_unsaved = false;
        }
        handler = m_saveFailed;
    }
    // Copied under the lock and called outside it, for the same reason as in deliverFailures().
    if (handler)
        handler(problem);
}

bool JsonUserDefaults::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

QVariant JsonUserDefaults::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

void JsonUserDefaults::setValue(const QString& key, const QVariant& value)
{
    QMutexLocker lock(&m_mutex);
    if (!value.isValid()) {
        removeLocked(key);
        return;
    }
    // Compares the encoded forms, so int 5 and qint64 5 both encode as integer "5" and count as
    // unchanged, while 5 and "5" do not.
    const auto old = m_values.constFind(key);
    // Settings are saved many at a time: a value the file already holds as is
    // (same type, same text) costs no write.
    const bool unchanged = old != m_values.cend() && encode(*old) == encode(value);
    m_values.insert(key, value);
    // After a failed write, even an unchanged value schedules a save, so the next change retries
    // the write.
    if (!unchanged || m_unsaved)
        scheduleSave();
}

void JsonUserDefaults::remove(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    removeLocked(key);
}

void JsonUserDefaults::removeLocked(const QString& key)
{
    // Removing an absent key writes nothing unless the last write failed.
    if (m_values.remove(key) > 0 || m_unsaved)
        scheduleSave();
}

void JsonUserDefaults::setSaveFailedHandler(SaveFailed handler)
{
    QMutexLocker lock(&m_mutex);
    m_saveFailed = std::move(handler);
}

QStringList JsonUserDefaults::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_values.keys();
}

} // namespace muralis

#include "JsonUserDefaults.moc"
