#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

namespace muralis {

class Scheduler;

// Reads the pictures of video cards a few at a time (Lanes) on the worker pool. Each read
// decodes a frame, which holds a decoder's reference frames (tens of MiB for 1080p):
// a page of video cards reading them together would hold that once per worker, and
// keep the workers from the cards' still pictures meanwhile. Main thread only.
class VideoFrameQueue final : public QObject {
    Q_OBJECT
public:
    // How many pictures are read at once: one keeps the page's peak within about
    // 110 MiB of the empty page for 60 1080p videos; two reach 160 to 180 MiB and
    // show them all in half the time (bench/local_page_memory).
    static constexpr int Lanes = 1;

    explicit VideoFrameQueue(Scheduler& scheduler, QObject* parent = nullptr);

    // Runs `read` on a worker once a lane is free (in the order asked), then `done`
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
    int m_reading = 0;
};

} // namespace muralis
