#include "platform/fake/FakeScheduler.h"

#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace muralis {

namespace {
// Background work that does not return in this long is waiting for something that
// never comes (often the main thread, which is waiting for it).
constexpr auto kBackgroundStuck = std::chrono::seconds(60);
} // namespace

FakeScheduler::FakeScheduler(QDateTime start) : FakeScheduler(BackgroundWork::onMainThread, std::move(start))
{}

FakeScheduler::FakeScheduler(BackgroundWork background, QDateTime start)
    : m_start(std::move(start))
    , m_owner(std::this_thread::get_id())
{
    if (background == BackgroundWork::onWorkerThread)
        m_worker = std::thread([this] { workerLoop(); });
}

FakeScheduler::~FakeScheduler()
{
    if (!m_worker.joinable())
        return;
    {
        // Work not started yet is dropped, as tasks still waiting for the main thread are.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_background.clear();
    }
    m_backgroundWaiting.notify_all();
    m_worker.join();
}

void FakeScheduler::assertOwnerThread(const char* what) const
{
    if (std::this_thread::get_id() == m_owner)
        return;
    std::fprintf(stderr, "FakeScheduler: %s called off the thread that made the scheduler\n", what);
    std::abort();
}

TaskHandle FakeScheduler::runLater(Duration delay, QObject* context, Task task)
{
    // A guard on a context is made and read on the main thread only: a worker that
    // hands one back reaches into an object that may be going on the main thread.
    if (context)
        assertOwnerThread("runLater with a context");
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
    if (!m_worker.joinable()) {
        runLater(Duration::zero(), nullptr, std::move(task));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_background.push_back(std::move(task));
    }
    m_backgroundWaiting.notify_one();
}

void FakeScheduler::workerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_backgroundWaiting.wait(lock, [this] { return m_stopping || !m_background.empty(); });
        if (m_stopping)
            return;
        Task task = std::move(m_background.front());
        m_background.pop_front();
        ++m_backgroundRunning;
        lock.unlock();
        task();
        task = {}; // what it holds goes on this thread, before the work counts as done
        lock.lock();
        --m_backgroundRunning;
        m_backgroundIdle.notify_all();
    }
}

void FakeScheduler::waitForBackgroundWork()
{
    if (!m_worker.joinable())
        return;
    std::unique_lock lock(m_mutex);
    if (!m_backgroundIdle.wait_for(lock, kBackgroundStuck,
                                   [this] { return m_background.empty() && m_backgroundRunning == 0; })) {
        std::fprintf(stderr, "FakeScheduler: background work has not returned after %lld s\n",
                     static_cast<long long>(kBackgroundStuck.count()));
        std::abort();
    }
}

void FakeScheduler::finishBackgroundWork()
{
    assertOwnerThread("finishBackgroundWork");
    waitForBackgroundWork();
}

void FakeScheduler::runConcurrently(qsizetype count, const std::function<void(qsizetype index)>& work)
{
    if (!m_worker.joinable() || count < 2) {
        Scheduler::runConcurrently(count, work);
        return;
    }
    // A few threads at once, the calling one among them, each taking the next index.
    std::atomic<qsizetype> next = 0;
    auto share = [&next, count, &work] {
        for (qsizetype index = next++; index < count; index = next++)
            work(index);
    };
    std::vector<std::thread> helpers;
    const qsizetype helperCount = std::min<qsizetype>(count - 1, 3);
    for (qsizetype i = 0; i < helperCount; ++i)
        helpers.emplace_back(share);
    share();
    for (std::thread& helper : helpers)
        helper.join();
}

void FakeScheduler::advance(Duration span)
{
    if (m_worker.joinable())
        assertOwnerThread("advance");
    const qint64 target = m_nowMs.load() + std::max<qint64>(0, span.count());
    for (;;) {
        waitForBackgroundWork();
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
    int count = int(m_background.size()) + m_backgroundRunning;
    for (const Entry& e : m_entries)
        if (!e.cancelled->load() && !(e.hasContext && e.context.isNull()))
            ++count;
    return count;
}

} // namespace muralis
