#pragma once

#include "platform/WindowActivation.h"

#include <QList>
#include <QPointer>
#include <QWindow>

namespace muralis {

// Records the windows it was asked to bring, in order, and the tokens they came with.
class FakeWindowActivation final : public WindowActivation {
public:
    void bringToUser(QWindow* window, const LaunchToken& token) override
    {
        brought.append(window);
        tokens.append(token);
    }

    QList<QPointer<QWindow>> brought;
    QList<LaunchToken> tokens;
};

} // namespace muralis
