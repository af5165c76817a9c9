/*
 * Runs the program's own Wayland connection. Registry globals are bound, and outputs and foreign
 * toplevels are mirrored into records that their listeners keep current. The records back the
 * outputs() and toplevels() snapshots. Wallpaper surfaces are made on the layer shell, covering a
 * whole output. Events come in through a QSocketNotifier on the display's socket, using the
 * prepare/read protocol that other threads share. Requests are flushed each time the event loop is
 * about to sleep. A protocol error is reported once, after which the client stops reading.
 */
#include "base/LogCategories.h"
#include "platform/WaylandClient.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"
// The layer shell's C binding names a parameter `namespace`.
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "xdg-output-unstable-v1-client-protocol.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace muralis::wayland {
namespace {

// How many round trips a new surface may wait for the compositor to configure it.
constexpr int kConfigureRoundtrips = 5;

// wl_output events.
const wl_output_listener kOutputListener{
    // geometry
    [](void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {
        // Kept only for outputDone's fallback geometry, which is used when xdg-output gives no
        // logical position.
        static_cast<OutputRecord*>(data)->position = QPoint(x, y);
    },
    // mode
    [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
        // Only the current mode is stored; other modes the output advertises are ignored.
        if (flags & WL_OUTPUT_MODE_CURRENT)
            static_cast<OutputRecord*>(data)->info.pixelSize = QSize(width, height);
    },
    // done
    [](void* data, wl_output*) {
        auto* record = static_cast<OutputRecord*>(data);
        record->client->outputDone(*record);
    },
    // scale
    [](void* data, wl_output*, int32_t factor) { static_cast<OutputRecord*>(data)->info.scale = std::max(1, factor); },
    // name (version 4)
    [](void* data, wl_output*, const char* name) {
        auto* record = static_cast<OutputRecord*>(data);
        // The xdg-output name overwrites this one unconditionally, so whichever arrives first, the
        // xdg-output name wins.
        if (record->info.name.isEmpty())
            record->info.name = QString::fromUtf8(name);
    },
    // description (version 4)
    [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener kXdgOutputListener{
    // logical_position
    [](void* data, zxdg_output_v1*, int32_t x, int32_t y) {
        auto* record = static_cast<OutputRecord*>(data);
        // Setting logicalKnown stops outputDone from deriving geometry from pixel size and scale.
        record->info.geometry.moveTopLeft(QPoint(x, y));
        record->logicalKnown = true;
    },
    // logical_size
    [](void* data, zxdg_output_v1*, int32_t width, int32_t height) {
        auto* record = static_cast<OutputRecord*>(data);
        record->info.geometry.setSize(QSize(width, height));
        record->logicalKnown = true;
    },
    // done (before version 3)
    [](void* data, zxdg_output_v1*) {
        // Both this and wl_output's done call outputDone, so one update may emit outputsChanged
        // twice.
        auto* record = static_cast<OutputRecord*>(data);
        record->client->outputDone(*record);
    },
    // name
    [](void* data, zxdg_output_v1*, const char* name) {
        static_cast<OutputRecord*>(data)->info.name = QString::fromUtf8(name);
    },
    // description
    [](void*, zxdg_output_v1*, const char*) {},
};

const wl_registry_listener kRegistryListener{&Client::global, &Client::globalRemove};

const zwlr_foreign_toplevel_handle_v1_listener kToplevelListener{
    // title
    [](void*, zwlr_foreign_toplevel_handle_v1*, const char*) {},
    // app_id
    [](void*, zwlr_foreign_toplevel_handle_v1*, const char*) {},
    // output_enter
    [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_output* output) {
        // The list holds each output once, even if output_enter comes again for it.
        auto* record = static_cast<ToplevelRecord*>(data);
        if (!record->outputs.contains(output))
            record->outputs.append(output);
    },
    // output_leave
    [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_output* output) {
        static_cast<ToplevelRecord*>(data)->outputs.removeAll(output);
    },
    // state
    [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        auto* record = static_cast<ToplevelRecord*>(data);
        // The state event carries the whole set, so every flag is cleared first. For example, an
        // empty array after being maximized leaves all three flags false.
        record->maximized = record->minimized = record->fullScreen = false;
        const auto* state = static_cast<const uint32_t*>(states->data);
        // The wl_array size is in bytes, so it is divided by the element size.
        for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
            switch (state[i]) {
            case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED:
                record->maximized = true;
                break;
            case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED:
                record->minimized = true;
                break;
            case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN:
                record->fullScreen = true;
                break;
            default:
                break;
            }
        }
    },
    // done
    [](void* data, zwlr_foreign_toplevel_handle_v1*) {
        // Signals only on done, so a batch of title, output and state events emits
        // toplevelsChanged once.
        static_cast<ToplevelRecord*>(data)->client->toplevelsUpdated();
    },
    // closed
    [](void* data, zwlr_foreign_toplevel_handle_v1*) {
        auto* record = static_cast<ToplevelRecord*>(data);
        // removeToplevel frees this record, so nothing may use `record` after this call.
        record->client->removeToplevel(record);
    },
    // parent (version 3)
    [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
};

const zwlr_foreign_toplevel_manager_v1_listener kToplevelManagerListener{
    // toplevel
    [](void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
        static_cast<Client*>(data)->addToplevel(handle);
    },
    // finished
    [](void*, zwlr_foreign_toplevel_manager_v1*) {},
};

} // namespace

// The aboutToBlock connection and the notifier go first, so that no callback can reach a
// half-destroyed client. Per-object proxies are destroyed before their managers, then the
// registry, and the display connection last.
Client::~Client()
{
    QObject::disconnect(m_flushBeforeSleep);
    delete m_notifier;
    for (const auto& t : m_toplevels)
        zwlr_foreign_toplevel_handle_v1_destroy(t->handle);
    for (const auto& o : m_outputs) {
        if (o->xdgOutput)
            zxdg_output_v1_destroy(o->xdgOutput);
        wl_output_destroy(o->output);
    }
    if (m_toplevelManager)
        zwlr_foreign_toplevel_manager_v1_destroy(m_toplevelManager);
    if (m_layerShell)
        zwlr_layer_shell_v1_destroy(m_layerShell);
    if (m_xdgOutputs)
        zxdg_output_manager_v1_destroy(m_xdgOutputs);
    if (m_shm)
        wl_shm_destroy(m_shm);
    if (m_compositor)
        wl_compositor_destroy(m_compositor);
    if (m_registry)
        wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

bool Client::start(QString* why)
{
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &kRegistryListener, this);
    // The globals, then the outputs' and toplevels' first descriptions.
    for (int i = 0; i < 2; ++i) {
        if (wl_display_roundtrip(m_display) < 0) {
            if (why)
                *why = QStringLiteral("the compositor broke the connection");
            return false;
        }
    }
    // The layer shell and toplevel list are optional and are reported through hasLayerShell and
    // hasToplevelList; only these two globals are required.
    if (!m_compositor || !m_shm) {
        if (why)
            *why = QStringLiteral("the compositor offers no wl_compositor or wl_shm");
        return false;
    }
    // The notifier has no parent; the destructor deletes it.
    m_notifier = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { readEvents(); });
    // Before the main loop sleeps: requests made anywhere in the turn go out.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        m_flushBeforeSleep = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_notifier, [this] {
            // Events another thread already read into the main queue are handled first. Their
            // handlers may make requests, and the flush that follows sends those requests out.
            if (!broken())
                wl_display_dispatch_pending(m_display);
            flush();
        });
    return true;
}

void Client::global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* self = static_cast<Client*>(data);
    // Each global is bound at the lower of the version the compositor offers and the highest
    // version this code handles.
    auto bind = [&](const wl_interface* kind, uint32_t highest) {
        return wl_registry_bind(registry, name, kind, std::min(version, highest));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        self->m_compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        self->m_shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        self->addOutput(name, version);
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        self->m_xdgOutputs = static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3));
        // The xdg-output manager may be announced after some outputs. Those outputs get their
        // xdg-output now, and watchXdgOutput skips any that already have one.
        for (const auto& record : self->m_outputs)
            self->watchXdgOutput(*record);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        self->m_layerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4));
    } else if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
        self->m_toplevelManager
            = static_cast<zwlr_foreign_toplevel_manager_v1*>(bind(&zwlr_foreign_toplevel_manager_v1_interface, 3));
        zwlr_foreign_toplevel_manager_v1_add_listener(self->m_toplevelManager, &kToplevelManagerListener, self);
    }
}

void Client::globalRemove(void* data, wl_registry*, uint32_t name)
{
    auto* self = static_cast<Client*>(data);
    // Only outputs are tracked for removal; removing any other global is ignored.
    const auto it = std::find_if(self->m_outputs.begin(), self->m_outputs.end(),
                                 [name](const auto& record) { return record->global == name; });
    if (it == self->m_outputs.end())
        return;
    wl_output* output = (*it)->output;
    // Toplevels drop the pointer before it is destroyed, so toplevels() never compares against a
    // freed wl_output.
    for (const auto& t : self->m_toplevels)
        t->outputs.removeAll(output);
    qCInfo(lcWayland).noquote() << QStringLiteral("output gone: ") + (*it)->info.name;
    if ((*it)->xdgOutput)
        zxdg_output_v1_destroy((*it)->xdgOutput);
    wl_output_destroy(output);
    self->m_outputs.erase(it);
    emit self->outputsChanged();
}

void Client::addOutput(uint32_t global, uint32_t version)
{
    auto record = std::make_unique<OutputRecord>();
    record->client = this;
    record->global = global;
    // Capped at version 4, the version that brings the name and description events.
    record->output
        = static_cast<wl_output*>(wl_registry_bind(m_registry, global, &wl_output_interface, std::min(version, 4u)));
    // The listener data is the heap record, whose address stays fixed while m_outputs grows.
    wl_output_add_listener(record->output, &kOutputListener, record.get());
    watchXdgOutput(*record);
    m_outputs.push_back(std::move(record));
}

void Client::watchXdgOutput(OutputRecord& record)
{
    if (!m_xdgOutputs || record.xdgOutput)
        return;
    record.xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_xdgOutputs, record.output);
    zxdg_output_v1_add_listener(record.xdgOutput, &kXdgOutputListener, &record);
}

void Client::outputDone(OutputRecord& record)
{
    // Falls back to pixel size divided by scale. For example, 3840x2160 at scale 2 and position
    // (0,0) gives the rectangle (0,0,1920,1080). Nothing is set while the pixel size is still
    // unknown.
    if (!record.logicalKnown && !record.info.pixelSize.isEmpty())
        record.info.geometry = QRect(record.position, record.info.pixelSize / record.info.scale);
    emit outputsChanged();
}

void Client::addToplevel(zwlr_foreign_toplevel_handle_v1* handle)
{
    auto record = std::make_unique<ToplevelRecord>();
    record->client = this;
    // Ids start at 1 and are never reused within a connection.
    record->id = m_nextToplevel++;
    record->handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevelListener, record.get());
    m_toplevels.push_back(std::move(record));
}

void Client::removeToplevel(ToplevelRecord* record)
{
    const auto it
        = std::find_if(m_toplevels.begin(), m_toplevels.end(), [record](const auto& r) { return r.get() == record; });
    if (it == m_toplevels.end())
        return;
    // The handle is destroyed before erase frees the record that holds it.
    zwlr_foreign_toplevel_handle_v1_destroy(record->handle);
    m_toplevels.erase(it);
    emit toplevelsChanged();
}

QList<WaylandConnection::Output> Client::outputs() const
{
    QList<Output> list;
    for (const auto& record : m_outputs)
        list.append(record->info);
    return list;
}

QList<WaylandConnection::Toplevel> Client::toplevels() const
{
    QList<Toplevel> list;
    for (const auto& record : m_toplevels) {
        Toplevel t;
        t.id = record->id;
        t.maximized = record->maximized;
        t.fullScreen = record->fullScreen;
        t.minimized = record->minimized;
        // Each output is turned into its name; a pointer that matches no current output adds
        // nothing.
        for (wl_output* output : record->outputs) {
            for (const auto& o : m_outputs)
                if (o->output == output)
                    t.outputs.append(o->info.name);
        }
        list.append(t);
    }
    return list;
}

std::unique_ptr<WaylandConnection::Surface> Client::createSurface(const QString& outputName, Surface::Layer layer)
{
    // Returns null without a layer shell, on a broken connection, or when no output has the given
    // name.
    if (!m_layerShell || broken())
        return nullptr;
    const auto it = std::find_if(m_outputs.begin(), m_outputs.end(),
                                 [&](const auto& record) { return record->info.name == outputName; });
    if (it == m_outputs.end())
        return nullptr;
    wl_surface* surface = wl_compositor_create_surface(m_compositor);
    zwlr_layer_surface_v1* layerSurface = zwlr_layer_shell_v1_get_layer_surface(
        m_layerShell, surface, (*it)->output, LayerSurface::shellLayer(layer), "muralis-wallpaper");
    // The surface is given the output's scale as it is known at this moment.
    auto result = std::make_unique<LayerSurface>(*this, surface, layerSurface, layer, (*it)->info.scale);
    // Size 0,0 with all four edges anchored lets the compositor size the surface to the whole
    // output.
    zwlr_layer_surface_v1_set_size(layerSurface, 0, 0);
    zwlr_layer_surface_v1_set_anchor(layerSurface,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM
                                         | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // An exclusive zone of -1 keeps the surface from being moved aside by panels' exclusive zones.
    zwlr_layer_surface_v1_set_exclusive_zone(layerSurface, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layerSurface, 0);
    // Clicks go through to the desktop.
    wl_region* nothing = wl_compositor_create_region(m_compositor);
    wl_surface_set_input_region(surface, nothing);
    wl_region_destroy(nothing);
    // A first commit with no buffer asks the compositor for a configure.
    wl_surface_commit(surface);
    // Stops early once the surface is configured or closed, or when a round trip fails.
    for (int i = 0; i < kConfigureRoundtrips && !result->isConfigured() && !result->isClosed(); ++i) {
        if (wl_display_roundtrip(m_display) < 0)
            break;
    }
    // On failure, `result` goes out of scope here and the surface is not kept.
    if (!result->isConfigured() || result->isClosed()) {
        qCWarning(lcWayland).noquote() << QStringLiteral("the compositor did not configure a wallpaper surface on ")
                + outputName;
        return nullptr;
    }
    return result;
}

void Client::wakeMainLoop()
{
    // Only the first caller since the last dispatch posts a call; later callers know one is
    // already queued.
    if (m_wakePosted.exchange(true))
        return;
    // Queued to the notifier's thread, so any thread may call this.
    QMetaObject::invokeMethod(
        m_notifier, [this] { dispatchPending(); }, Qt::QueuedConnection);
}

void Client::dispatchPending()
{
    // Cleared before dispatching, so that a wake from another thread during the dispatch posts a
    // new call instead of being lost.
    m_wakePosted = false;
    if (!broken())
        wl_display_dispatch_pending(m_display);
}

bool Client::roundtrip()
{
    return !broken() && wl_display_roundtrip(m_display) >= 0;
}

void Client::readEvents()
{
    // The video's threads read the same socket for their own queues: what woke this
    // one may be gone already. Reading blocks until every prepared reader reads, so
    // it reads only what is there now, and otherwise lets the others go on.
    while (wl_display_prepare_read(m_display) != 0)
        wl_display_dispatch_pending(m_display);
    // Requests go out before the read, as the prepare/read protocol expects.
    wl_display_flush(m_display);
    pollfd socket{wl_display_get_fd(m_display), POLLIN, 0};
    // A zero timeout: when nothing is waiting, the read is cancelled so that the other prepared
    // readers are not held up.
    if (poll(&socket, 1, 0) <= 0) {
        wl_display_cancel_read(m_display);
        return;
    }
    // Only the main queue is dispatched here; events for other queues wait for their own threads.
    if (wl_display_read_events(m_display) == 0)
        wl_display_dispatch_pending(m_display);
    // Called for its side effect: it reports an error once and disables the notifier.
    broken();
}

bool Client::broken()
{
    // A non-zero value is an errno code, which is turned into text below.
    const int error = wl_display_get_error(m_display);
    if (error == 0)
        return false;
    if (!m_reportedError) {
        m_reportedError = true;
        qCWarning(lcWayland).noquote() << QStringLiteral("the connection to the compositor broke: ")
                + QString::fromLocal8Bit(std::strerror(error));
        // m_notifier exists only after start got past its checks.
        if (m_notifier)
            m_notifier->setEnabled(false);
    }
    return true;
}

} // namespace muralis::wayland

namespace muralis {

std::unique_ptr<WaylandConnection> WaylandConnection::open(QString* why)
{
    // WAYLAND_SOCKET alone is enough to try a connection, though the message names only
    // WAYLAND_DISPLAY.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")) {
        if (why)
            *why = QStringLiteral("WAYLAND_DISPLAY is not set");
        return nullptr;
    }
    // A null name lets libwayland choose the socket from WAYLAND_SOCKET or WAYLAND_DISPLAY.
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        if (why)
            *why = QStringLiteral("no Wayland compositor answers at ") + qEnvironmentVariable("WAYLAND_DISPLAY");
        return nullptr;
    }
    auto client = std::make_unique<wayland::Client>(display);
    // A client that fails to start is destroyed here, which also disconnects the display.
    if (!client->start(why))
        return nullptr;
    return client;
}

} // namespace muralis
