#include "platform/LaunchToken.h"

#include <QRegularExpression>

#include <algorithm>

namespace muralis {

LaunchToken LaunchToken::fromEnvironment()
{
    return {checked(qEnvironmentVariable("XDG_ACTIVATION_TOKEN")), checked(qEnvironmentVariable("DESKTOP_STARTUP_ID"))};
}

QString LaunchToken::checked(const QString& text)
{
    if (text.size() > MaximumLength || text.trimmed().isEmpty())
        return {};
    // C0 and C1 controls and DEL: a line break would end the token's line in the
    // hand-over, and no launcher puts any of them into an id.
    const bool printable = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && !(u >= 0x7f && u <= 0x9f);
    });
    return printable ? text : QString();
}

std::optional<quint32> LaunchToken::startupTime(const QString& startupId)
{
    static const QRegularExpression time(QStringLiteral("_TIME(\\d+)$"));
    const QRegularExpressionMatch match = time.match(startupId);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const quint32 value = match.captured(1).toUInt(&ok);
    return ok ? std::optional<quint32>(value) : std::nullopt;
}

} // namespace muralis
