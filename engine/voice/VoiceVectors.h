#pragma once

#include "engine/VoiceChunk.h"

#include <algorithm>
#include <cstring>

#if defined (__SSE__)
 #include <xmmintrin.h>
#endif

namespace Orv
{

/*  The vector types and helpers that several of the voice's passes share: wider vectors than
    Float4, loads and stores, the test of a mask, the walk through the runs of a group of
    chunks, and the transposition of eight-lane rows into the signals of their lanes. Only the
    voice's own sources include this; its helpers stay local to each of them. */

namespace
{
    typedef int Int4 __attribute__ ((vector_size (16)));
    typedef float Float8 __attribute__ ((vector_size (32)));
    typedef int Int8 __attribute__ ((vector_size (32)));

    // These helpers are always inlined: the passes also run them inside functions built for
    // AVX2, and a call from there to one built without would pass 256-bit vectors by another
    // convention.
    template <typename Vector>
    [[gnu::always_inline]] inline Vector loadVector (const void* p) noexcept
    {
        Vector v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    template <typename Vector>
    [[gnu::always_inline]] inline void storeVector (float* p, Vector v) noexcept { std::memcpy (p, &v, sizeof (v)); }

    template <typename Mask>
    [[gnu::always_inline]] inline bool anyLane (Mask mask) noexcept
    {
        Mask folded = mask;
        if constexpr (sizeof (Mask) == 32)
            return anyLane (__builtin_shufflevector (folded, folded, 0, 1, 2, 3) | __builtin_shufflevector (folded, folded, 4, 5, 6, 7));
        else
        {
           #if defined (__SSE__)
            return _mm_movemask_ps ((__m128) folded) != 0;
           #else
            return (folded[0] | folded[1] | folded[2] | folded[3]) != 0;
           #endif
        }
    }

    /** Where the first of the current runs of a group of chunks ends (segment[j] is chunk j's
        current run): up to there, every voice of the group keeps its settings. */
    [[gnu::always_inline]] inline int firstRunEnd (VoiceChunk* const* chunks, const int* segment, int count, int length) noexcept
    {
        int end = length;

        for (int j = 0; j < count; ++j)
        {
            const auto& seg = chunks[j]->segments[segment[j]];
            end = std::min (end, seg.start + seg.length);
        }

        return end;
    }

    /** Moves the chunks whose current runs end at end (before the chunk's length) on to their
        next runs, calling take (j) for each. */
    template <typename Take>
    [[gnu::always_inline]] inline void nextRuns (VoiceChunk* const* chunks, int* segment, int count, int end, int length,
                                                 const Take& take) noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            const auto& seg = chunks[j]->segments[segment[j]];

            if (seg.start + seg.length == end && end < length)
            {
                ++segment[j];
                take (j);
            }
        }
    }

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    /** Eight rows of eight (eight samples of eight lanes) into eight columns: column c, the
        lane's eight samples, goes to columns[c] unless that is null. */
    [[gnu::always_inline]] inline void transposeRows (const Float8* r, float* const* columns) noexcept
    {
        const Float8 t0 = __builtin_shufflevector (r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
        const Float8 t1 = __builtin_shufflevector (r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
        const Float8 t2 = __builtin_shufflevector (r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
        const Float8 t3 = __builtin_shufflevector (r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
        const Float8 t4 = __builtin_shufflevector (r[4], r[5], 0, 8, 1, 9, 4, 12, 5, 13);
        const Float8 t5 = __builtin_shufflevector (r[4], r[5], 2, 10, 3, 11, 6, 14, 7, 15);
        const Float8 t6 = __builtin_shufflevector (r[6], r[7], 0, 8, 1, 9, 4, 12, 5, 13);
        const Float8 t7 = __builtin_shufflevector (r[6], r[7], 2, 10, 3, 11, 6, 14, 7, 15);
        const Float8 u[8] = {
            __builtin_shufflevector (t0, t2, 0, 1, 8, 9, 4, 5, 12, 13),     // columns 0 and 4, rows 0-3
            __builtin_shufflevector (t0, t2, 2, 3, 10, 11, 6, 7, 14, 15),   // columns 1 and 5
            __builtin_shufflevector (t1, t3, 0, 1, 8, 9, 4, 5, 12, 13),     // columns 2 and 6
            __builtin_shufflevector (t1, t3, 2, 3, 10, 11, 6, 7, 14, 15),   // columns 3 and 7
            __builtin_shufflevector (t4, t6, 0, 1, 8, 9, 4, 5, 12, 13),     // the same, rows 4-7
            __builtin_shufflevector (t4, t6, 2, 3, 10, 11, 6, 7, 14, 15),
            __builtin_shufflevector (t5, t7, 0, 1, 8, 9, 4, 5, 12, 13),
            __builtin_shufflevector (t5, t7, 2, 3, 10, 11, 6, 7, 14, 15) };

        // Column c is the lower or upper half of u[c % 4], then of u[c % 4 + 4].
        for (int c = 0; c < 8; ++c)
        {
            if (columns[c] == nullptr)
                continue;

            const Float8 top = u[c % 4], bottom = u[c % 4 + 4];
            storeVector (columns[c], c < 4 ? __builtin_shufflevector (top, bottom, 0, 1, 2, 3, 8, 9, 10, 11)
                                           : __builtin_shufflevector (top, bottom, 4, 5, 6, 7, 12, 13, 14, 15));
        }
    }

    /** Turns rows 0 .. n - 1 (one vector of eight lanes for each sample) into the signals of
        their lanes: lane c's samples go to columnOf (c), or nowhere where that is null. The
        rows up to the next multiple of eight are zeroed first; their columns land past n. */
    template <typename ColumnOf>
    [[gnu::always_inline]] inline void rowsToColumns (Float8* rows, int n, const ColumnOf& columnOf) noexcept
    {
        const int padded = (n + 7) / 8 * 8;

        for (int r = n; r < padded; ++r)
            rows[r] = Float8 {};

        for (int r = 0; r < padded; r += 8)
        {
            float* columns[8];

            for (int c = 0; c < 8; ++c)
            {
                float* const column = columnOf (c);
                columns[c] = column != nullptr ? column + r : nullptr;
            }

            transposeRows (rows + r, columns);
        }
    }
   #endif
}

} // namespace Orv
