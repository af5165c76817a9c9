#pragma once

struct _GstCaps;
struct _GstElement;

namespace muralis {

// The wallpaper's video decoder: a GStreamer element of the program's own that
// drives libavcodec on the parsed stream (H.264, H.265, VP8, VP9, AV1, MPEG-1, 2
// and 4). Each decoded picture goes downstream in the memory the codec decoded it
// into, with its own row lengths (video meta), so nothing is copied between the
// decoder and the conversion; the codec's pool reuses that memory from frame to
// frame. It takes as many threads as the clip's size and frame rate need
// (pipelinetools::decoderThreads), and only libavcodec and the libraries it needs
// are loaded for it, none of GStreamer's libav plug-in (libavformat's protocols,
// libavfilter). Late frames are dropped and reported as GStreamer's decoders do.
namespace WallpaperDecoder {

// Whether a decoder can be made for a parsed video stream of `caps`: a codec it
// knows, and libavcodec at hand with a decoder for it.
bool takes(const _GstCaps* caps);
// A new decoder element (floating, for a bin to take); null when libavcodec cannot
// be had.
_GstElement* create();

} // namespace WallpaperDecoder

} // namespace muralis
