#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace muralis {

// Strict reader of one JSON object's fields, shared by the catalogue records.
// A missing required key, a null in a required key or a value of the wrong type
// records an error (the first one wins) and the reader answers default values
// from then on; a missing or null optional key gives an absent value; unknown
// keys are ignored.
class JsonFields {
public:
    explicit JsonFields(const QJsonObject& object) : m_object(object) {}

    bool ok() const { return m_error.isEmpty(); }
    // Text of the first error, e.g. `key "photographer_id" not found`.
    const QString& error() const { return m_error; }
    // Records an error that a nested record reported for `key` (and element `index`).
    void nestedError(const QString& key, const QString& error, int index = -1);
    void fail(const QString& error);

    qint64 integer(const QString& key);
    std::optional<qint64> optionalInteger(const QString& key);
    double number(const QString& key);
    QString text(const QString& key);
    std::optional<QString> optionalText(const QString& key);
    bool flag(const QString& key);
    QJsonObject object(const QString& key);
    QJsonArray array(const QString& key);
    // The array at `key`, or nothing when the key is missing or null.
    std::optional<QJsonArray> optionalArray(const QString& key);

    // Sets the error to a message for the element `index` of `key` that is not an object.
    bool requireObject(const QString& key, const QJsonValue& element, int index);

    // A nested record (`T::fromJson(object, &error)`) at `key`.
    template<typename T>
    T record(const QString& key)
    {
        const QJsonObject found = object(key);
        if (!ok())
            return T{};
        QString error;
        auto decoded = T::fromJson(found, &error);
        if (!decoded) {
            nestedError(key, error);
            return T{};
        }
        return *decoded;
    }

    // A list of nested records at `key`; one bad element fails the whole list.
    template<typename T>
    QList<T> list(const QString& key)
    {
        return decodeList<T>(key, array(key));
    }

    template<typename T>
    std::optional<QList<T>> optionalList(const QString& key)
    {
        const auto found = optionalArray(key);
        if (!found)
            return std::nullopt;
        QList<T> decoded = decodeList<T>(key, *found);
        if (!ok())
            return std::nullopt;
        return decoded;
    }

private:
    template<typename T>
    QList<T> decodeList(const QString& key, const QJsonArray& elements)
    {
        QList<T> decoded;
        if (!ok())
            return decoded;
        decoded.reserve(elements.size());
        for (int i = 0; i < elements.size(); ++i) {
            if (!requireObject(key, elements.at(i), i))
                return {};
            QString error;
            auto element = T::fromJson(elements.at(i).toObject(), &error);
            if (!element) {
                nestedError(key, error, i);
                return {};
            }
            decoded.append(std::move(*element));
        }
        return decoded;
    }

    // Value of a required key, or nothing after recording why it cannot be read.
    std::optional<QJsonValue> required(const QString& key);
    std::optional<qint64> asInteger(const QString& key, const QJsonValue& value);
    void typeMismatch(const QString& key, const char* expected);

    QJsonObject m_object;
    QString m_error;
};

} // namespace muralis
