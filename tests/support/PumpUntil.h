#pragma once

// Waiting in tests that run on the virtual clock.

#include "platform/fake/FakeScheduler.h"

#include <QtTest>

namespace muralis::test {

// Runs the event loop, and the virtual clock's due work at each turn, until `done`
// holds; false when it still does not after `timeoutMs` of real time. The clock is
// not advanced: work that waits for a later virtual time stays waiting.
template<class P>
bool pumpUntil(FakeScheduler& scheduler, P done, int timeoutMs = 10000)
{
    return QTest::qWaitFor(
        [&] {
            scheduler.runPending();
            return done();
        },
        timeoutMs);
}

} // namespace muralis::test
