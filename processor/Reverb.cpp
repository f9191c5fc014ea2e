#include "processor/Reverb.h"

#include "engine/CpuFeatures.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

// Every product and sum here rounds as the framework reverb's does, in the same order, which
// needs the build to keep multiply-adds unfused (-ffp-contract=off, as the project builds).
// Vectors wider than 128 bits only ever pass between functions by reference, so no calling
// convention depends on the processor a function is built for.

namespace
{
    using Orv::Reverb;

    constexpr int numLines = 2 * Reverb::numCombs;

    typedef float Float4 __attribute__ ((vector_size (16)));
    typedef float UnalignedFloat4 __attribute__ ((vector_size (16), aligned (4), may_alias));
   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    typedef float Float8 __attribute__ ((vector_size (32)));
    typedef float UnalignedFloat8 __attribute__ ((vector_size (32), aligned (4), may_alias));
   #endif

    // Where the framework flushes tiny values (adding and taking away 0.1, on Intel
    // processors) the reverb does the same, so that both keep identical state.
    constexpr bool flushesTinyValues()
    {
        float x = 1.0e-20f;
        JUCE_UNDENORMALISE (x);
        return x != 1.0e-20f;
    }

    template <typename Value>
    [[gnu::always_inline]] inline void flushTiny (Value& x) noexcept
    {
        if constexpr (flushesTinyValues())
        {
            x += 0.1f;
            x -= 0.1f;
        }
    }

    /** One run's work for the filters: what they read and where they write. */
    struct RunData
    {
        int n;
        float* combRows[numLines];    // each comb's delay output over the run, left combs first;
                                      // overwritten by what goes into the delay
        float* lowPass;               // the combs' filter memory, in the same order
        const float* damp;            // per sample: low-pass coefficient,
        const float* keep;            // 1 - damp,
        const float* feedback;        // comb feedback
        const float* input;           // and the combs' common input
        bool steadyFilter;            // damp, keep and feedback the same throughout (only
                                      // their first values are given then)
        bool steadyMix;               // likewise dry, wet1 and wet2
        Reverb::DelayLine* allPasses[2];   // each channel's four
        float* left;
        float* right;
        const float* dry;
        const float* wet1;
        const float* wet2;
        float* wetLeft;               // room for the two channels' wet signals
        float* wetRight;
    };

    // Rows and columns: a square of samples, one row per comb and one column per sample,
    // turned over so that each vector holds one sample of every comb (and back).
    [[gnu::always_inline]] inline void transpose (Float4 (&r)[4]) noexcept
    {
        const Float4 t0 = __builtin_shufflevector (r[0], r[1], 0, 4, 1, 5);
        const Float4 t1 = __builtin_shufflevector (r[0], r[1], 2, 6, 3, 7);
        const Float4 t2 = __builtin_shufflevector (r[2], r[3], 0, 4, 1, 5);
        const Float4 t3 = __builtin_shufflevector (r[2], r[3], 2, 6, 3, 7);
        r[0] = __builtin_shufflevector (t0, t2, 0, 1, 4, 5);
        r[1] = __builtin_shufflevector (t0, t2, 2, 3, 6, 7);
        r[2] = __builtin_shufflevector (t1, t3, 0, 1, 4, 5);
        r[3] = __builtin_shufflevector (t1, t3, 2, 3, 6, 7);
    }

    // Loads, stores and the value at p in every lane.
    [[gnu::always_inline]] inline void load (Float4& v, const float* p) noexcept { v = *reinterpret_cast<const UnalignedFloat4*> (p); }
    [[gnu::always_inline]] inline void store (float* p, const Float4& v) noexcept { *reinterpret_cast<UnalignedFloat4*> (p) = v; }
    [[gnu::always_inline]] inline void splat (Float4& v, const float* p) noexcept { v = Float4 { *p, *p, *p, *p }; }

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    [[gnu::always_inline]] inline void load (Float8& v, const float* p) noexcept { v = *reinterpret_cast<const UnalignedFloat8*> (p); }
    [[gnu::always_inline]] inline void store (float* p, const Float8& v) noexcept { *reinterpret_cast<UnalignedFloat8*> (p) = v; }
    [[gnu::always_inline]] inline void splat (Float8& v, const float* p) noexcept
    {
        const Float4 x { *p };
        v = __builtin_shufflevector (x, x, 0, 0, 0, 0, 0, 0, 0, 0);
    }
   #endif

    /** Reads a square of samples from rows starting at column i, one vector per column
        (and writes such a square back to the rows). */
    [[gnu::always_inline]] inline void readColumns (Float4 (&v)[4], float* const* rows, int i) noexcept
    {
        for (int q = 0; q < 4; ++q)
            load (v[q], rows[q] + i);
        transpose (v);
    }

    [[gnu::always_inline]] inline void writeColumns (Float4 (&v)[4], float* const* rows, int i) noexcept
    {
        transpose (v);
        for (int q = 0; q < 4; ++q)
            store (rows[q] + i, v[q]);
    }

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    // Four vectors whose halves hold two squares of four, each square turned over.
    [[gnu::always_inline]] inline void transposeHalves (const Float8* r, Float8* out) noexcept
    {
        const Float8 t0 = __builtin_shufflevector (r[0], r[1], 0, 8, 1, 9, 4, 12, 5, 13);
        const Float8 t1 = __builtin_shufflevector (r[0], r[1], 2, 10, 3, 11, 6, 14, 7, 15);
        const Float8 t2 = __builtin_shufflevector (r[2], r[3], 0, 8, 1, 9, 4, 12, 5, 13);
        const Float8 t3 = __builtin_shufflevector (r[2], r[3], 2, 10, 3, 11, 6, 14, 7, 15);
        out[0] = __builtin_shufflevector (t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
        out[1] = __builtin_shufflevector (t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
        out[2] = __builtin_shufflevector (t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
        out[3] = __builtin_shufflevector (t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
    }

    // Eight rows: the halves of rows q and q + 4 are read into one vector, which leaves
    // two squares of four to turn within the vectors' halves (and the reverse to write).
    [[gnu::always_inline]] inline void readColumns (Float8 (&v)[8], float* const* rows, int i) noexcept
    {
        Float8 a[8];
        for (int q = 0; q < 4; ++q)
        {
            Float4 lowLeft, lowRight, highLeft, highRight;
            load (lowLeft, rows[q] + i);
            load (highLeft, rows[q] + i + 4);
            load (lowRight, rows[q + 4] + i);
            load (highRight, rows[q + 4] + i + 4);
            a[q] = __builtin_shufflevector (lowLeft, lowRight, 0, 1, 2, 3, 4, 5, 6, 7);
            a[q + 4] = __builtin_shufflevector (highLeft, highRight, 0, 1, 2, 3, 4, 5, 6, 7);
        }

        transposeHalves (a, v);
        transposeHalves (a + 4, v + 4);
    }

    [[gnu::always_inline]] inline void writeColumns (const Float8 (&v)[8], float* const* rows, int i) noexcept
    {
        Float8 b[8];
        transposeHalves (v, b);
        transposeHalves (v + 4, b + 4);

        for (int q = 0; q < 4; ++q)
        {
            store (rows[q] + i, __builtin_shufflevector (b[q], b[q + 4], 0, 1, 2, 3, 8, 9, 10, 11));
            store (rows[q + 4] + i, __builtin_shufflevector (b[q], b[q + 4], 4, 5, 6, 7, 12, 13, 14, 15));
        }
    }
   #endif

    /** One sample of a vector of combs: the value out of each delay goes through the
        low-pass, and the input plus the low-pass output times the feedback goes in. */
    template <typename Vector>
    [[gnu::always_inline]] inline void combStep (Vector& lowPass, Vector& io, const Vector& damp, const Vector& keep,
                                                 const Vector& feedback, const Vector& input) noexcept
    {
        Vector filtered = io * keep + lowPass * damp;
        flushTiny (filtered);
        lowPass = filtered;

        Vector in = input + filtered * feedback;
        flushTiny (in);
        io = in;
    }

    /** out[i] = the sum of eight combs' outputs, added in comb order from zero, for i from
        start to n. */
    [[gnu::always_inline]] inline void sumCombs (float* const* rows, float* out, int start, int n) noexcept
    {
        for (int i = start; i < n; ++i)
        {
            float sum = 0.0f + rows[0][i];
            for (int j = 1; j < Reverb::numCombs; ++j)
                sum += rows[j][i];
            out[i] = sum;
        }
    }

    /** Runs all sixteen combs over the run: the sums of their outputs into the channels'
        wet signals, and their feedback, with the combs in the lanes of vectors and the
        samples in squares as wide as a vector, turned from rows of one comb into columns of
        one sample. With steady damping and feedback their vectors are formed once. */
    template <typename Vector, bool steady>
    [[gnu::always_inline]] inline void runCombs (const RunData& r) noexcept
    {
        constexpr int width = (int) (sizeof (Vector) / sizeof (float));
        constexpr int groups = numLines / width;

        const int n = r.n;
        const float* const dampOf = r.damp;
        const float* const keepOf = r.keep;
        const float* const feedbackOf = r.feedback;
        const float* const inputOf = r.input;
        float* const wet[2] = { r.wetLeft, r.wetRight };
        float* rows[numLines];
        std::copy (r.combRows, r.combRows + numLines, rows);

        Vector lowPass[(size_t) groups];
        for (int g = 0; g < groups; ++g)
            load (lowPass[g], r.lowPass + g * width);

        Vector steadyDamp, steadyKeep, steadyFeedback;
        splat (steadyDamp, dampOf);
        splat (steadyKeep, keepOf);
        splat (steadyFeedback, feedbackOf);

        // Squares go through three stages, one square apart, so that the feedback chain of
        // one overlaps the turning of its neighbours: read and turned into columns, run
        // through the combs, turned back and written.
        typedef Vector Square[(size_t) groups][(size_t) width];
        Square squares[3];

        const auto readSquare = [&] (Square& v, int i) __attribute__ ((always_inline))
        {
            for (int c = 0; c < 2; ++c)
            {
                const int first = c * Reverb::numCombs;
                Vector sum, x;
                load (x, rows[first] + i);
                sum = Vector {} + x;
                for (int k = first + 1; k < first + Reverb::numCombs; ++k)
                {
                    load (x, rows[k] + i);
                    sum += x;
                }
                store (wet[c] + i, sum);
            }

            for (int g = 0; g < groups; ++g)
                readColumns (v[g], rows + g * width, i);
        };

        const auto feedSquare = [&] (Square& v, int i) __attribute__ ((always_inline))
        {
            for (int t = 0; t < width; ++t)
            {
                Vector damp = steadyDamp, keep = steadyKeep, feedback = steadyFeedback, input;
                if constexpr (! steady)
                {
                    splat (damp, dampOf + i + t);
                    splat (keep, keepOf + i + t);
                    splat (feedback, feedbackOf + i + t);
                }
                splat (input, inputOf + i + t);
                for (int g = 0; g < groups; ++g)
                    combStep (lowPass[g], v[g][t], damp, keep, feedback, input);
            }
        };

        const auto writeSquare = [&] (Square& v, int i) __attribute__ ((always_inline))
        {
            for (int g = 0; g < groups; ++g)
                writeColumns (v[g], rows + g * width, i);
        };

        const int whole = n - n % width;
        if (whole > 0)
            readSquare (squares[0], 0);

        int slot = 0;
        for (int i = 0; i < whole; i += width)
        {
            const int next = slot == 2 ? 0 : slot + 1;
            const int previous = slot == 0 ? 2 : slot - 1;
            if (i + width < whole)
                readSquare (squares[next], i + width);
            if (i > 0)
                writeSquare (squares[previous], i - width);
            feedSquare (squares[slot], i);
            slot = next;
        }

        if (whole > 0)
            writeSquare (squares[slot == 0 ? 2 : slot - 1], whole - width);

        int i = whole;
        sumCombs (rows, wet[0], i, n);
        sumCombs (rows + Reverb::numCombs, wet[1], i, n);

        for (; i < n; ++i)
        {
            Vector damp = steadyDamp, keep = steadyKeep, feedback = steadyFeedback, input;
            if constexpr (! steady)
            {
                splat (damp, dampOf + i);
                splat (keep, keepOf + i);
                splat (feedback, feedbackOf + i);
            }
            splat (input, inputOf + i);
            for (int g = 0; g < groups; ++g)
            {
                Vector io;
                for (int lane = 0; lane < width; ++lane)
                    io[lane] = rows[g * width + lane][i];
                combStep (lowPass[g], io, damp, keep, feedback, input);
                for (int lane = 0; lane < width; ++lane)
                    rows[g * width + lane][i] = io[lane];
            }
        }

        for (int g = 0; g < groups; ++g)
            store (r.lowPass + g * width, lowPass[g]);
    }

    /** One all-pass filter over a run: each sample reads and rewrites one slot of the line,
        and the run may wrap round it. */
    [[gnu::always_inline]] inline void allPass (Reverb::DelayLine& line, float* x, int n) noexcept
    {
        float* const held = line.samples.data();
        const int size = line.size();
        int at = line.index;

        for (int done = 0; done < n; )
        {
            const int stretch = std::min (n - done, size - at);
            float* const __restrict slot = held + at;
            float* const __restrict io = x + done;
            for (int i = 0; i < stretch; ++i)
            {
                const float buffered = slot[i];
                float in = io[i] + buffered * 0.5f;
                flushTiny (in);
                slot[i] = in;
                io[i] = buffered - io[i];
            }
            at += stretch;
            if (at == size)
                at = 0;
            done += stretch;
        }

        line.index = at;
    }

    /** The mix of the channels' wet signals and the dry input, a vector of samples at a time
        (the compiler leaves this loop scalar). With steady gains their vectors are formed
        once. */
    template <typename Vector, bool steady>
    [[gnu::always_inline]] inline void mix (const RunData& r) noexcept
    {
        constexpr int width = (int) (sizeof (Vector) / sizeof (float));
        float* const left = r.left;
        float* const right = r.right;
        const float* const wetLeft = r.wetLeft;
        const float* const wetRight = r.wetRight;
        const float* const dry = r.dry;
        const float* const wet1 = r.wet1;
        const float* const wet2 = r.wet2;

        Vector d, w1, w2;
        splat (d, dry);
        splat (w1, wet1);
        splat (w2, wet2);

        int i = 0;
        for (; i + width <= r.n; i += width)
        {
            Vector l, rr, wl, wr;
            load (l, left + i);
            load (rr, right + i);
            load (wl, wetLeft + i);
            load (wr, wetRight + i);
            if constexpr (! steady)
            {
                load (d, dry + i);
                load (w1, wet1 + i);
                load (w2, wet2 + i);
            }
            store (left + i, wl * w1 + wr * w2 + l * d);
            store (right + i, wr * w1 + wl * w2 + rr * d);
        }

        const int stride = steady ? 0 : 1;
        for (; i < r.n; ++i)
        {
            const float l = left[i], rr = right[i];
            const int k = i * stride;
            left[i] = wetLeft[i] * wet1[k] + wetRight[i] * wet2[k] + l * dry[k];
            right[i] = wetRight[i] * wet1[k] + wetLeft[i] * wet2[k] + rr * dry[k];
        }
    }

    template <typename Vector>
    [[gnu::always_inline]] inline void filterRun (const RunData& r) noexcept
    {
        float* const wetLeft = r.wetLeft;
        float* const wetRight = r.wetRight;

        if (r.steadyFilter)
            runCombs<Vector, true> (r);
        else
            runCombs<Vector, false> (r);

        for (int j = 0; j < Reverb::numAllPasses; ++j)
        {
            allPass (r.allPasses[0][j], wetLeft, r.n);
            allPass (r.allPasses[1][j], wetRight, r.n);
        }

        if (r.steadyMix)
            mix<Vector, true> (r);
        else
            mix<Vector, false> (r);
    }

    void filterRunNarrow (const RunData& r) noexcept { filterRun<Float4> (r); }

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    __attribute__ ((target ("avx2"))) void filterRunWide (const RunData& r) noexcept { filterRun<Float8> (r); }
   #endif

    void setSize (Reverb::DelayLine& line, int size, int room)
    {
        // As the framework does: a line that keeps its size keeps its position.
        if (size != line.size())
        {
            line.index = 0;
            line.length = size;
            line.samples.assign ((size_t) (size + room), 0.0f);
        }

        std::fill (line.samples.begin(), line.samples.end(), 0.0f);
    }

    /** Where a run of n samples starts in a line, with the samples past the line's end that
        the run goes on to copied there from its start. */
    float* startRun (Reverb::DelayLine& line, int n) noexcept
    {
        float* const held = line.samples.data();
        const int past = n - (line.size() - line.index);
        if (past > 0)
            std::copy (held, held + past, held + line.size());
        return held + line.index;
    }

    /** After the run: what it wrote past the end goes back to the start, and the line moves on. */
    void endRun (Reverb::DelayLine& line, int n) noexcept
    {
        const int past = n - (line.size() - line.index);
        if (past < 0)
        {
            line.index += n;
            return;
        }

        float* const held = line.samples.data();
        std::copy (held + line.size(), held + line.size() + past, held);
        line.index = past;
    }
}

namespace Orv
{
bool Reverb::wideVectors = cpuHasAvx2();

void Reverb::Glide::setRampLength (double sampleRate, double seconds) noexcept
{
    stepsToTarget = (int) std::floor (seconds * sampleRate);
    current = target;
    countdown = 0;
}

void Reverb::Glide::setTarget (float value) noexcept
{
    if (value == target)
        return;

    if (stepsToTarget <= 0)
    {
        current = target = value;
        countdown = 0;
        return;
    }

    target = value;
    countdown = stepsToTarget;
    step = (target - current) / (float) countdown;
}

void Reverb::Glide::fill (float* out, int n) noexcept
{
    if (countdown == 0)
    {
        std::fill (out, out + n, target);
        return;
    }

    // Of the countdown's samples all but the last add a step; the last lands on the target.
    const int stepping = std::min (n, countdown - 1);
    float value = current;
    for (int i = 0; i < stepping; ++i)
    {
        value += step;
        out[i] = value;
    }
    current = value;
    countdown -= stepping;

    if (stepping < n)
    {
        std::fill (out + stepping, out + n, target);
        current = target;
        countdown = 0;
    }
}

Reverb::Reverb()
{
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void Reverb::setParameters (const Parameters& newParameters) noexcept
{
    const float wetScaleFactor = 3.0f;
    const float dryScaleFactor = 2.0f;

    const float wet = newParameters.wetLevel * wetScaleFactor;
    dryGain.setTarget (newParameters.dryLevel * dryScaleFactor);
    wetGain1.setTarget (0.5f * wet * (1.0f + newParameters.width));
    wetGain2.setTarget (0.5f * wet * (1.0f - newParameters.width));

    const bool frozen = newParameters.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    parameters = newParameters;

    const float roomScaleFactor = 0.28f;
    const float roomOffset = 0.7f;
    const float dampScaleFactor = 0.4f;
    damping.setTarget (frozen ? 0.0f : parameters.damping * dampScaleFactor);
    feedback.setTarget (frozen ? 1.0f : parameters.roomSize * roomScaleFactor + roomOffset);
}

void Reverb::setSampleRate (double sampleRate)
{
    jassert (sampleRate > 0);

    // Delays in samples at 44.1 kHz; the right channel's are 23 samples longer.
    static const short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    static const short allPassTunings[] = { 556, 441, 341, 225 };
    const int stereoSpread = 23;
    const int intSampleRate = (int) sampleRate;

    // Scaled in integers, truncating; at least one sample (the framework would divide by
    // zero at rates too low for the shortest delay).
    const auto scaled = [intSampleRate] (int tuning) { return std::max (1, (intSampleRate * tuning) / 44100); };

    shortestDelay = maxRun;
    for (int i = 0; i < numCombs; ++i)
    {
        setSize (combs[0][(size_t) i], scaled (combTunings[i]), maxRun);
        setSize (combs[1][(size_t) i], scaled (combTunings[i] + stereoSpread), maxRun);
        shortestDelay = std::min (shortestDelay, combs[0][(size_t) i].size());
    }

    for (int i = 0; i < numAllPasses; ++i)
    {
        setSize (allPasses[0][(size_t) i], scaled (allPassTunings[i]), 0);
        setSize (allPasses[1][(size_t) i], scaled (allPassTunings[i] + stereoSpread), 0);
    }

    combLowPass.fill (0.0f);

    const double smoothTime = 0.01;
    for (auto* glide : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        glide->setRampLength (sampleRate, smoothTime);
}

void Reverb::reset() noexcept
{
    for (auto* lines : { &combs[0], &combs[1] })
        for (auto& line : *lines)
            std::fill (line.samples.begin(), line.samples.end(), 0.0f);

    for (auto* lines : { &allPasses[0], &allPasses[1] })
        for (auto& line : *lines)
            std::fill (line.samples.begin(), line.samples.end(), 0.0f);

    combLowPass.fill (0.0f);
}

void Reverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    jassert (left != nullptr && right != nullptr);

    for (int done = 0; done < numSamples; )
    {
        const int n = std::min (numSamples - done, shortestDelay);
        processRun (left + done, right + done, n);
        done += n;
    }
}

void Reverb::processRun (float* left, float* right, int n) noexcept
{
    auto& b = buffers;
    // Values that have stopped gliding are given once.
    const bool steadyFilter = damping.countdown == 0 && feedback.countdown == 0;
    const bool steadyMix = dryGain.countdown == 0 && wetGain1.countdown == 0 && wetGain2.countdown == 0;
    const int filterValues = steadyFilter ? 1 : n;
    const int mixValues = steadyMix ? 1 : n;
    damping.fill (b.damp, filterValues);
    feedback.fill (b.feedback, filterValues);
    dryGain.fill (b.dry, mixValues);
    wetGain1.fill (b.wet1, mixValues);
    wetGain2.fill (b.wet2, mixValues);
    for (int i = 0; i < filterValues; ++i)
        b.keep[i] = 1.0f - b.damp[i];
    for (int i = 0; i < n; ++i)
        b.input[i] = (left[i] + right[i]) * gain;

    RunData r { n, {}, combLowPass.data(), b.damp, b.keep, b.feedback, b.input, steadyFilter, steadyMix,
                { allPasses[0].data(), allPasses[1].data() }, left, right, b.dry, b.wet1, b.wet2,
                b.wetLeft, b.wetRight };

    // The combs are worked on where they lie; where the run goes round the end of a line,
    // the samples it goes on to are copied past the end, and back after the run.
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < numCombs; ++j)
            r.combRows[c * numCombs + j] = startRun (combs[(size_t) c][(size_t) j], n);

   #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
    if (wideVectors)
        filterRunWide (r);
    else
   #endif
        filterRunNarrow (r);

    for (auto& lines : combs)
        for (auto& line : lines)
            endRun (line, n);
}
}
