#pragma once

#include "platform/Scheduler.h"

#include <QElapsedTimer>

namespace muralis {

// Scheduler on Qt timers (main thread) and QThreadPool (workers).
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    qint64 monotonicMs() const override;
    QDateTime now() const override;
    TaskHandle runLater(Duration delay, QObject* context, Task task) override;
    void runInBackground(Task task) override;

private:
    QElapsedTimer m_clock;
};

} // namespace muralis
