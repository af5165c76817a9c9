#pragma once

#include <QString>

#include <optional>

namespace muralis {

// The application's small object store: a file holding the schema of its one
// model ("Item", with a timestamp) and no items, or a store kept in memory when no
// file can be written. Nothing creates or reads items; the store exists so the
// schema has a home.
class ModelContainer {
public:
    enum class Kind {
        Persistent,
        Default,
        InMemory,
    };

    static inline const QString StoreFileName = QStringLiteral("default.store");
    static inline const QString SchemaVersion = QStringLiteral("1.0.0");

    // The store in `folder` (the data folder); none when it cannot be made.
    static std::optional<ModelContainer> createModelContainer(const QString& folder);
    // The store in the default place (the cache folder); none when it cannot be made.
    static std::optional<ModelContainer> createDefaultContainer(const QString& folder);
    // The last resort: a store in memory only; it cannot fail.
    static ModelContainer createInMemoryModelContainer();

    // The container for the main window: the kept one, else the persistent one,
    // else the default one, else one in memory.
    static ModelContainer containerForScene(const std::optional<ModelContainer>& kept, const QString& dataFolder,
                                            const QString& defaultFolder);

    Kind kind() const { return m_kind; }
    // The store file; empty for a store in memory.
    QString storePath() const { return m_storePath; }

private:
    ModelContainer(Kind kind, QString storePath) : m_kind(kind), m_storePath(std::move(storePath)) {}
    static std::optional<QString> openStore(const QString& folder, QString* error);

    Kind m_kind;
    QString m_storePath;
};

} // namespace muralis
