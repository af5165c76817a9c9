#pragma once

#include "catalog/JsonFields.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace muralis {

// The paging fields every page of a catalogue search carries, and the encoding and
// decoding shared by the photo and video pages (their items sit under their own key).
struct PexelsSearchPaging {
    qint64 page = 0;
    qint64 perPage = 0;
    qint64 totalResults = 0;
    std::optional<QString> nextPage;
    std::optional<QString> prevPage;

    friend bool operator==(const PexelsSearchPaging&, const PexelsSearchPaging&) = default;

protected:
    // The page with `items` under `key`; absent optional fields are left out.
    template<typename Item>
    QJsonObject pageJson(const QString& key, const QList<Item>& items) const
    {
        QJsonObject json;
        json.insert(QStringLiteral("page"), page);
        json.insert(QStringLiteral("per_page"), perPage);
        QJsonArray list;
        for (const Item& item : items)
            list.append(item.toJson());
        json.insert(key, list);
        json.insert(QStringLiteral("total_results"), totalResults);
        if (nextPage)
            json.insert(QStringLiteral("next_page"), *nextPage);
        if (prevPage)
            json.insert(QStringLiteral("prev_page"), *prevPage);
        return json;
    }

    // Nothing (and `error` set when given) when a required key is missing, null or of the wrong type.
    template<typename Page, typename Item>
    static std::optional<Page> decodePage(const QJsonObject& json, const QString& key, QList<Item> Page::*items,
                                          QString* error)
    {
        JsonFields fields(json);
        Page decoded;
        decoded.page = fields.integer(QStringLiteral("page"));
        decoded.perPage = fields.integer(QStringLiteral("per_page"));
        decoded.*items = fields.list<Item>(key);
        decoded.totalResults = fields.integer(QStringLiteral("total_results"));
        decoded.nextPage = fields.optionalText(QStringLiteral("next_page"));
        decoded.prevPage = fields.optionalText(QStringLiteral("prev_page"));
        if (!fields.ok()) {
            if (error)
                *error = fields.error();
            return std::nullopt;
        }
        return decoded;
    }
};

} // namespace muralis
