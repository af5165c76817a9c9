#include "platform/fake/FakeScheduler.h"

#include <QTimeZone>

namespace muralis {

FakeScheduler::FakeScheduler(QDateTime start) : m_start(std::move(start))
{}

TaskHandle FakeScheduler::runLater(Duration delay, QObject* context, Task task)
{
    Entry entry;
    entry.dueMs = m_nowMs.load() + std::max<qint64>(0, delay.count());
    entry.hasContext = context != nullptr;
    entry.context = context;
    entry.cancelled = std::make_shared<std::atomic_bool>(false);
    entry.task = std::move(task);
    TaskHandle handle(entry.cancelled);
    std::lock_guard lock(m_mutex);
    entry.sequence = m_sequence++;
    m_entries.append(std::move(entry));
    return handle;
}

void FakeScheduler::runInBackground(Task task)
{
    runLater(Duration::zero(), nullptr, std::move(task));
}

void FakeScheduler::advance(Duration span)
{
    const qint64 target = m_nowMs.load() + std::max<qint64>(0, span.count());
    for (;;) {
        Entry entry;
        {
            std::lock_guard lock(m_mutex);
            int next = -1;
            for (int i = 0; i < m_entries.size(); ++i) {
                const Entry& e = m_entries.at(i);
                if (e.dueMs > target)
                    continue;
                if (next < 0 || e.dueMs < m_entries.at(next).dueMs
                    || (e.dueMs == m_entries.at(next).dueMs && e.sequence < m_entries.at(next).sequence))
                    next = i;
            }
            if (next < 0)
                break;
            entry = m_entries.takeAt(next);
        }
        m_nowMs = std::max(m_nowMs.load(), entry.dueMs);
        if (entry.cancelled->load() || (entry.hasContext && entry.context.isNull()))
            continue;
        entry.task();
    }
    m_nowMs = target;
}

int FakeScheduler::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const Entry& e : m_entries)
        if (!e.cancelled->load() && !(e.hasContext && e.context.isNull()))
            ++count;
    return count;
}

} // namespace muralis
