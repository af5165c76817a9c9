/*
 * Gives one wallpaper surface on the layer shell its life. The constructor hooks the shell's
 * configure and closed events to the object. Configure acknowledges each size, covers a new size
 * with a black shared-memory buffer and marks the surface opaque. Present attaches the pictures a
 * WaylandPictures set hands it. Nothing is attached by present before the first configure or after
 * the compositor closes the surface, and every step holds the surface's one mutex.
 */
#include "platform/WaylandClient.h"
#include "platform/WaylandPictures.h"

// The layer shell's C binding names a parameter `namespace`.
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

#include <algorithm>
#include <cstdint>
#include <utility>

#include <unistd.h>

namespace muralis::wayland {
namespace {

// A black buffer of `size` on `shm`; null when the memory cannot be had.
wl_buffer* blackBuffer(wl_shm* shm, const QSize& size)
{
    // A 0×0 configure lands here and yields null, so the surface then has no buffer attached.
    if (!shm || size.isEmpty())
        return nullptr;
    const int stride = size.width() * 4;
    const size_t bytes = size_t(stride) * size_t(size.height());
    // The memory already reads as zeroes, which XRGB shows as black, so no pixel is written.
    const int fd = sharedMemory(bytes);
    if (fd < 0)
        return nullptr;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(bytes));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the memory, so the pool and this end of the file are not needed once it is
    // made.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

const zwlr_layer_surface_v1_listener kLayerSurfaceListener{&LayerSurface::configure, &LayerSurface::closed};

} // namespace

LayerSurface::LayerSurface(Client& client, wl_surface* surface, zwlr_layer_surface_v1* layerSurface, Layer layer,
                           int scale)
    : m_client(client)
    , m_surface(surface)
    , m_layerSurface(layerSurface)
    , m_layer(layer)
    , m_scale(std::max(1, scale))
{
    zwlr_layer_surface_v1_add_listener(layerSurface, &kLayerSurfaceListener, this);
}

LayerSurface::~LayerSurface()
{
    // Held so that no present or event handler touches the surface while it is destroyed.
    std::lock_guard guard(m_lock);
    zwlr_layer_surface_v1_destroy(m_layerSurface);
    wl_surface_destroy(m_surface);
    if (m_blackBuffer)
        wl_buffer_destroy(m_blackBuffer);
    m_client.flush();
}

uint32_t LayerSurface::shellLayer(Layer layer)
{
    // Any layer other than bottom maps to the background layer.
    return layer == Layer::bottom ? ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND;
}

std::shared_ptr<FramePictures> LayerSurface::createPictures(int count)
{
    const QSize pixels = pixelSize();
    // Before the first configure the pixel size is empty, so no pictures can be made yet.
    if (pixels.isEmpty() || !m_client.shm())
        return nullptr;
    return wayland::createPictures(m_client, pixels, count);
}

bool LayerSurface::canShow(const FramePictures& pictures) const
{
    // Pictures of another connection or another size cannot be attached; after a resize the caller
    // needs a new set.
    return picturesClient(pictures) == &m_client && pictures.pixelSize() == pixelSize();
}

void LayerSurface::present(wl_buffer* buffer)
{
    std::lock_guard guard(m_lock);
    if (m_closed || !m_configured)
        return;
    wl_surface_attach(m_surface, buffer, 0, 0);
    // Damage of INT32_MAX each way covers the whole buffer whatever its size.
    wl_surface_damage_buffer(m_surface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(m_surface);
    // The first picture replaces the black one for good.
    if (m_blackBuffer)
        wl_buffer_destroy(std::exchange(m_blackBuffer, nullptr));
}

void LayerSurface::configure(void* data, zwlr_layer_surface_v1* layerSurface, uint32_t serial, uint32_t width,
                             uint32_t height)
{
    auto* self = static_cast<LayerSurface*>(data);
    std::lock_guard guard(self->m_lock);
    // The acknowledgement must come before the commit that applies the new size.
    zwlr_layer_surface_v1_ack_configure(layerSurface, serial);
    const QSize size{int(width), int(height)};
    // A configure repeating the current size only commits again.
    if (size != self->m_size) {
        self->m_size = size;
        if (self->m_blackBuffer)
            wl_buffer_destroy(self->m_blackBuffer);
        // The surface needs content of its own to be shown: black until the first picture.
        const QSize pixels = size * self->m_scale;
        self->m_blackBuffer = blackBuffer(self->m_client.shm(), pixels);
        wl_surface_set_buffer_scale(self->m_surface, self->m_scale);
        wl_surface_attach(self->m_surface, self->m_blackBuffer, 0, 0);
        wl_surface_damage_buffer(self->m_surface, 0, 0, pixels.width(), pixels.height());
        // Opaque: the compositor draws nothing below it.
        wl_region* opaque = wl_compositor_create_region(self->m_client.compositor());
        // The opaque region is in logical units, so it takes the size and not the pixels.
        wl_region_add(opaque, 0, 0, size.width(), size.height());
        wl_surface_set_opaque_region(self->m_surface, opaque);
        wl_region_destroy(opaque);
    }
    // Committed on every configure, so the acknowledgement takes effect even when nothing changed.
    wl_surface_commit(self->m_surface);
    self->m_configured = true;
}

void LayerSurface::closed(void* data, zwlr_layer_surface_v1*)
{
    auto* self = static_cast<LayerSurface*>(data);
    std::function<void()> closed;
    {
        std::lock_guard guard(self->m_lock);
        // The callback is taken out once, so a second closed event runs nothing.
        if (self->m_closed)
            return;
        self->m_closed = true;
        closed = std::exchange(self->m_onClosed, {});
    }
    // Called after the lock is let go, so the callback can call back into this surface without
    // deadlocking.
    if (closed)
        closed();
}

} // namespace muralis::wayland
