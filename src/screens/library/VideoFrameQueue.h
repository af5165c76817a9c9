#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

namespace muralis {

class Scheduler;

// Reads the pictures of video cards one at a time on the worker pool. Each read
// decodes a frame, which holds a decoder's reference frames (tens of MiB for 1080p):
// a page of video cards reading them together would hold that once per worker, and
// keep the workers from the cards' still pictures meanwhile. Main thread only.
class VideoFrameQueue final : public QObject {
    Q_OBJECT
public:
    explicit VideoFrameQueue(Scheduler& scheduler, QObject* parent = nullptr);

    // Runs `read` on a worker once the reads queued before it are done, then `done`
    // with its picture on the main thread; neither runs once `context` is gone.
    void enqueue(QObject* context, std::function<QImage()> read, std::function<void(QImage)> done);
    int waiting() const { return int(m_jobs.size()); }

private:
    struct Job {
        QPointer<QObject> context;
        std::function<QImage()> read;
        std::function<void(QImage)> done;
    };
    void startNext();

    Scheduler& m_scheduler;
    std::deque<Job> m_jobs;
    bool m_reading = false;
};

} // namespace muralis
