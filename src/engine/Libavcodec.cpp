/*
 * Loads libavcodec at run time and fills a Libavcodec table with the ten functions the decoder
 * uses, or yields null when it cannot. get() runs openLibrary once, on its first call, and keeps
 * the result in a function-local static. Every later caller shares that one table and open handle,
 * and a failed load is logged only once.
 */
#include "engine/Libavcodec.h"

#include "base/LogCategories.h"

#include <QDebug>

#include <memory>

#include <dlfcn.h>

namespace muralis {
namespace {

#define MURALIS_STRINGIFY_VALUE(x) #x
#define MURALIS_STRINGIFY(x) MURALIS_STRINGIFY_VALUE(x)
// The two-level macro expands the version macro before turning it into a string, so a major
// version of 60 gives "libavcodec.so.60" and the library matches the headers the table's types
// come from.
constexpr const char* kLibraryName = "libavcodec.so." MURALIS_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);

template<typename Function>
bool resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

std::unique_ptr<Libavcodec> openLibrary()
{
    // Kept open for the rest of the run: decoders made from it may live until the end.
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        qCInfo(lcVideo).noquote() << QStringLiteral("videos decode through GStreamer's decoders: ")
                + QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    auto api = std::make_unique<Libavcodec>();
    // The && chain stops at the first symbol not found, and any missing one drops the whole table.
    const bool complete = resolve(library, "avcodec_find_decoder", api->findDecoder)
        && resolve(library, "avcodec_find_decoder_by_name", api->findDecoderByName)
        && resolve(library, "avcodec_alloc_context3", api->allocContext)
        && resolve(library, "avcodec_free_context", api->freeContext) && resolve(library, "avcodec_open2", api->open)
        && resolve(library, "avcodec_send_packet", api->sendPacket)
        && resolve(library, "avcodec_receive_frame", api->receiveFrame)
        && resolve(library, "avcodec_flush_buffers", api->flushBuffers)
        && resolve(library, "av_packet_alloc", api->allocPacket) && resolve(library, "av_packet_free", api->freePacket);
    if (!complete) {
        qCWarning(lcVideo).noquote() << QStringLiteral("%1 lacks a function the decoder needs: videos decode through "
                                                       "GStreamer's decoders")
                                            .arg(QLatin1String(kLibraryName));
        // The handle is closed only here, where no pointer from it is handed out.
        dlclose(library);
        return nullptr;
    }
    return api;
}

} // namespace

const Libavcodec* Libavcodec::get()
{
    static const std::unique_ptr<Libavcodec> api = openLibrary();
    return api.get();
}

} // namespace muralis
