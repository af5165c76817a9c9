#include "platform/WaylandPictures.h"

#include "base/LogCategories.h"
#include "platform/WaylandClient.h"

#include <QDebug>
#include <QHash>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace muralis::wayland {
namespace {

// How long a frame waits for the compositor to let go of a picture before the set
// makes another one. A compositor may keep the picture shown before the current one
// until it has drawn the current one, which waits for the display's next refresh
// when two pictures came within one (as they do while the video starts): a refresh
// at 50 Hz and more lets go in time. Waiting less made pictures that were never
// needed again: on sway, four for a 1920×1080 output where two do.
constexpr std::chrono::milliseconds kGrowAfter{20};

// A compositor that has let go of nothing since the last picture was shown has not
// drawn it yet (sway, busy while the video starts, for up to a quarter of a second):
// another picture would not be drawn sooner, so the set waits for it, frame after
// frame, this many frames before it takes the picture for held for good.
constexpr int kStalledFrames = 10;

// Pictures in wl_shm buffers that the compositor reads straight from this
// program's memory. Their events (the compositor letting go of a buffer) come on a
// queue of their own, read by the thread that waits for a free picture, so a busy
// main loop never holds the video up.
class WaylandPictures final : public FramePictures {
public:
    WaylandPictures(Client& client, const QSize& size, int count)
        : m_client(client)
        , m_display(client.display())
        , m_size(size)
    {
        for (int i = 0; i < std::clamp(count, 2, MostPictures); ++i)
            m_pictures.push_back(std::make_unique<Slot>(this));
        m_queue = wl_display_create_queue(m_display);
        m_shm = static_cast<wl_shm*>(wl_proxy_create_wrapper(client.shm()));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(m_shm), m_queue);
    }
    ~WaylandPictures() override
    {
        std::lock_guard guard(m_lock);
        for (const auto& picture : m_pictures)
            release(*picture);
        wl_proxy_wrapper_destroy(m_shm);
        wl_display_flush(m_display);
        wl_event_queue_destroy(m_queue);
    }

    const Client* client() const { return &m_client; }

    QSize pixelSize() const override { return m_size; }

    int pictureCount() const override
    {
        std::lock_guard guard(m_lock);
        int count = 0;
        for (const auto& picture : m_pictures)
            count += picture->buffer ? 1 : 0;
        return count;
    }

    bool waitForFree(int waitMs) override
    {
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + std::chrono::milliseconds(waitMs);
        std::unique_lock guard(m_lock);
        readReleases(guard, 0);
        for (;;) {
            if (wl_display_get_error(m_display) != 0)
                return false;
            if (freePicture(start))
                return true;
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                return false;
            // Until a new picture may be made, then until the deadline.
            const auto until = now - start < kGrowAfter ? std::min(deadline, start + kGrowAfter) : deadline;
            readReleases(
                guard,
                int(std::max<qint64>(1, std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count())));
        }
    }

    std::optional<FramePictures::Picture> acquire() override
    {
        std::unique_lock guard(m_lock);
        readReleases(guard, 0);
        if (wl_display_get_error(m_display) != 0)
            return std::nullopt;
        const std::optional<size_t> index = freePicture(std::chrono::steady_clock::now());
        if (!index) {
            ++m_stalledFrames;
            return std::nullopt;
        }
        Slot& picture = *m_pictures[*index];
        if (!picture.buffer && !allocate(picture))
            return std::nullopt;
        m_next = *index;
        m_stalledFrames = 0;
        return FramePictures::Picture{picture.pixels, stride(), int(*index)};
    }

    void show(int index, const QList<FrameSurface*>& surfaces) override
    {
        std::lock_guard guard(m_lock);
        if (index < 0 || size_t(index) >= m_pictures.size() || !m_pictures[size_t(index)]->buffer)
            return;
        Slot& picture = *m_pictures[size_t(index)];
        picture.busy = true;
        m_letGoSinceShow = false;
        m_lastShownOn = surfaces;
        for (FrameSurface* surface : surfaces) {
            static_cast<LayerSurface*>(surface)->present(picture.buffer);
            m_shownOn.insert(surface, index);
        }
        wl_display_flush(m_display);
    }

    bool showAgain(FrameSurface* surface) override
    {
        std::lock_guard guard(m_lock);
        const int index = m_shownOn.value(surface, -1);
        if (index < 0 || !m_pictures[size_t(index)]->buffer)
            return false;
        Slot& picture = *m_pictures[size_t(index)];
        picture.busy = true;
        static_cast<LayerSurface*>(surface)->present(picture.buffer);
        wl_display_flush(m_display);
        return true;
    }

    void forget(FrameSurface* surface) override
    {
        std::lock_guard guard(m_lock);
        m_shownOn.remove(surface);
        m_lastShownOn.removeAll(surface);
    }

    void trim() override
    {
        // Only what was read already: the main thread never waits for the compositor.
        std::lock_guard guard(m_lock);
        if (wl_display_get_error(m_display) == 0)
            wl_display_dispatch_queue_pending(m_display, m_queue);
        for (size_t i = 0; i < m_pictures.size(); ++i)
            if (!shown(int(i)) && !m_pictures[i]->busy)
                release(*m_pictures[i]);
        wl_display_flush(m_display);
    }

private:
    struct Slot {
        explicit Slot(WaylandPictures* owner) : set(owner) {}
        WaylandPictures* set;
        wl_buffer* buffer = nullptr;
        unsigned char* pixels = nullptr;
        size_t bytes = 0;
        bool busy = false; // attached, and not let go by the compositor yet
    };

    // On the thread that reads the set's queue, under the set's lock.
    static void released(void* data, wl_buffer*)
    {
        auto* picture = static_cast<Slot*>(data);
        picture->busy = false;
        picture->set->m_letGoSinceShow = true;
    }
    static constexpr wl_buffer_listener kReleased{&released};

    int stride() const { return m_size.width() * 4; }
    bool shown(int index) const { return std::find(m_shownOn.cbegin(), m_shownOn.cend(), index) != m_shownOn.cend(); }
    // Whether a surface the last frame did not go to (a paused one) shows a picture.
    bool keptBySurfaceAside() const
    {
        for (auto it = m_shownOn.cbegin(); it != m_shownOn.cend(); ++it)
            if (!m_lastShownOn.contains(it.key()))
                return true;
        return false;
    }

    bool allocate(Slot& picture)
    {
        const size_t bytes = size_t(stride()) * size_t(m_size.height()) + TailBytes;
        const int fd = sharedMemory(bytes);
        if (fd < 0) {
            qCWarning(lcWayland).noquote() << QStringLiteral("no shared memory for a frame of ")
                    + QString::number(bytes) + QStringLiteral(" bytes");
            return false;
        }
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            close(fd);
            return false;
        }
        wl_shm_pool* pool = wl_shm_create_pool(m_shm, fd, int32_t(bytes));
        picture.buffer
            = wl_shm_pool_create_buffer(pool, 0, m_size.width(), m_size.height(), stride(), WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        close(fd);
        wl_buffer_add_listener(picture.buffer, &kReleased, &picture);
        picture.pixels = static_cast<unsigned char*>(memory);
        picture.bytes = bytes;
        picture.busy = false;
        return true;
    }

    void release(Slot& picture)
    {
        if (!picture.buffer)
            return;
        wl_buffer_destroy(picture.buffer);
        munmap(picture.pixels, picture.bytes);
        picture = Slot(picture.set);
    }

    // Reads what the compositor sent and handles this set's events, under the lock
    // `guard` holds; waiting up to `waitMs` for something to come, with the lock let go
    // meanwhile. Events for the main loop's queue read on the way are left to the main
    // loop, which is woken for them.
    void readReleases(std::unique_lock<std::mutex>& guard, int waitMs)
    {
        if (wl_display_get_error(m_display) != 0)
            return;
        if (wl_display_prepare_read_queue(m_display, m_queue) != 0) {
            // Events came already: handled now, for the caller to look again.
            wl_display_dispatch_queue_pending(m_display, m_queue);
            return;
        }
        wl_display_flush(m_display);
        if (waitMs > 0)
            guard.unlock();
        pollfd socket{wl_display_get_fd(m_display), POLLIN, 0};
        if (poll(&socket, 1, waitMs) > 0) {
            if (wl_display_read_events(m_display) == 0)
                m_client.wakeMainLoop();
        } else {
            wl_display_cancel_read(m_display);
        }
        if (waitMs > 0)
            guard.lock();
        wl_display_dispatch_queue_pending(m_display, m_queue);
    }

    // A picture the next frame can go into now, in turn from the one after the last
    // handed out (the oldest, most likely let go already); else a new one, when none
    // came free within kGrowAfter of `start` while the compositor draws: surfaces keep
    // pictures of their own (one paused, another playing), or the compositor holds one
    // longer (a surface whose output went keeps its last one until it is destroyed).
    std::optional<size_t> freePicture(std::chrono::steady_clock::time_point start)
    {
        for (size_t step = 1; step <= m_pictures.size(); ++step) {
            const size_t index = (m_next + step) % m_pictures.size();
            if (!shown(int(index)) && !m_pictures[index]->busy)
                return index;
        }
        const bool drawing = m_letGoSinceShow || keptBySurfaceAside() || m_stalledFrames >= kStalledFrames;
        if (std::chrono::steady_clock::now() - start >= kGrowAfter && drawing
            && int(m_pictures.size()) < MostPictures) {
            m_pictures.push_back(std::make_unique<Slot>(this));
            return m_pictures.size() - 1;
        }
        return std::nullopt;
    }

    Client& m_client;
    wl_display* m_display;
    QSize m_size;
    wl_event_queue* m_queue = nullptr;
    wl_shm* m_shm = nullptr; // the connection's, with its new buffers' events on m_queue
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<Slot>> m_pictures; // where the compositor's answers find them
    QHash<FrameSurface*, int> m_shownOn;           // the picture each surface shows
    QList<FrameSurface*> m_lastShownOn;            // the surfaces the last frame went to
    bool m_letGoSinceShow = true;                  // the compositor let go of a picture since the last show
    int m_stalledFrames = 0;                       // frames in a row that found no picture free
    size_t m_next = 0;                             // the picture handed out last
};

} // namespace

// Shared memory of `bytes` that reads as zeroes (black in XRGB), as a file; -1 when
// none can be had.
int sharedMemory(size_t bytes)
{
    const int fd = memfd_create("muralis-wallpaper", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    if (ftruncate(fd, off_t(bytes)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::shared_ptr<FramePictures> createPictures(Client& client, const QSize& size, int count)
{
    return std::make_shared<WaylandPictures>(client, size, count);
}

const Client* picturesClient(const FramePictures& pictures)
{
    const auto* wayland = dynamic_cast<const WaylandPictures*>(&pictures);
    return wayland ? wayland->client() : nullptr;
}

} // namespace muralis::wayland
