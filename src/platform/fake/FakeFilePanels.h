#pragma once

#include "platform/FilePanels.h"

#include <QList>

namespace muralis {

// Open panels that answer from lists of preset answers (nothing = cancelled) and
// record what they were asked. A file panel answers at once, or, with
// `holdFilePanels` set, stays open until the test closes it with answerFilePanel(),
// as a real panel stays open while the program goes on.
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

    void chooseFiles(const QString& filterName, const QStringList& nameFilters,
                     std::function<void(const QStringList& paths)> chosen) override
    {
        fileFilterNames.append(filterName);
        fileRequests.append(nameFilters);
        m_openFilePanels.append(std::move(chosen));
        if (!holdFilePanels)
            answerFilePanel();
    }

    // How many file panels are open, waiting for answerFilePanel().
    int openFilePanels() const { return int(m_openFilePanels.size()); }

    // Closes the oldest open file panel with the next of `fileAnswers` (none left
    // or nothing = cancelled). False when no panel is open.
    bool answerFilePanel()
    {
        if (m_openFilePanels.isEmpty())
            return false;
        const std::function<void(const QStringList&)> chosen = m_openFilePanels.takeFirst();
        const std::optional<QStringList> answer = fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
        if (answer && !answer->isEmpty() && chosen)
            chosen(*answer);
        return true;
    }

    QList<std::optional<QString>> answers;
    QList<Request> requests;
    QList<std::optional<QStringList>> fileAnswers;
    QList<QStringList> fileRequests; // the name filters of each file panel
    QStringList fileFilterNames;     // and the name they were offered under
    bool holdFilePanels = false;

private:
    QList<std::function<void(const QStringList& paths)>> m_openFilePanels;
};

} // namespace muralis
