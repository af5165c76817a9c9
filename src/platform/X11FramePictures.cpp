#include "platform/X11FramePictures.h"

#include "base/LogCategories.h"
#include "platform/X11VideoDisplay.h"

#include <xcb/shm.h>
#include <xcb/xcbext.h>

#include <QDebug>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

namespace muralis {
namespace {

// One picture: its memory, the segment the X server knows it by, and the request
// after its last use, whose answer says that the server has read it.
struct Slot {
    unsigned char* pixels = nullptr;
    size_t bytes = 0;
    bool sysV = false;
    xcb_shm_seg_t segment = 0;
    bool fencePending = false;
    xcb_get_input_focus_cookie_t fence{};
};

class X11Pictures final : public FramePictures {
public:
    X11Pictures(std::shared_ptr<X11FrameLink> link, const QSize& size, int count)
        : m_link(std::move(link))
        , m_size(size)
    {
        for (int i = 0; i < std::clamp(count, 2, MostPictures); ++i)
            m_pictures.push_back(std::make_unique<Slot>());
    }
    ~X11Pictures() override
    {
        std::lock_guard guard(m_lock);
        for (const auto& picture : m_pictures)
            release(*picture);
        xcb_flush(m_link->connection);
    }

    const X11FrameLink* link() const { return m_link.get(); }

    QSize pixelSize() const override { return m_size; }

    int pictureCount() const override
    {
        std::lock_guard guard(m_lock);
        int count = 0;
        for (const auto& picture : m_pictures)
            count += picture->pixels ? 1 : 0;
        return count;
    }

    std::optional<FramePictures::Picture> acquire() override
    {
        std::lock_guard guard(m_lock);
        dropQueuedErrors();
        if (m_link->broken())
            return std::nullopt;
        const std::optional<size_t> free = candidate();
        if (!free)
            return std::nullopt;
        Slot& picture = *m_pictures[*free];
        if ((!picture.pixels && !allocate(picture)) || !readByServer(picture))
            return std::nullopt;
        m_next = *free;
        return FramePictures::Picture{picture.pixels, stride(), int(*free)};
    }

    bool waitForFree(int waitMs) override
    {
        for (int waited = 0;; ++waited) {
            {
                std::lock_guard guard(m_lock);
                if (m_link->broken())
                    return false;
                if (const std::optional<size_t> next = candidate(); next && readByServer(*m_pictures[*next]))
                    return true;
            }
            if (waited >= waitMs)
                return false;
            QThread::msleep(1);
        }
    }

    void show(int index, const QList<FrameSurface*>& surfaces) override
    {
        std::lock_guard guard(m_lock);
        if (index < 0 || size_t(index) >= m_pictures.size() || !m_pictures[size_t(index)]->pixels)
            return;
        Slot& picture = *m_pictures[size_t(index)];
        m_lastShownOn = surfaces;
        for (FrameSurface* surface : surfaces) {
            put(picture, static_cast<X11DesktopWindow*>(surface)->id());
            m_shownOn.insert(surface, index);
        }
        fence(picture);
    }

    bool showAgain(FrameSurface* surface) override
    {
        std::lock_guard guard(m_lock);
        const int index = m_shownOn.value(surface, -1);
        if (index < 0 || !m_pictures[size_t(index)]->pixels)
            return false;
        Slot& picture = *m_pictures[size_t(index)];
        put(picture, static_cast<X11DesktopWindow*>(surface)->id());
        fence(picture);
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
        std::lock_guard guard(m_lock);
        for (size_t i = 0; i < m_pictures.size(); ++i)
            if (!shown(int(i)))
                release(*m_pictures[i]);
        xcb_flush(m_link->connection);
    }

private:
    int stride() const { return m_size.width() * 4; }

    // The picture the next frame goes into. The server copies a picture into the
    // windows as it handles the put, so the picture handed out last is written again
    // once the server has read it: one picture per size while every window of the size
    // plays. A picture that a window shows which the last frame did not go to (a paused
    // screen's) is kept for the window's exposures.
    std::optional<size_t> candidate()
    {
        for (bool made : {true, false})
            for (size_t step = 0; step < m_pictures.size(); ++step) {
                const size_t index = (m_next + step) % m_pictures.size();
                if (bool(m_pictures[index]->pixels) == made && !kept(int(index)))
                    return index;
            }
        if (int(m_pictures.size()) < MostPictures) {
            m_pictures.push_back(std::make_unique<Slot>());
            return m_pictures.size() - 1;
        }
        return std::nullopt;
    }

    bool shown(int index) const { return std::find(m_shownOn.cbegin(), m_shownOn.cend(), index) != m_shownOn.cend(); }
    // Whether a window the last frame did not go to shows the picture.
    bool kept(int index) const
    {
        for (auto it = m_shownOn.cbegin(); it != m_shownOn.cend(); ++it)
            if (it.value() == index && !m_lastShownOn.contains(it.key()))
                return true;
        return false;
    }

    bool allocate(Slot& picture)
    {
        xcb_connection_t* c = m_link->connection;
        const size_t bytes = size_t(stride()) * size_t(m_size.height()) + TailBytes;
        picture.segment = xcb_generate_id(c);
        if (m_link->passesFiles) {
            const int fd = memfd_create("muralis-video-frame", MFD_CLOEXEC);
            if (fd < 0 || ftruncate(fd, off_t(bytes)) != 0) {
                if (fd >= 0)
                    close(fd);
                qCWarning(lcX11).noquote() << QStringLiteral("no shared memory for a frame of ")
                        + QString::number(bytes) + QStringLiteral(" bytes");
                return false;
            }
            void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (memory == MAP_FAILED) {
                close(fd);
                return false;
            }
            // The X server reads the pictures only; xcb closes the file once it is sent.
            xcb_shm_attach_fd(c, picture.segment, fd, 1);
            picture.pixels = static_cast<unsigned char*>(memory);
            picture.sysV = false;
        } else {
            const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
            if (id < 0)
                return false;
            void* memory = shmat(id, nullptr, 0);
            if (memory == reinterpret_cast<void*>(-1)) {
                shmctl(id, IPC_RMID, nullptr);
                return false;
            }
            xcb_shm_attach(c, picture.segment, quint32(id), 1);
            // Once the server has attached it, the segment goes when both sides let go.
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            shmctl(id, IPC_RMID, nullptr);
            picture.pixels = static_cast<unsigned char*>(memory);
            picture.sysV = true;
        }
        picture.bytes = bytes;
        picture.fencePending = false;
        return true;
    }

    void release(Slot& picture)
    {
        if (!picture.pixels)
            return;
        xcb_connection_t* c = m_link->connection;
        if (picture.fencePending)
            xcb_discard_reply(c, picture.fence.sequence);
        picture.fencePending = false;
        // The server keeps its own mapping until it handled every request before the detach.
        xcb_shm_detach(c, picture.segment);
        if (picture.sysV)
            shmdt(picture.pixels);
        else
            munmap(picture.pixels, picture.bytes);
        picture.pixels = nullptr;
        picture.bytes = 0;
    }

    void put(const Slot& picture, xcb_window_t window)
    {
        const auto w = quint16(m_size.width()), h = quint16(m_size.height());
        xcb_shm_put_image(m_link->connection, window, m_link->gc, w, h, 0, 0, w, h, 0, 0, m_link->depth,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 0, picture.segment, 0);
    }

    // A request whose answer comes once the server handled the puts before it.
    void fence(Slot& picture)
    {
        xcb_connection_t* c = m_link->connection;
        if (picture.fencePending)
            xcb_discard_reply(c, picture.fence.sequence);
        picture.fence = xcb_get_input_focus(c);
        picture.fencePending = true;
        xcb_flush(c);
    }

    // Whether the server has read the picture.
    bool readByServer(Slot& picture)
    {
        if (!picture.fencePending)
            return true;
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (!xcb_poll_for_reply(m_link->connection, picture.fence.sequence, &reply, &error))
            return false;
        free(reply);
        free(error);
        picture.fencePending = false;
        return true;
    }

    // Errors of this connection come as events that nobody reads: they are logged here.
    void dropQueuedErrors()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_link->connection)) {
            if (event->response_type == 0) {
                const auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
                qCWarning(lcX11).noquote()
                    << QStringLiteral("the X server refused a frame request (error %1, request %2)")
                           .arg(error->error_code)
                           .arg(error->major_code);
            }
            free(event);
        }
    }

    std::shared_ptr<X11FrameLink> m_link;
    QSize m_size;
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<Slot>> m_pictures;
    QHash<FrameSurface*, int> m_shownOn; // the picture each surface shows
    QList<FrameSurface*> m_lastShownOn;  // the surfaces the last frame went to
    size_t m_next = 0;                   // the picture handed out last
};

} // namespace

X11FrameLink::~X11FrameLink()
{
    if (connection)
        xcb_disconnect(connection);
}

bool X11FrameLink::broken()
{
    if (!xcb_connection_has_error(connection))
        return false;
    if (!reportedError.exchange(true))
        qCWarning(lcX11).noquote() << QStringLiteral("the connection to the X server broke; no more frames are shown");
    return true;
}

std::shared_ptr<FramePictures> makeX11FramePictures(std::shared_ptr<X11FrameLink> link, const QSize& pixelSize,
                                                    int count)
{
    if (!link || pixelSize.isEmpty() || pixelSize.width() > 0x7fff || pixelSize.height() > 0x7fff)
        return nullptr;
    return std::make_shared<X11Pictures>(std::move(link), pixelSize, count);
}

bool areX11FramePictures(const FramePictures& pictures, const X11FrameLink* link, const QSize& pixelSize)
{
    const auto* x11 = dynamic_cast<const X11Pictures*>(&pictures);
    return x11 && x11->link() == link && x11->pixelSize() == pixelSize;
}

} // namespace muralis
