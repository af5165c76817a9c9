#pragma once

#include <QSize>

#include <array>
#include <cstdint>
#include <vector>

namespace muralis {

// Enlarges a plane of one-byte samples (a plane of a video picture) bilinearly, with
// the pixels' centres kept in place: the target's sample x (its centre at x + 0.5) is
// the source's value at (x + 0.5) / ratio - 0.5 between its samples, clamped at the
// edges, each axis with its own ratio.
// Along a row it works in blocks of 16 target samples drawn from at most 16 neighbouring
// source samples (a ratio above about 1.07): on processors with SSSE3 a block is one
// load, two shuffles and two multiply-adds with weights in 128ths, elsewhere plain code
// computes the same samples. Each source row is scaled along the row once, into one of
// the two rows kept, and each target row mixes the two scaled rows about it (weights in
// 256ths). Made once per size; one picture at a time; any thread.
class PlaneEnlarger final {
public:
    enum class Code { best, plain };

    // Whether a plane of `from` enlarges to `to` this way: no smaller on either axis,
    // and each block of 16 target samples drawn from at most 16 source samples.
    static bool enlarges(const QSize& from, const QSize& to);

    // `plain` keeps to the plain code even where the processor has SSSE3.
    PlaneEnlarger(const QSize& from, const QSize& to, Code code = Code::best);

    QSize from() const { return m_from; }
    QSize to() const { return m_to; }
    // Whether the SSSE3 code runs (the processor has it and a source row holds a block's load).
    bool vectorCode() const { return m_vector; }
    // Whether this processor runs the SSSE3 code. The plain code is several times
    // slower (its gathers along a row stay one sample at a time).
    static bool processorHasVectorCode();

    // Writes rows [first, first + count) of the enlarged plane to `target`, `targetStride`
    // bytes a row, from the whole source plane at `source`, `sourceStride` bytes a row. It
    // reads no byte outside the source plane's rows and writes none past a target row's
    // width. A picture's rows come in order, in bands; row 0 starts a new picture.
    void enlargeRows(const uint8_t* source, int sourceStride, uint8_t* target, int targetStride, int first, int count);

    // 16 target samples along a row: where each one's two source samples lie from the
    // block's first source sample, and their weights in 128ths (the pair of a sample
    // that falls on a source sample is that sample twice, at 64 and 64).
    struct alignas(16) Block {
        std::array<uint8_t, 32> taps{};
        std::array<int8_t, 32> weights{};
        int offset = 0; // the block's first source sample
    };
    // A target row: its two source rows and the bottom one's weight in 256ths.
    struct Row {
        int top = 0;
        int bottom = 0;
        int weight = 0;
    };

private:
    const uint8_t* scaledRow(const uint8_t* source, int sourceStride, int row);

    QSize m_from;
    QSize m_to;
    bool m_vector = false;
    std::vector<Block> m_blocks;
    std::vector<Row> m_rows;
    std::vector<uint8_t> m_scaled;           // two source rows scaled along the row, a whole block each
    std::array<int, 2> m_scaledRows{-1, -1}; // which source row each holds, by the row's parity
};

} // namespace muralis
