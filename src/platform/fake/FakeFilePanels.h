#pragma once

#include "platform/FilePanels.h"

#include <QList>

namespace muralis {

// Open panels that answer from a list of preset answers (nothing = cancelled) and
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

    QList<std::optional<QString>> answers;
    QList<Request> requests;
};

} // namespace muralis
