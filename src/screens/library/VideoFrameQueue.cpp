/*
 * Runs frame reads through a first-in, first-out queue. m_reading counts the reads in progress,
 * and each finished read calls startNext, so at most Lanes run at once.
 */
#include "screens/library/VideoFrameQueue.h"

#include "platform/Scheduler.h"

namespace muralis {

VideoFrameQueue::VideoFrameQueue(Scheduler& scheduler, QObject* parent) : QObject(parent), m_scheduler(scheduler)
{}

void VideoFrameQueue::enqueue(QObject* context, std::function<QImage()> read, std::function<void(QImage)> done)
{
    m_jobs.push_back({context, std::move(read), std::move(done)});
    // When every lane is busy, the job waits until a running read finishes and calls startNext.
    if (m_reading < Lanes)
        startNext();
}

void VideoFrameQueue::startNext()
{
    // A null QPointer means the card was destroyed, so its job is dropped unread.
    while (!m_jobs.empty() && !m_jobs.front().context)
        m_jobs.pop_front(); // its card is gone: nothing to read for it
    if (m_jobs.empty())
        return;
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    ++m_reading;
    // The context may die during the read, so it is checked again when the read ends. startNext
    // runs either way, so the lane passes on.
    m_scheduler.runInBackground(this, std::move(job.read),
                                [this, context = job.context, done = std::move(job.done)](QImage image) {
                                    --m_reading;
                                    if (context)
                                        done(std::move(image));
                                    startNext();
                                });
}

} // namespace muralis
