#include "base/QuotedFileName.h"

#include "base/FileNames.h"

namespace muralis {

QString quotedFileName(const QString& nameOrPath)
{
    QString quoted;
    quoted.reserve(nameOrPath.size() + 2);
    quoted += u'"';
    for (qsizetype at = 0; at < nameOrPath.size(); ++at) {
        const QChar c = nameOrPath.at(at);
        switch (c.unicode()) {
        case u'"':
            quoted += QStringLiteral("\\\"");
            break;
        case u'\\':
            quoted += QStringLiteral("\\\\");
            break;
        case u'\n':
            quoted += QStringLiteral("\\n");
            break;
        case u'\r':
            quoted += QStringLiteral("\\r");
            break;
        case u'\t':
            quoted += QStringLiteral("\\t");
            break;
        default:
            // A byte of a name that is not valid UTF-8 (see FileNames) as its value.
            if (const std::optional<unsigned char> raw = FileNames::rawByteAt(nameOrPath, at)) {
                quoted += QStringLiteral("\\x%1").arg(uint(*raw), 2, 16, QLatin1Char('0'));
                break;
            }
            // Other control and format characters (line and paragraph separators, the
            // direction marks that reorder what a terminal shows) as their code.
            if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
                || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
                quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    quoted += u'"';
    return quoted;
}

} // namespace muralis
