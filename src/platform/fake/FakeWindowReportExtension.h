#pragma once

#include "platform/WindowReportExtension.h"

namespace muralis {

// A shell extension whose state the test sets; turning it on is recorded, and
// answers with `turnOnResult` (the state then becomes `stateAfterTurnOn` unless it failed).
class FakeWindowReportExtension final : public WindowReportExtension {
public:
    void findState(std::function<void(State)> done) override
    {
        ++questions;
        done(state);
    }
    void turnOn(std::function<void(TurnOnResult)> done) override
    {
        ++turnOns;
        if (!turnOnResult.error)
            state = stateAfterTurnOn;
        done(turnOnResult);
    }

    State state = State::off;
    State stateAfterTurnOn = State::answering;
    TurnOnResult turnOnResult;
    int questions = 0;
    int turnOns = 0;
};

} // namespace muralis
