#pragma once

#include "platform/SingleInstance.h"

#include <QList>

namespace muralis {

// A copy of the program that holds the name or not, as the test says, and a running
// copy that answers or not; records every request handed to it.
class FakeSingleInstance final : public SingleInstance {
public:
    bool claim() override
    {
        ++claims;
        return free;
    }
    bool activateRunningCopy(const LaunchToken& token) override
    {
        activations.append(token);
        return runningCopyAnswers;
    }
    bool quitRunningCopy() override
    {
        ++quits;
        return runningCopyAnswers;
    }

    bool free = true;               // no running copy holds the name
    bool runningCopyAnswers = true; // the running copy takes a request in time
    int claims = 0;
    int quits = 0;
    QList<LaunchToken> activations;
};

} // namespace muralis
