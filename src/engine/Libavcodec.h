#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QString>

namespace muralis {

// The few functions of libavcodec that the wallpaper's decoder calls, from the library
// opened at the first video rather than linked: the program starts without it and
// the many codec libraries it pulls in, and a machine without it still plays videos
// through GStreamer's own decoders. The headers it was built against name the library
// (its major version), so the functions are the ones these declarations describe.
struct Libavcodec {
    decltype(&avcodec_find_decoder) findDecoder = nullptr;
    decltype(&avcodec_find_decoder_by_name) findDecoderByName = nullptr;
    decltype(&avcodec_alloc_context3) allocContext = nullptr;
    decltype(&avcodec_free_context) freeContext = nullptr;
    decltype(&avcodec_open2) open = nullptr;
    decltype(&avcodec_send_packet) sendPacket = nullptr;
    decltype(&avcodec_receive_frame) receiveFrame = nullptr;
    decltype(&avcodec_flush_buffers) flushBuffers = nullptr;
    decltype(&av_packet_alloc) allocPacket = nullptr;
    decltype(&av_packet_free) freePacket = nullptr;

    // The library, opened on the first call; null when it cannot be had (the reason
    // is logged once).
    static const Libavcodec* get();
};

} // namespace muralis
