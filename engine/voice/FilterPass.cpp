#include "engine/Voice.h"

#include "engine/voice/VoiceVectors.h"

#include <algorithm>
#include <cstring>

namespace Orv
{

namespace
{
    /** The TPT state-variable filter step on all lanes of a vector at once.

        It takes the coefficients doubled (2 a1, 2 a2, 2 a3) and forms 2 bp and 2 lp directly:
        scaling by 2 is exact, so each rounding is that of the plain step times 2, and the
        updates ic = 2 bp - ic lose the multiplication from their loop-carried chain (four
        dependent operations per sample instead of five). bp and lp are the halves, off that
        chain. Values in the subnormal range may round differently. */
    template <typename Vector>
    struct FilterLanesOf
    {
        Vector ic1, ic2, low, band, high;

        [[gnu::always_inline]] inline void process (Vector x, Vector a1x2, Vector a2x2, Vector a3x2, Vector k) noexcept
        {
            const Vector e = x - ic2;
            const Vector bandx2 = a1x2 * ic1 + a2x2 * e;
            const Vector lowx2 = (ic2 + ic2) + a2x2 * ic1 + a3x2 * e;
            ic1 = bandx2 - ic1;
            ic2 = lowx2 - ic2;
            band = bandx2 * 0.5f;
            low = lowx2 * 0.5f;
            high = x - k * band - low;
        }
    };

    using FilterLanes = FilterLanesOf<Float4>;

    Float4 join (Float4 a, Float4 b) noexcept { return Float4 { a[0], a[1], b[0], b[1] }; }

    template <typename Lanes>
    [[gnu::always_inline]] inline void load (Lanes& lanes, const VoiceFilter& lo, const VoiceFilter& hi, int lane) noexcept
    {
        lanes.ic1[lane] = lo.ic1eq;   lanes.ic1[lane + 1] = hi.ic1eq;
        lanes.ic2[lane] = lo.ic2eq;   lanes.ic2[lane + 1] = hi.ic2eq;
        lanes.low[lane] = lo.low;     lanes.low[lane + 1] = hi.low;
        lanes.band[lane] = lo.band;   lanes.band[lane + 1] = hi.band;
        lanes.high[lane] = lo.high;   lanes.high[lane + 1] = hi.high;
    }

    template <typename Lanes>
    [[gnu::always_inline]] inline void store (const Lanes& lanes, VoiceFilter& lo, VoiceFilter& hi, int lane) noexcept
    {
        lo.ic1eq = lanes.ic1[lane];   hi.ic1eq = lanes.ic1[lane + 1];
        lo.ic2eq = lanes.ic2[lane];   hi.ic2eq = lanes.ic2[lane + 1];
        lo.low = lanes.low[lane];     hi.low = lanes.low[lane + 1];
        lo.band = lanes.band[lane];   hi.band = lanes.band[lane + 1];
        lo.high = lanes.high[lane];   hi.high = lanes.high[lane + 1];
    }

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    /** The filters of up to 4 vectors voices in 256-bit vectors, for processors with AVX2:
        voice j's low-pass and high-pass filters take lanes 2 (j % 4) and 2 (j % 4) + 1 of
        vector j / 4; lanes without a voice run on zeros. Each sample's outputs are kept as one
        vector and turned into the voices' signals eight samples at a time afterwards. */
    template <size_t vectors>
    [[gnu::always_inline]] inline void filterWideInlined (Voice* const* group, VoiceChunk* const* chunks, int count) noexcept
    {
        constexpr int slots = 4 * (int) vectors;
        FilterLanesOf<Float8> lanes[vectors] {};
        alignas (32) float coefficients[4][8 * vectors] {};     // 2 a1, 2 a2, 2 a3, k
        int segment[(size_t) slots] {};

        const auto takeCoefficients = [&] (int j)
        {
            const auto& seg = chunks[j]->segments[segment[j]];
            std::memcpy (&coefficients[0][2 * j], &seg.a1, 2 * sizeof (float));
            std::memcpy (&coefficients[1][2 * j], &seg.a2, 2 * sizeof (float));
            std::memcpy (&coefficients[2][2 * j], &seg.a3, 2 * sizeof (float));
            std::memcpy (&coefficients[3][2 * j], &seg.k, 2 * sizeof (float));
        };

        for (int j = 0; j < count && j < slots; ++j)
        {
            load (lanes[j / 4], group[j]->lpf, group[j]->hpf, 2 * (j % 4));
            takeCoefficients (j);
        }

        // Each sample's inputs of eight voices in one vector (lanes without a voice take
        // zeros), from a transposition eight samples at a time; the oscillator pass wrote the
        // inputs up to the next multiple of eight.
        constexpr size_t octets = (vectors + 1) / 2;
        const int length = chunks[0]->length;
        alignas (32) Float8 inputs[octets][VoiceChunk::maxLength];

        for (size_t o = 0; o < octets; ++o)
        {
            for (int r = 0; r < length; r += 8)
            {
                Float8 rows[8];
                float* columns[8];

                for (int j = 0; j < 8; ++j)
                {
                    const int voice = 8 * (int) o + j;
                    rows[j] = voice < count ? loadVector<Float8> (chunks[voice]->input + r) : Float8 {};
                    columns[j] = reinterpret_cast<float*> (inputs[o] + r + j);
                }

                transposeRows (rows, columns);
            }
        }

        alignas (32) Float8 outputs[vectors][VoiceChunk::maxLength];
        int i = 0;

        while (i < length)
        {
            const int end = firstRunEnd (chunks, segment, count, length);

            Float8 a1[vectors], a2[vectors], a3[vectors], k[vectors];

            for (size_t q = 0; q < vectors; ++q)
            {
                a1[q] = loadVector<Float8> (&coefficients[0][8 * q]);
                a2[q] = loadVector<Float8> (&coefficients[1][8 * q]);
                a3[q] = loadVector<Float8> (&coefficients[2][8 * q]);
                k[q] = loadVector<Float8> (&coefficients[3][8 * q]);
            }

            for (; i < end; ++i)
            {
                for (size_t q = 0; q < vectors; ++q)
                {
                    const Float8 x = inputs[q / 2][i];
                    auto& l = lanes[q];
                    l.process (q % 2 == 0 ? __builtin_shufflevector (x, x, 0, 0, 1, 1, 2, 2, 3, 3)
                                          : __builtin_shufflevector (x, x, 4, 4, 5, 5, 6, 6, 7, 7),
                               a1[q], a2[q], a3[q], k[q]);
                    outputs[q][i] = __builtin_shufflevector (l.low, l.high, 0, 9, 2, 11, 4, 13, 6, 15);
                }
            }

            nextRuns (chunks, segment, count, end, length, takeCoefficients);
        }

        for (int j = 0; j < count; ++j)
            store (lanes[j / 4], group[j]->lpf, group[j]->hpf, 2 * (j % 4));

        for (size_t q = 0; q < vectors; ++q)
        {
            rowsToColumns (outputs[q], length, [&] (int c) -> float*
            {
                const int j = 4 * (int) q + c / 2;
                return j >= count ? nullptr : c % 2 == 0 ? chunks[j]->lows : chunks[j]->highs;
            });
        }
    }

    template <size_t vectors>
    __attribute__ ((target ("avx2"))) void filterWide (Voice* const* group, VoiceChunk* const* chunks, int count) noexcept
    {
        filterWideInlined<vectors> (group, chunks, count);
    }
   #endif
}

void Voice::filterChunk (VoiceChunk& chunk) noexcept
{
    // Both filters side by side in lanes 0 and 1 of one vector.
    FilterLanes lanes {};
    load (lanes, lpf, hpf, 0);

    for (int s = 0; s < chunk.numSegments; ++s)
    {
        const auto& seg = chunk.segments[s];
        const Float4 a1 = seg.a1, a2 = seg.a2, a3 = seg.a3, k = seg.k;

        for (int i = seg.start; i < seg.start + seg.length; ++i)
        {
            const float x = chunk.input[i];
            lanes.process (Float4 { x, x, x, x }, a1, a2, a3, k);
            chunk.lows[i] = lanes.low[0];
            chunk.highs[i] = lanes.high[1];
        }
    }

    store (lanes, lpf, hpf, 0);
}

template <size_t pairs>
void Voice::filterGroup (Voice* const* group, VoiceChunk* const* chunks) noexcept
{
    // The filters of two voices share the four lanes of one vector; with four voices two such
    // vectors run side by side. The chain of each sample then serves several voices. Their
    // runs end at different samples, so the coefficients are joined anew wherever one ends.
    constexpr size_t count = 2 * pairs;
    FilterLanes lanes[pairs] {};
    int segment[count] {};

    for (size_t v = 0; v < count; ++v)
        load (lanes[v / 2], group[v]->lpf, group[v]->hpf, v % 2 == 0 ? 0 : 2);

    const int length = chunks[0]->length;
    int i = 0;

    while (i < length)
    {
        const int end = firstRunEnd (chunks, segment, (int) count, length);

        Float4 a1[pairs], a2[pairs], a3[pairs], k[pairs];

        for (size_t p = 0; p < pairs; ++p)
        {
            const auto& sa = chunks[2 * p]->segments[segment[2 * p]];
            const auto& sb = chunks[2 * p + 1]->segments[segment[2 * p + 1]];
            a1[p] = join (sa.a1, sb.a1);
            a2[p] = join (sa.a2, sb.a2);
            a3[p] = join (sa.a3, sb.a3);
            k[p] = join (sa.k, sb.k);
        }

        for (; i < end; ++i)
        {
            for (size_t p = 0; p < pairs; ++p)
            {
                auto& ca = *chunks[2 * p];
                auto& cb = *chunks[2 * p + 1];
                const float xa = ca.input[i];
                const float xb = cb.input[i];
                lanes[p].process (Float4 { xa, xa, xb, xb }, a1[p], a2[p], a3[p], k[p]);
                ca.lows[i] = lanes[p].low[0];
                ca.highs[i] = lanes[p].high[1];
                cb.lows[i] = lanes[p].low[2];
                cb.highs[i] = lanes[p].high[3];
            }
        }

        for (size_t v = 0; v < count; ++v)
        {
            const auto& seg = chunks[v]->segments[segment[v]];
            segment[v] += seg.start + seg.length == end ? 1 : 0;
        }
    }

    for (size_t v = 0; v < count; ++v)
        store (lanes[v / 2], group[v]->lpf, group[v]->hpf, v % 2 == 0 ? 0 : 2);
}

void Voice::filterChunks (Voice* const* group, VoiceChunk* const* chunks, int count) noexcept
{
   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    if (wideVectors && count > 1)
    {
        for (int first = 0; first < count; first += 16)
        {
            const int n = std::min (16, count - first);

            if (n > 12)
                filterWide<4> (group + first, chunks + first, n);
            else if (n > 8)
                filterWide<3> (group + first, chunks + first, n);
            else if (n > 4)
                filterWide<2> (group + first, chunks + first, n);
            else
                filterWide<1> (group + first, chunks + first, n);
        }

        return;
    }
   #endif

    for (int first = 0; first < count; )
    {
        const int n = count - first >= 4 ? 4 : count - first >= 2 ? 2 : 1;

        if (n == 4)
            filterGroup<2> (group + first, chunks + first);
        else if (n == 2)
            filterGroup<1> (group + first, chunks + first);
        else
            group[first]->filterChunk (*chunks[first]);

        first += n;
    }
}

} // namespace Orv
