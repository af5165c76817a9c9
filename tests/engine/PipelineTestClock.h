#pragma once

#include "platform/fake/FakeScheduler.h"

#include <QTimer>

namespace muralis::test {

// The scheduler of the video pipeline in its tests: a virtual clock that moves only
// when the test advances it, so the pipeline's delays (the pictures let go a second
// after a pause, the look at the file each second, two seconds without a frame)
// come when the test says. What GStreamer's threads hand to the main thread is due
// at once and runs as the test's event loop turns (QTRY_*, qWait), as in the program.
class PipelineTestClock {
public:
    PipelineTestClock()
    {
        m_turns.setInterval(1);
        QObject::connect(&m_turns, &QTimer::timeout, [this] { scheduler.runPending(); });
        m_turns.start();
    }
    PipelineTestClock(const PipelineTestClock&) = delete;
    PipelineTestClock& operator=(const PipelineTestClock&) = delete;

    void advance(Scheduler::Duration span) { scheduler.advance(span); }

    FakeScheduler scheduler;

private:
    QTimer m_turns;
};

} // namespace muralis::test
