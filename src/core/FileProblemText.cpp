/*
 * Builds the user-facing text for a file write problem, as a plain reason or as a save-failure
 * notice.
 */
#include "core/FileProblemText.h"

#include "core/LocalizationManager.h"

namespace muralis {

QString fileProblemText(const FileProblem& problem)
{
    if (problem.isNoSpace())
        return L(QStringLiteral("disk_full"));
    return problem.systemText();
}

QString changeNotSavedText(const FileProblem& problem)
{
    // The reason replaces the "{error}" placeholder in the localized template.
    return L(QStringLiteral("change_not_saved")).replace(QStringLiteral("{error}"), fileProblemText(problem));
}

} // namespace muralis
