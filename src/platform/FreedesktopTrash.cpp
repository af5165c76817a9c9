#include "platform/FreedesktopTrash.h"

#include "base/FileNames.h"
#include "base/LogCategories.h"
#include "base/QuotedFileName.h"

#include <QDebug>
#include <QFile>

// GIO's headers name struct members "signals", which Qt's keyword would rewrite.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace muralis {

std::optional<TrashRefusal> FreedesktopTrash::moveToTrash(const QString& path)
{
    GFile* file = g_file_new_for_path(FileNames::encodeName(path).constData());
    GError* error = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (trashed)
        return std::nullopt;
    TrashRefusal refusal;
    refusal.reason = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    // GIO finds no Trash it may use for this drive: the one case where only deleting for good is left.
    refusal.noTrashOnDrive = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED);
    if (error)
        g_error_free(error);
    qCWarning(lcPlatform).noquote() << "Cannot move" << quotedFileName(path) << "to the Trash:" << refusal.reason;
    return refusal;
}

} // namespace muralis
