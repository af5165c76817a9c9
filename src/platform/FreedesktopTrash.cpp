#include "platform/FreedesktopTrash.h"

#include <QFile>

namespace muralis {

Trash& Trash::shared()
{
    static FreedesktopTrash instance;
    return instance;
}

std::optional<QString> FreedesktopTrash::moveToTrash(const QString& path)
{
    QFile file(path);
    if (file.moveToTrash())
        return std::nullopt;
    return file.errorString();
}

} // namespace muralis
