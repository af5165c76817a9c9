/*
 * Gives the object store a file in a folder, with memory as the fallback. openStore creates the
 * folder and keeps an existing file that parses as a JSON object with a "schema" object. Any other
 * existing file is moved aside under a name ending in the current epoch seconds, and then a fresh
 * empty store is written through QSaveFile. The create functions wrap the resulting path in a
 * container of their kind. containerForScene tries the kept container, then the data folder, then
 * the default folder, and finally memory.
 */
#include "app/ModelContainer.h"

#include "platform/Places.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace muralis {

namespace {

// The schema names one model with one property, and the item list is empty. SchemaVersion is
// written here, but isStore never checks it.
QJsonObject emptyStore()
{
    return QJsonObject{
        {QStringLiteral("schema"),
         QJsonObject{
             {QStringLiteral("version"), ModelContainer::SchemaVersion},
             {QStringLiteral("models"),
              QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Item")},
                                     {QStringLiteral("properties"), QJsonArray{QStringLiteral("timestamp")}}}}}}},
        {QStringLiteral("items"), QJsonArray{}},
    };
}

// Only the shape is checked: a parse error, a root that is not an object, or a missing or
// non-object "schema" fails. The items and the version are not examined.
bool isStore(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    return error.error == QJsonParseError::NoError && document.isObject()
        && document.object().value(QStringLiteral("schema")).isObject();
}

} // namespace

std::optional<QString> ModelContainer::openStore(const QString& folder, QString* error)
{
    // `error` must not be null, since every failure writes to it. An empty folder name fails here,
    // and mkpath succeeds when the folder already exists.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return std::nullopt;
    }
    const QString path = Places::child(folder, StoreFileName);
    QFile existing(path);
    if (existing.exists()) {
        if (existing.open(QIODevice::ReadOnly) && isStore(existing.readAll()))
            return path;
        existing.close();
        // An unreadable store holds nothing of value (no item is ever stored); keep it aside anyway.
        const QString aside = path + QStringLiteral(".corrupt-") + QString::number(QDateTime::currentSecsSinceEpoch());
        if (!QFile::rename(path, aside)) {
            *error = QStringLiteral("the store %1 cannot be read or replaced").arg(path);
            return std::nullopt;
        }
    }
    // QSaveFile replaces the path only on commit, so a failed write leaves no half-written store.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(emptyStore()).toJson()) < 0 || !file.commit()) {
        *error = file.errorString();
        return std::nullopt;
    }
    return path;
}

std::optional<ModelContainer> ModelContainer::createModelContainer(const QString& folder)
{
    QString error;
    if (auto path = openStore(folder, &error))
        return ModelContainer(Kind::Persistent, *path);
    // Only the persistent attempt logs its failure; the default attempt returns none without a
    // message.
    qInfo().noquote() << "Could not create ModelContainer:" << error;
    return std::nullopt;
}

std::optional<ModelContainer> ModelContainer::createDefaultContainer(const QString& folder)
{
    QString error;
    if (auto path = openStore(folder, &error))
        return ModelContainer(Kind::Default, *path);
    return std::nullopt;
}

ModelContainer ModelContainer::createInMemoryModelContainer()
{
    return ModelContainer(Kind::InMemory, QString());
}

ModelContainer ModelContainer::containerForScene(const std::optional<ModelContainer>& kept, const QString& dataFolder,
                                                 const QString& defaultFolder)
{
    if (kept)
        return *kept;
    if (auto persistent = createModelContainer(dataFolder))
        return *persistent;
    if (auto fallback = createDefaultContainer(defaultFolder))
        return *fallback;
    return createInMemoryModelContainer();
}

} // namespace muralis
