/*
 * Reads typed fields out of one JSON object while keeping a single first error. Each accessor
 * reads the key through required() or as an optional lookup, checks its type and, on failure,
 * records a message through fail() and answers a default. Once an error is set, every later typed
 * read returns a default, so a caller can read all fields in a row and check ok() once.
 */
#include "catalog/JsonFields.h"

#include <cmath>
#include <limits>

namespace muralis {

void JsonFields::fail(const QString& error)
{
    // Only the first message is kept, so the error names the field that failed first rather than a
    // consequence of it.
    if (m_error.isEmpty())
        m_error = error;
}

void JsonFields::nestedError(const QString& key, const QString& error, int index)
{
    // For example, key "photos", index 3 and error `key "id" not found` give `photos[3]: key "id"
    // not found`; index -1 leaves only the key.
    const QString where = index >= 0 ? QStringLiteral("%1[%2]").arg(key).arg(index) : key;
    fail(QStringLiteral("%1: %2").arg(where, error));
}

void JsonFields::typeMismatch(const QString& key, const char* expected)
{
    fail(QStringLiteral("value of key \"%1\" is not %2").arg(key, QLatin1String(expected)));
}

std::optional<QJsonValue> JsonFields::required(const QString& key)
{
    if (!ok())
        return std::nullopt;
    const auto found = m_object.constFind(key);
    if (found == m_object.constEnd()) {
        fail(QStringLiteral("key \"%1\" not found").arg(key));
        return std::nullopt;
    }
    // A JSON null is an error for a required key, while the optional readers treat it as absent.
    if (found->isNull()) {
        fail(QStringLiteral("value of key \"%1\" is null").arg(key));
        return std::nullopt;
    }
    return *found;
}

std::optional<qint64> JsonFields::asInteger(const QString& key, const QJsonValue& value)
{
    if (!value.isDouble()) {
        typeMismatch(key, "an integer");
        return std::nullopt;
    }
    // JSON numbers arrive as doubles, and toInteger() answers the fallback for a fraction or a
    // value outside qint64. The smallest qint64 serves as that marker, and the second test lets a
    // document that truly holds it through. For example, 2.5 fails and 42 gives 42.
    constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
    const qint64 whole = value.toInteger(notWhole);
    if (whole == notWhole && value.toDouble() != double(notWhole)) {
        typeMismatch(key, "an integer");
        return std::nullopt;
    }
    return whole;
}

qint64 JsonFields::integer(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return 0;
    // A wrong type gives 0, as a missing key does; only the recorded error tells the two apart.
    return asInteger(key, *value).value_or(0);
}

std::optional<qint64> JsonFields::optionalInteger(const QString& key)
{
    // value() gives undefined for a missing key, so missing and null both read as absent.
    const QJsonValue value = m_object.value(key);
    if (!ok() || value.isUndefined() || value.isNull())
        return std::nullopt;
    return asInteger(key, value);
}

double JsonFields::number(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return 0;
    if (!value->isDouble()) {
        typeMismatch(key, "a number");
        return 0;
    }
    return value->toDouble();
}

QString JsonFields::text(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return {};
    if (!value->isString()) {
        typeMismatch(key, "a string");
        return {};
    }
    return value->toString();
}

std::optional<QString> JsonFields::optionalText(const QString& key)
{
    const QJsonValue value = m_object.value(key);
    if (!ok() || value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString()) {
        typeMismatch(key, "a string");
        return std::nullopt;
    }
    return value.toString();
}

bool JsonFields::flag(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return false;
    if (!value->isBool()) {
        typeMismatch(key, "a Boolean");
        return false;
    }
    return value->toBool();
}

QJsonObject JsonFields::object(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return {};
    if (!value->isObject()) {
        typeMismatch(key, "an object");
        return {};
    }
    return value->toObject();
}

QJsonArray JsonFields::array(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return {};
    if (!value->isArray()) {
        typeMismatch(key, "an array");
        return {};
    }
    return value->toArray();
}

std::optional<QJsonArray> JsonFields::optionalArray(const QString& key)
{
    const QJsonValue value = m_object.value(key);
    if (!ok() || value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isArray()) {
        typeMismatch(key, "an array");
        return std::nullopt;
    }
    return value.toArray();
}

// This does not check ok() first; fail() still keeps only the earliest message.
bool JsonFields::requireObject(const QString& key, const QJsonValue& element, int index)
{
    if (element.isObject())
        return true;
    nestedError(key, QStringLiteral("not an object"), index);
    return false;
}

} // namespace muralis
