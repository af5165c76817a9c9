#pragma once

#include <QList>
#include <QtGlobal>

namespace muralis {

// The speed of one transfer as a person reads it: the bytes that arrived over the
// last few seconds, so that it falls while nothing arrives (a stalled connection)
// instead of keeping the last speed measured. Times are monotonic milliseconds.
class TransferRate {
public:
    // How far back the speed looks.
    static constexpr qint64 WindowMs = 3000;

    // The transfer began at `nowMs` with nothing received.
    void start(qint64 nowMs);
    // `totalBytes` had arrived by `nowMs`.
    void record(qint64 nowMs, qint64 totalBytes);
    // Bytes per second at `nowMs`: what arrived since the last report that is at
    // least a window old (or since the start), over the time since then. 0 before
    // the start and once nothing arrived for a whole window.
    double bytesPerSecond(qint64 nowMs) const;
    bool isStarted() const { return !m_samples.isEmpty(); }
    qint64 bytes() const { return m_samples.isEmpty() ? 0 : m_samples.last().bytes; }

private:
    struct Sample {
        qint64 ms = 0;
        qint64 bytes = 0;
    };
    QList<Sample> m_samples; // oldest first; the first one is at or before the window's start
};

} // namespace muralis
