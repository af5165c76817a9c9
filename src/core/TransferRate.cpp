#include "core/TransferRate.h"

namespace muralis {

void TransferRate::start(qint64 nowMs)
{
    m_samples = {{nowMs, 0}};
}

void TransferRate::record(qint64 nowMs, qint64 totalBytes)
{
    if (m_samples.isEmpty())
        start(nowMs);
    if (nowMs < m_samples.last().ms)
        nowMs = m_samples.last().ms;
    m_samples.append({nowMs, totalBytes});
    // Only the newest sample at or before the window's start is kept of the older ones.
    const qint64 windowStart = nowMs - WindowMs;
    while (m_samples.size() > 1 && m_samples.at(1).ms <= windowStart)
        m_samples.removeFirst();
}

double TransferRate::bytesPerSecond(qint64 nowMs) const
{
    if (m_samples.isEmpty())
        return 0.0;
    // The base is the newest report at least a window old, else the oldest one kept.
    const qint64 windowStart = nowMs - WindowMs;
    qsizetype base = 0;
    while (base + 1 < m_samples.size() && m_samples.at(base + 1).ms <= windowStart)
        ++base;
    const qint64 spanMs = nowMs - m_samples.at(base).ms;
    const qint64 arrived = m_samples.last().bytes - m_samples.at(base).bytes;
    if (spanMs <= 0 || arrived <= 0)
        return 0.0;
    return double(arrived) * 1000.0 / double(spanMs);
}

} // namespace muralis
