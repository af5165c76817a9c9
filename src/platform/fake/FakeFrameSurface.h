#pragma once

#include "platform/FrameSurface.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace muralis {

class FakeFramePictures;

// A wallpaper surface with no display behind it: its pictures are plain memory. It
// records what was shown on it, so a test can read the frames a video brought.
class FakeFrameSurface final : public FrameSurface {
public:
    // `display` stands for the display connection: surfaces of one display and size
    // share their pictures.
    explicit FakeFrameSurface(QSize pixelSize, int display = 1) : m_size(pixelSize), m_display(display) {}

    QSize pixelSize() const override { return m_size; }
    std::shared_ptr<FramePictures> createPictures(int count) override;
    bool canShow(const FramePictures& pictures) const override;

    // Whether the surface's picture sets could be made (false stands for a display with
    // no shared memory left).
    bool picturesAvailable = true;

    // A display that reads every picture slowly: while held, waitForFree() of the
    // pictures made here waits until release() (at most 10 s, which counts as a time-out).
    struct SlowDisplay {
        std::mutex lock;
        std::condition_variable changed;
        bool held = false;
        int waiting = 0; // streaming threads waiting now
        bool timedOut = false;
        void hold()
        {
            std::lock_guard guard(lock);
            held = true;
        }
        void release()
        {
            {
                std::lock_guard guard(lock);
                held = false;
            }
            changed.notify_all();
        }
        bool someoneWaits()
        {
            std::lock_guard guard(lock);
            return waiting > 0;
        }
        void wait()
        {
            std::unique_lock guard(lock);
            ++waiting;
            if (!changed.wait_for(guard, std::chrono::seconds(10), [this] { return !held; }))
                timedOut = true;
            --waiting;
        }
    };
    const std::shared_ptr<SlowDisplay> slowDisplay = std::make_shared<SlowDisplay>();

    // Pictures shown on this surface so far, and the colour at the centre of the last.
    int shownCount() const
    {
        std::lock_guard guard(m_lock);
        return m_shown;
    }
    QColor lastCentre() const
    {
        std::lock_guard guard(m_lock);
        return m_lastCentre;
    }
    // Whether shownCentres() keeps the colour of every picture (set before the surface is shown on).
    bool keepCentres = false;
    // The colour at the centre of every picture shown, in order, while keepCentres.
    QList<QColor> shownCentres() const
    {
        std::lock_guard guard(m_lock);
        return m_centres;
    }

private:
    friend class FakeFramePictures;
    void record(const unsigned char* pixels, int stride)
    {
        std::lock_guard guard(m_lock);
        ++m_shown;
        const unsigned char* centre = pixels + qsizetype(m_size.height() / 2) * stride + (m_size.width() / 2) * 4;
        m_lastCentre = QColor(centre[2], centre[1], centre[0]); // blue, green, red, unused
        if (keepCentres)
            m_centres.append(m_lastCentre);
    }

    QSize m_size;
    int m_display;
    mutable std::mutex m_lock;
    int m_shown = 0;
    QColor m_lastCentre;
    QList<QColor> m_centres;
};

class FakeFramePictures final : public FramePictures {
public:
    FakeFramePictures(QSize size, int display, int count, std::shared_ptr<FakeFrameSurface::SlowDisplay> slow = nullptr)
        : m_size(size)
        , m_display(display)
        , m_pictures(size_t(count))
        , m_slow(std::move(slow))
    {}

    int display() const { return m_display; }
    QSize pixelSize() const override { return m_size; }
    int pictureCount() const override
    {
        std::lock_guard guard(m_lock);
        int count = 0;
        for (const QByteArray& picture : m_pictures)
            count += picture.isEmpty() ? 0 : 1;
        return count;
    }
    std::optional<Picture> acquire() override
    {
        std::lock_guard guard(m_lock);
        std::optional<size_t> free;
        for (size_t step = 1; step <= m_pictures.size() && !free; ++step) {
            const size_t index = (m_next + step) % m_pictures.size();
            if (!shown(int(index)))
                free = index;
        }
        if (!free && int(m_pictures.size()) < MostPictures) {
            m_pictures.emplace_back();
            free = m_pictures.size() - 1;
        }
        if (!free)
            return std::nullopt;
        QByteArray& picture = m_pictures[*free];
        if (picture.isEmpty())
            picture = QByteArray(m_size.width() * m_size.height() * 4 + TailBytes, '\0');
        m_next = *free;
        return Picture{reinterpret_cast<unsigned char*>(picture.data()), m_size.width() * 4, int(*free)};
    }
    bool waitForFree(int) override
    {
        if (m_slow)
            m_slow->wait();
        return true;
    }
    void show(int index, const QList<FrameSurface*>& surfaces) override
    {
        std::lock_guard guard(m_lock);
        if (index < 0 || size_t(index) >= m_pictures.size() || m_pictures[size_t(index)].isEmpty())
            return;
        for (FrameSurface* surface : surfaces) {
            m_shownOn.insert(surface, index);
            static_cast<FakeFrameSurface*>(surface)->record(
                reinterpret_cast<const unsigned char*>(m_pictures[size_t(index)].constData()), m_size.width() * 4);
        }
    }
    bool showAgain(FrameSurface* surface) override
    {
        std::lock_guard guard(m_lock);
        const int index = m_shownOn.value(surface, -1);
        if (index < 0 || m_pictures[size_t(index)].isEmpty())
            return false;
        static_cast<FakeFrameSurface*>(surface)->record(
            reinterpret_cast<const unsigned char*>(m_pictures[size_t(index)].constData()), m_size.width() * 4);
        return true;
    }
    void forget(FrameSurface* surface) override
    {
        std::lock_guard guard(m_lock);
        m_shownOn.remove(surface);
    }
    void trim() override
    {
        std::lock_guard guard(m_lock);
        for (size_t i = 0; i < m_pictures.size(); ++i)
            if (!shown(int(i)))
                m_pictures[i].clear();
    }

private:
    bool shown(int index) const { return std::find(m_shownOn.cbegin(), m_shownOn.cend(), index) != m_shownOn.cend(); }

    QSize m_size;
    int m_display;
    mutable std::mutex m_lock;
    std::vector<QByteArray> m_pictures;
    QHash<FrameSurface*, int> m_shownOn;
    size_t m_next = 0;
    std::shared_ptr<FakeFrameSurface::SlowDisplay> m_slow;
};

inline std::shared_ptr<FramePictures> FakeFrameSurface::createPictures(int count)
{
    return picturesAvailable ? std::make_shared<FakeFramePictures>(m_size, m_display, count, slowDisplay) : nullptr;
}

inline bool FakeFrameSurface::canShow(const FramePictures& pictures) const
{
    const auto* fake = dynamic_cast<const FakeFramePictures*>(&pictures);
    return fake && fake->display() == m_display && fake->pixelSize() == m_size;
}

} // namespace muralis
