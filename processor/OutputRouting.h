#pragma once

/** How the output stage routes the two lines in one block: the mixer's gains for its four
    sources, the line mix into the ring modulator and the crusher's input, read once at the
    block's start. From them follows whether a line's signal can reach the output at all: a
    line nobody can hear need not be rendered. */
struct OutputRouting
{
    /** A source's mixer gains: 0.1 volume, spread over the sides by a constant-power pan. */
    struct PanGains
    {
        float left = 0.0f, right = 0.0f;

        static PanGains of (float volume, float pan) noexcept;
        bool silent() const noexcept { return left == 0.0f && right == 0.0f; }
    };

    PanGains lineGains[2];
    PanGains ringGains;
    PanGains crushGains;
    float ringInputMix = 0.0f;      // m: the ring modulator takes A (1 - m) + B m
    int crushInput = 2;             // 0 Line A, 1 Line B, any other both

    /** Whether anything of the line's signal (after its echo) reaches the output: through the
        mixer, or through a ring modulator or crusher that the mixer hears and that the line
        feeds with a weight other than 0. A line that is not heard adds only zeros of either
        sign times a zero gain, which the later sums and the reverb turn into the zeros they
        would be without it. */
    bool hears (int line) const noexcept;
};
