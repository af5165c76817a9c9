#include "base/PlaneEnlarger.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define MURALIS_ENLARGER_SSSE3 1
#endif

namespace muralis {
namespace {

constexpr int kBlock = 16;        // target samples per block, source samples one block may read
constexpr int kAcrossUnit = 128;  // the weights along a row: pairs of signed bytes for the multiply-add
constexpr int kBetweenUnit = 256; // the weights between rows: 16-bit products

// A target sample's source position: the sample before it and the next one's weight, in
// `unit`s, for centred pixels, clamped at the edges. Whole numbers, so that every road
// and every processor finds the same taps.
struct Tap {
    int left = 0;
    int weight = 0;
};

Tap tapOf(int x, int from, int to, int unit)
{
    // (x + 0.5) * from / to - 0.5, as a fraction over 2 * to.
    const qint64 numerator = qint64(2 * x + 1) * from - to;
    const qint64 denominator = 2 * qint64(to);
    if (numerator <= 0)
        return {};
    Tap tap{int(numerator / denominator), int(((numerator % denominator) * unit + denominator / 2) / denominator)};
    if (tap.weight == unit) {
        ++tap.left;
        tap.weight = 0;
    }
    if (tap.left >= from - 1)
        return {from - 1, 0};
    return tap;
}

// The blocks of a row of `to` samples drawn from `from`; empty when a block would need
// more than kBlock source samples. The samples past the row's end in its last block
// repeat the last one.
std::vector<PlaneEnlarger::Block> blocksOf(int from, int to)
{
    std::vector<PlaneEnlarger::Block> blocks(size_t((to + kBlock - 1) / kBlock));
    for (size_t b = 0; b < blocks.size(); ++b) {
        std::array<Tap, kBlock> taps;
        for (int i = 0; i < kBlock; ++i)
            taps[size_t(i)] = tapOf(std::min(int(b) * kBlock + i, to - 1), from, to, kAcrossUnit);
        const int first = taps.front().left;
        const int last = taps.back().left + (taps.back().weight ? 1 : 0);
        if (last - first >= kBlock)
            return {};
        // A whole load from the block's first sample, moved back where the row ends.
        PlaneEnlarger::Block& block = blocks[b];
        block.offset = from >= kBlock ? std::min(first, from - kBlock) : 0;
        for (size_t i = 0; i < taps.size(); ++i) {
            const Tap& tap = taps[i];
            const int at = tap.left - block.offset;
            if (tap.weight == 0) {
                block.taps[2 * i] = block.taps[2 * i + 1] = uint8_t(at);
                block.weights[2 * i] = block.weights[2 * i + 1] = int8_t(kAcrossUnit / 2);
            } else {
                block.taps[2 * i] = uint8_t(at);
                block.taps[2 * i + 1] = uint8_t(at + 1);
                block.weights[2 * i] = int8_t(kAcrossUnit - tap.weight);
                block.weights[2 * i + 1] = int8_t(tap.weight);
            }
        }
    }
    return blocks;
}

std::vector<PlaneEnlarger::Row> rowsOf(int from, int to)
{
    std::vector<PlaneEnlarger::Row> rows(size_t(std::max(to, 0)));
    for (int y = 0; y < to; ++y) {
        const Tap tap = tapOf(y, from, to, kBetweenUnit);
        rows[size_t(y)] = {tap.left, std::min(tap.left + 1, from - 1), tap.weight};
    }
    return rows;
}

void scaleAcrossPlain(const uint8_t* source, const PlaneEnlarger::Block* blocks, size_t count, uint8_t* out)
{
    for (size_t b = 0; b < count; ++b, out += kBlock) {
        const PlaneEnlarger::Block& block = blocks[b];
        const uint8_t* in = source + block.offset;
        for (size_t i = 0; i < kBlock; ++i) {
            const int sum
                = in[block.taps[2 * i]] * block.weights[2 * i] + in[block.taps[2 * i + 1]] * block.weights[2 * i + 1];
            out[i] = uint8_t((sum + kAcrossUnit / 2) / kAcrossUnit);
        }
    }
}

// In 16-bit lanes (255 × 256 + 128 stays below 65536), which the compiler turns into
// vector code.
void mixRowsPlain(const uint8_t* __restrict top, const uint8_t* __restrict bottom, int weight, uint8_t* __restrict out,
                  int width)
{
    const int topWeight = kBetweenUnit - weight;
    for (int x = 0; x < width; ++x)
        out[x] = uint8_t(uint16_t(top[x] * topWeight + bottom[x] * weight + kBetweenUnit / 2) >> 8);
}

#ifdef MURALIS_ENLARGER_SSSE3
// Each block: the source samples its taps need gathered in pairs by two shuffles of one
// load, each pair multiplied by its weights and added (at most 255 × 128, within a
// signed 16-bit lane), rounded, and the 16 sums packed into bytes.
__attribute__((target("ssse3"))) void scaleAcrossSsse3(const uint8_t* source, const PlaneEnlarger::Block* blocks,
                                                       size_t count, uint8_t* out)
{
    const __m128i half = _mm_set1_epi16(kAcrossUnit / 2);
    for (size_t b = 0; b < count; ++b, out += kBlock) {
        const PlaneEnlarger::Block& block = blocks[b];
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + block.offset));
        const auto* taps = reinterpret_cast<const __m128i*>(block.taps.data());
        const auto* weights = reinterpret_cast<const __m128i*>(block.weights.data());
        __m128i low = _mm_maddubs_epi16(_mm_shuffle_epi8(in, _mm_load_si128(taps)), _mm_load_si128(weights));
        __m128i high = _mm_maddubs_epi16(_mm_shuffle_epi8(in, _mm_load_si128(taps + 1)), _mm_load_si128(weights + 1));
        low = _mm_srli_epi16(_mm_add_epi16(low, half), 7);
        high = _mm_srli_epi16(_mm_add_epi16(high, half), 7);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
    }
}

// 16 samples at a time, each the top one plus (d × w + 128) >> 8, d the difference to
// the bottom one: the rounding high multiply of d by 128w, (d × 128w + 2^14) >> 15, in
// one instruction; the samples past the last 16 plain.
__attribute__((target("ssse3"))) void mixRowsSsse3(const uint8_t* top, const uint8_t* bottom, int weight, uint8_t* out,
                                                   int width)
{
    const __m128i factor = _mm_set1_epi16(short(weight * 128));
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + x));
        const __m128i topLow = _mm_unpacklo_epi8(a, zero), topHigh = _mm_unpackhi_epi8(a, zero);
        const __m128i low
            = _mm_add_epi16(topLow, _mm_mulhrs_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(b, zero), topLow), factor));
        const __m128i high
            = _mm_add_epi16(topHigh, _mm_mulhrs_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(b, zero), topHigh), factor));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
    mixRowsPlain(top + x, bottom + x, weight, out + x, width - x);
}

#endif

} // namespace

bool PlaneEnlarger::processorHasVectorCode()
{
#ifdef MURALIS_ENLARGER_SSSE3
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
#else
    return false;
#endif
}

bool PlaneEnlarger::enlarges(const QSize& from, const QSize& to)
{
    return !from.isEmpty() && to.width() >= from.width() && to.height() >= from.height()
        && !blocksOf(from.width(), to.width()).empty();
}

PlaneEnlarger::PlaneEnlarger(const QSize& from, const QSize& to, Code code)
    : m_from(from)
    , m_to(to)
    , m_blocks(enlarges(from, to) ? blocksOf(from.width(), to.width()) : std::vector<Block>{})
    , m_rows(m_blocks.empty() ? std::vector<Row>{} : rowsOf(from.height(), to.height()))
    , m_scaled(2 * m_blocks.size() * kBlock)
{
    // The vector code loads whole blocks from within a row.
    m_vector = code == Code::best && from.width() >= kBlock && processorHasVectorCode();
}

const uint8_t* PlaneEnlarger::scaledRow(const uint8_t* source, int sourceStride, int row)
{
    // The two rows a target row mixes are neighbours, one odd and one even.
    const size_t slot = size_t(row & 1);
    uint8_t* scaled = m_scaled.data() + slot * m_blocks.size() * kBlock;
    if (m_scaledRows[slot] != row) {
        const uint8_t* in = source + qsizetype(row) * sourceStride;
#ifdef MURALIS_ENLARGER_SSSE3
        if (m_vector)
            scaleAcrossSsse3(in, m_blocks.data(), m_blocks.size(), scaled);
        else
#endif
            scaleAcrossPlain(in, m_blocks.data(), m_blocks.size(), scaled);
        m_scaledRows[slot] = row;
    }
    return scaled;
}

void PlaneEnlarger::enlargeRows(const uint8_t* source, int sourceStride, uint8_t* target, int targetStride, int first,
                                int count)
{
    if (m_blocks.empty())
        return;
    if (first == 0)
        m_scaledRows = {-1, -1};
    const int last = std::min(first + count, m_to.height());
    for (int y = first; y < last; ++y) {
        const Row& row = m_rows[size_t(y)];
        uint8_t* out = target + qsizetype(y - first) * targetStride;
        const uint8_t* top = scaledRow(source, sourceStride, row.top);
        if (row.weight == 0) {
            std::memcpy(out, top, size_t(m_to.width()));
            continue;
        }
        const uint8_t* bottom = scaledRow(source, sourceStride, row.bottom);
#ifdef MURALIS_ENLARGER_SSSE3
        if (m_vector) {
            mixRowsSsse3(top, bottom, row.weight, out, m_to.width());
            continue;
        }
#endif
        mixRowsPlain(top, bottom, row.weight, out, m_to.width());
    }
}

} // namespace muralis
