#pragma once

#include "platform/MediaProbe.h"

namespace muralis {

// Media probing on GStreamer in this process. probe() reads the container and the
// stream parsers only (filesrc ! parsebin), without decoding, so it costs a few
// milliseconds per file; frameAt() decodes up to the frame it is asked for, at most
// FrameLanes files at a time (further callers wait), and scales the frame down to
// the size asked for before it becomes RGB.
class GStreamerMediaProbe final : public MediaProbe {
public:
    static constexpr int ProbeTimeoutMs = 5000;
    static constexpr int FrameTimeoutMs = 10000;
    static constexpr int FrameLanes = 2;

    MediaInfo probe(const QString& path) override;
    QImage frameAt(const QString& path, qint64 positionMs, const QSize& maxSize, QString* error = nullptr,
                   Seek seek = Seek::keyFrame, bool* gaveUp = nullptr) override;
};

} // namespace muralis
