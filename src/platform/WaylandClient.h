#pragma once

// The Wayland side of WaylandConnection, shared by its source files: the
// connection with its outputs and toplevels (WaylandConnection.cpp), the wallpaper
// surfaces (WaylandLayerSurface.cpp) and the pictures they show (WaylandPictures.cpp).

#include "platform/WaylandConnection.h"

#include <wayland-client.h>

#include <QPoint>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

class QSocketNotifier;

namespace muralis::wayland {

class Client;

struct OutputRecord {
    Client* client = nullptr;
    uint32_t global = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    WaylandConnection::Output info;
    QPoint position; // from wl_output, used without xdg-output
    bool logicalKnown = false;
};

struct ToplevelRecord {
    Client* client = nullptr;
    quint64 id = 0;
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    QList<wl_output*> outputs;
    bool maximized = false;
    bool fullScreen = false;
    bool minimized = false;
};

class Client final : public WaylandConnection {
public:
    explicit Client(wl_display* display) : m_display(display) {}
    ~Client() override;

    bool start(QString* why);

    void* displayHandle() const override { return m_display; }
    bool hasLayerShell() const override { return m_layerShell; }
    bool hasToplevelList() const override { return m_toplevelManager; }
    QList<Output> outputs() const override;
    QList<Toplevel> toplevels() const override;
    std::unique_ptr<Surface> createSurface(const QString& outputName, Surface::Layer layer) override;
    bool roundtrip() override;

    wl_display* display() const { return m_display; }
    void flush() { wl_display_flush(m_display); }
    wl_shm* shm() const { return m_shm; }
    wl_compositor* compositor() const { return m_compositor; }
    // Another thread read events off the socket, some of them perhaps for the main
    // loop's queue: the main loop handles them in its next turn. Any thread.
    void wakeMainLoop();

    // Registry, output and toplevel events.
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void globalRemove(void* data, wl_registry*, uint32_t name);
    void addOutput(uint32_t global, uint32_t version);
    void watchXdgOutput(OutputRecord& record);
    void outputDone(OutputRecord& record);
    void addToplevel(zwlr_foreign_toplevel_handle_v1* handle);
    void removeToplevel(ToplevelRecord* record);
    void toplevelsUpdated() { emit toplevelsChanged(); }

private:
    void readEvents();
    void dispatchPending();
    bool broken();

    wl_display* m_display;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    wl_shm* m_shm = nullptr;
    zxdg_output_manager_v1* m_xdgOutputs = nullptr;
    zwlr_layer_shell_v1* m_layerShell = nullptr;
    zwlr_foreign_toplevel_manager_v1* m_toplevelManager = nullptr;
    std::vector<std::unique_ptr<OutputRecord>> m_outputs;
    std::vector<std::unique_ptr<ToplevelRecord>> m_toplevels;
    quint64 m_nextToplevel = 1;
    QSocketNotifier* m_notifier = nullptr;
    QMetaObject::Connection m_flushBeforeSleep;
    std::atomic<bool> m_wakePosted{false};
    bool m_reportedError = false;
};

// A wallpaper surface on the layer shell. Its pictures are attached to the surface
// itself, opaque, with the whole buffer damaged: the compositor has one layer to draw.
class LayerSurface final : public WaylandConnection::Surface {
public:
    LayerSurface(Client& client, wl_surface* surface, zwlr_layer_surface_v1* layerSurface, Layer layer, int scale);
    ~LayerSurface() override;

    QSize size() const override { return m_size; }
    QSize pixelSize() const override { return m_size * m_scale; }
    Layer layer() const override { return m_layer; }
    bool isClosed() const override { return m_closed; }
    void onClosed(std::function<void()> closed) override { m_onClosed = std::move(closed); }
    std::shared_ptr<FramePictures> createPictures(int count) override;
    bool canShow(const FramePictures& pictures) const override;

    bool isConfigured() const { return m_configured; }
    static uint32_t shellLayer(Layer layer);
    // Shows `buffer` (of the surface's pixel size). Any thread.
    void present(wl_buffer* buffer);

    static void configure(void* data, zwlr_layer_surface_v1* layerSurface, uint32_t serial, uint32_t width,
                          uint32_t height);
    static void closed(void* data, zwlr_layer_surface_v1*);

private:
    Client& m_client;
    wl_surface* m_surface;
    zwlr_layer_surface_v1* m_layerSurface;
    // Attaching, committing and the closed state are shared with the video's thread.
    mutable std::mutex m_lock;
    wl_buffer* m_blackBuffer = nullptr; // shown until the first picture
    Layer m_layer;
    int m_scale;
    QSize m_size;
    bool m_configured = false;
    bool m_closed = false;
    std::function<void()> m_onClosed;
};

} // namespace muralis::wayland
