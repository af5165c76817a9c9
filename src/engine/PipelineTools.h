#pragma once

#include <QSize>
#include <QtGlobal>

struct _GstElement;
struct _GstPad;

namespace muralis::pipelinetools {

// A segment seek over the whole video from its start (flushing or not). The segment
// ends at the video's duration, not at its last frame's start, so the next pass
// begins one frame after the last one. False when the pipeline refuses it.
bool seekWholeVideo(_GstElement* pipeline, bool flush);
// Queues the next pass of the loop from GStreamer's own worker thread: safe to call
// from a streaming thread, where a seek may not be made. A pipeline that has not
// reached PLAYING by then (paused, going down, or still on its way to play) keeps the
// pass until resumeLoop(): a seek made then would wait for a demuxer that a paused
// sink holds up, while holding the state lock that sink needs to play.
void loopAgainSoon(_GstElement* pipeline);
// Starts the pass that waits for play, if one does. For the pipeline's own message
// that it reached PLAYING; any thread.
void resumeLoop(_GstElement* pipeline);
// Whether the next pass waits for the pipeline to play.
bool loopWaitsForPlay(_GstElement* pipeline);
// Decodes again the frame a paused pipeline stands on, so that every sink holds it
// to draw, also one added since the pipeline paused; the loop goes on from there
// once the pipeline plays. False when the pipeline refuses it.
bool redecodeCurrentFrame(_GstElement* pipeline);

// Makes each pass of the loop on `pad` start exactly where the previous one ended
// in running time: at the previous segment's stop (the video's duration; where that
// is unknown, the end of its last buffer), rather than at its last frame's start,
// where the demuxer puts it. Without this, the
// first frame of a pass would replace the last frame of the one before at once.
// The join must come before any decoder: a decoder that saw the demuxer's own
// segments would fall one frame further behind the sink's clock on every pass and
// drop its frames as too late. Joining the same passes twice changes nothing.
// With `reportShortPasses`, a pass whose last buffer ends more than `shortBy`
// nanoseconds before the video's length (the file holds less than its index says: it
// was cut short) is told on the bus as an application message named
// kShortPassMessage, with the nanoseconds missing as "missing" (guint64).
void joinLoopPasses(_GstPad* pad, bool reportShortPasses = false, quint64 shortBy = 0);
inline constexpr const char* kShortPassMessage = "muralis-pass-ended-early";
// Whether `element` handles video (its class says so), decoders and sinks alike.
bool isVideoElement(_GstElement* element);

// The threads a video decoder gets for frames of `size` at `framesPerSecond`: one
// per 1080p60 worth of pixels, at least one, at most the processor's threads.
int decoderThreads(const QSize& size, double framesPerSecond);
// Gives `element`, when it is a software video decoder, the threads its stream
// needs once its size is known. For the pipeline's "deep-element-added" signal.
void limitDecoderThreads(_GstElement* element);

// What plays a parsed sound stream: a bin that decodes it, sets its volume (given
// back in `volume`, set to `level`) and plays it on the desktop's audio output.
// Floating, for a bin to take; null when GStreamer lacks its elements.
_GstElement* makeSoundOutput(float level, _GstElement** volume);
// Puts `output` after `queue` in place of the silent sink there, once the sound
// branch is idle.
void replaceSilentAudioSink(_GstElement* queue, _GstElement* output);

} // namespace muralis::pipelinetools
