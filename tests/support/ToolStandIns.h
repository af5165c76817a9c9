#pragma once

// External programs in tests: running the real ones, and putting executable
// stand-ins in their place.

#include "platform/ExternalTool.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <chrono>

namespace muralis::test {

// What the tool printed, trimmed, or "<failed: why>".
inline QString runTool(const QString& tool, const QStringList& args)
{
    const ExternalTool::Result r = ExternalTool::run(tool, args, std::chrono::seconds(10));
    if (!r.ok())
        return QStringLiteral("<failed: %1>").arg(r.reason());
    return r.out.trimmed();
}

// Writes an executable script at `path` (its folder made as needed); put the
// folder first on PATH to have it stand in for the real tool.
inline bool installExecutable(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace muralis::test
