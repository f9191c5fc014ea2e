#include <gtest/gtest.h>

#include "engine/Echo.h"
#include "engine/Line.h"
#include "engine/WaveBank.h"
#include "EngineTestHelpers.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Counts heap allocations made while a test has counting switched on.
namespace
{
    std::atomic<bool> counting { false };
    std::atomic<int> allocations { 0 };

    struct CountAllocations
    {
        CountAllocations() { allocations = 0; counting = true; }
        ~CountAllocations() { counting = false; }
        int count() const { return allocations.load(); }
    };
}

void* operator new (std::size_t size)
{
    if (counting)
        ++allocations;

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// <new> declares the sized form only where sized deallocation is on (clang leaves it off).
#ifndef __cpp_sized_deallocation
void operator delete (void* p, std::size_t) noexcept;
#endif

void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

TEST (RealTime, RenderingPlayingArpeggiatingAndEchoingDoNotAllocate)
{
    Orv::WaveBank::get();
    auto s = OrvTest::typicalState();
    s.glideTime = 0.05f;
    s.sampleHold = true;
    Orv::Line line;
    Orv::Echo echo;
    echo.prepare (44100.0);
    std::vector<Orv::Arpeggiator::Event> events;
    events.reserve (64);
    std::vector<float> buffer (512, 0.0f);

    Orv::Arpeggiator::Settings arp;
    arp.mode = 5;
    arp.octaves = 4;
    arp.stepBeats = 0.0;     // a step every few samples: many step lists built

    int played = 0;
    {
        const CountAllocations guard;

        for (int block = 0; block < 200; ++block)
        {
            // Poly notes with stealing, a mono stack of many keys, arpeggiator keys.
            for (int k = 0; k < 6; ++k)
            {
                const int note = (block * 7 + k * 5) % 128;
                line.noteOn (note, 0.8f, s, k % 3 == 0);
                line.arpeggiator.noteOn (note, 0.5f);
            }

            for (int pos = 0; pos < 512; pos += 32)
            {
                events.clear();
                line.arpeggiator.advance (32, 44100.0, 120.0, arp, events);
                for (const auto& e : events)
                {
                    if (e.on)
                        line.noteOn (e.note, e.velocity, s, false);
                    else
                        line.noteOff (e.note, s);
                    ++played;
                }
                line.render (buffer.data(), pos, 32, s);
            }

            for (int k = 0; k < 6; k += 2)
            {
                const int note = (block * 7 + k * 5) % 128;
                line.noteOff (note, s);
                line.arpeggiator.noteOff (note);
            }

            echo.process (buffer.data(), 512, 0.3f, 0.5f, 0.5f);

            if (block % 50 == 49)
                line.releaseAll();
        }

        EXPECT_EQ (guard.count(), 0);
    }

    EXPECT_GT (played, 1000);
}

TEST (RealTime, ArpeggiatorKeysThatNeverEndDoNotAllocate)
{
    // Note-ons with no note-off: repeats, every key, and notes past the keyboard (data bytes
    // of damaged MIDI), unlatched and latched, over the longest step lists.
    Orv::Arpeggiator arp;
    std::vector<Orv::Arpeggiator::Event> events;
    events.reserve (64);

    Orv::Arpeggiator::Settings settings;
    settings.mode = 5;
    settings.octaves = 4;
    settings.stepBeats = 0.0;

    int played = 0;
    {
        const CountAllocations guard;

        for (int i = 0; i < 50000; ++i)
        {
            arp.noteOn (i % 3 == 0 ? 60 : (i * 7) % 256, 0.5f);

            if (i % 100 == 99)
            {
                settings.hold = settings.hostPlaying = i >= 25000;
                events.clear();
                arp.advance (32, 44100.0, 120.0, settings, events);
                played += (int) events.size();
            }
        }

        EXPECT_EQ (guard.count(), 0);
    }

    EXPECT_GT (played, 1000);
}
