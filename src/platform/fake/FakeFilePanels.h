#pragma once

#include "platform/FilePanels.h"

#include <QList>

namespace muralis {

// Open panels that answer from lists of preset answers (nothing = cancelled) and
// record what they were asked.
class FakeFilePanels final : public FilePanels {
public:
    struct Request {
        QString startFolder;
        QString confirmTitle;
    };

    std::optional<QString> chooseFolder(const QString& startFolder, const QString& confirmTitle) override
    {
        requests.append({startFolder, confirmTitle});
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    }

    // Answers at once from `fileAnswers` (nothing = cancelled).
    void chooseFiles(const QStringList& nameFilters, std::function<void(const QStringList& paths)> chosen) override
    {
        fileRequests.append(nameFilters);
        if (fileAnswers.isEmpty())
            return;
        const std::optional<QStringList> answer = fileAnswers.takeFirst();
        if (answer && !answer->isEmpty() && chosen)
            chosen(*answer);
    }

    QList<std::optional<QString>> answers;
    QList<Request> requests;
    QList<std::optional<QStringList>> fileAnswers;
    QList<QStringList> fileRequests;   // the name filters of each file panel
};

} // namespace muralis
