#if defined (__GNUC__)   // clang too
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include <gtest/gtest.h>

#include "engine/CpuFeatures.h"
#include "processor/OutputStageTanh.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
    std::uint32_t bitsOf (float x)
    {
        std::uint32_t b;
        std::memcpy (&b, &x, sizeof (b));
        return b;
    }

    float floatOf (std::uint32_t b)
    {
        float x;
        std::memcpy (&x, &b, sizeof (x));
        return x;
    }

    using Apply = void (*) (float*, int);

    void applyDefault (float* x, int n) { OrvTanh::applyInPlace (x, n); }

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    __attribute__ ((target ("avx2"))) void applyWide (float* x, int n) { OrvTanh::applyInPlace (x, n); }
   #endif

    /** The builds of the clipper's tanh this processor runs: the default one, and the one for
        processors with AVX2 when it has that. */
    std::vector<Apply> builds()
    {
        std::vector<Apply> result { applyDefault };
       #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
        if (Orv::cpuHasAvx2())
            result.push_back (applyWide);
       #endif
        return result;
    }

    /** Runs the clipper's tanh over the floats first, first + step, ... below last (bit
        patterns), a buffer at a time on several threads, and counts the results whose bits
        differ from std::tanh's (NaN against NaN counts as equal). */
    long countDifferences (Apply apply, std::uint64_t first, std::uint64_t last, std::uint64_t step)
    {
        constexpr int bufferLength = 4099;   // not a multiple of the vector: the tail path runs too
        const unsigned threads = std::max (1u, std::min (4u, std::thread::hardware_concurrency()));
        const std::uint64_t span = (std::uint64_t) bufferLength * step;
        std::atomic<long> differences { 0 };
        std::vector<std::thread> pool;

        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back ([&, t]
            {
                std::vector<float> x (bufferLength), expected (bufferLength);
                long found = 0;

                for (std::uint64_t start = first + t * span; start < last; start += threads * span)
                {
                    int count = 0;
                    for (std::uint64_t b = start; b < last && count < bufferLength; b += step)
                    {
                        x[(size_t) count] = floatOf ((std::uint32_t) b);
                        expected[(size_t) count] = std::tanh (x[(size_t) count]);
                        ++count;
                    }

                    apply (x.data(), count);

                    for (int i = 0; i < count; ++i)
                        if (bitsOf (x[(size_t) i]) != bitsOf (expected[(size_t) i])
                            && ! (std::isnan (x[(size_t) i]) && std::isnan (expected[(size_t) i])))
                            ++found;
                }

                differences += found;
            });

        for (auto& thread : pool)
            thread.join();

        return differences;
    }
}

TEST (OutputStageTanh, SameBitsAsTheLibraryForEveryFloatItComputes)
{
    // Every float whose magnitude lies in the range the vector form computes itself, both signs
    // (an instrumented build, many times slower, takes every 61st).
   #if defined (__SANITIZE_ADDRESS__)
    const std::uint64_t step = 61;
   #else
    const std::uint64_t step = 1;
   #endif
    const std::uint64_t low = bitsOf (OrvTanh::lowest), high = bitsOf (OrvTanh::highest);
    for (auto apply : builds())
    {
        EXPECT_EQ (countDifferences (apply, low, high, step), 0);
        EXPECT_EQ (countDifferences (apply, low | 0x80000000u, high | 0x80000000u, step), 0);
    }
}

TEST (OutputStageTanh, SameBitsAsTheLibraryAcrossAllFloats)
{
    // The rest go to the library function itself; a sweep through all bit patterns (zeros,
    // subnormals, the range edges, large values, infinities and NaNs among them) shows the
    // lanes are sorted right.
    for (auto apply : builds())
    {
        EXPECT_EQ (countDifferences (apply, 0, 0x100000000ull, 1021), 0);

        for (std::uint32_t edge : { 0u, 0x80000000u, bitsOf (OrvTanh::lowest) - 1, bitsOf (OrvTanh::lowest),
                                    bitsOf (OrvTanh::highest) - 1, bitsOf (OrvTanh::highest), 0x7f800000u, 0xff800000u })
            EXPECT_EQ (countDifferences (apply, edge, (std::uint64_t) edge + 1, 1), 0) << std::hex << edge;
    }
}
