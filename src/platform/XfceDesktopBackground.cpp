/*
 * Sets xfdesktop's wallpaper for one monitor by running xfconf-query on the xfce4-desktop channel.
 * setImage lists the channel's properties and keeps the last-image keys whose monitor part equals
 * the screen's output name. It writes the absolute image path to each of them, or creates the one
 * for screen0 and workspace0 when there are none. The first failing tool call ends the work, and
 * its message is returned.
 */
#include "platform/XfceDesktopBackground.h"

#include "base/FileNames.h"
#include "platform/ExternalTool.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace muralis {
namespace {

const QString kTool = QStringLiteral("xfconf-query");
const QString kChannel = QStringLiteral("xfce4-desktop");

} // namespace

std::optional<QString> XfceDesktopBackground::refusesFile(const QString& path) const
{
    return FileNames::refusedAsText(path, QStringLiteral("xfdesktop"));
}

std::optional<QString> XfceDesktopBackground::setImage(const QString& path, const Displays::Screen& screen)
{
    if (screen.outputName.isEmpty())
        return QStringLiteral("the screen has no output name for xfdesktop");
    if (std::optional<QString> refused = refusesFile(path))
        return refused;
    // Always absolute: a value starting with "-" would read as an option.
    const QString file = QFileInfo(path).absoluteFilePath();

    // Lists the channel's property names, one per line, which the loop below filters.
    const ExternalTool::Result list = ExternalTool::run(kTool, {QStringLiteral("-c"), kChannel, QStringLiteral("-l")});
    // A channel without properties answers with an error: then there is nothing to update.
    if (!list.started || list.timedOut)
        return list.failure(kTool);

    // The output name is escaped so that characters such as '.' match literally, and the anchors
    // require a whole-line match. For DP-1, /backdrop/screen0/monitorDP-1/workspace3/last-image
    // matches but monitorDP-10 does not.
    const QRegularExpression ours(QStringLiteral("^/backdrop/screen\\d+/monitor%1/workspace\\d+/last-image$")
                                      .arg(QRegularExpression::escape(screen.outputName)));
    QStringList properties;
    for (const QString& line : list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (ours.match(line.trimmed()).hasMatch())
            properties.append(line.trimmed());
    }

    if (properties.isEmpty()) {
        // A monitor xfdesktop has not seen yet: create its first workspace's entry.
        const QString property
            = QStringLiteral("/backdrop/screen0/monitor%1/workspace0/last-image").arg(screen.outputName);
        const ExternalTool::Result created
            = ExternalTool::run(kTool,
                                {QStringLiteral("-c"), kChannel, QStringLiteral("-p"), property, QStringLiteral("-n"),
                                 QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"), file});
        return created.ok() ? std::nullopt : std::optional<QString>(created.failure(kTool));
    }
    // Every workspace of the monitor gets the same image. A failure stops the loop, leaving the
    // workspaces set before it already changed.
    for (const QString& property : std::as_const(properties)) {
        const ExternalTool::Result set = ExternalTool::run(
            kTool, {QStringLiteral("-c"), kChannel, QStringLiteral("-p"), property, QStringLiteral("-s"), file});
        if (!set.ok())
            return set.failure(kTool);
    }
    return std::nullopt;
}

} // namespace muralis
