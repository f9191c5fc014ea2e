/*
 * Plays a fixed list of scenarios through OrvProcessor and hands each block to a caller-supplied
 * renderer that runs processBlock. Each scenario gets a fresh processor prepared at 48 kHz for
 * blocks of up to 512 samples, a play head reporting 132 BPM and playing, a one-time parameter
 * setup, and per-block events that fill the MIDI buffer and may change parameters or the program.
 * Block sizes cycle through a fixed list from 1 to 512, and parameters are written by name as
 * plain values.
 */
#include "RealtimeScenarios.h"
#include "processor/ParameterHelpers.h"

namespace OrvTest
{

namespace
{
    constexpr double sampleRate = 48000.0;
    // Must be at least the largest entry in the block-size list, so no block exceeds what
    // prepareToPlay was told.
    constexpr int maxBlock = 512;

    struct PlayingHead : juce::AudioPlayHead
    {
        // Only tempo and the playing flag are set, which is enough for tempo-synced parts and for
        // the arpeggiator hold that latches while the host plays.
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (132.0);
            info.setIsPlaying (true);
            return info;
        }
    };

    void set (OrvProcessor& p, const char* name, float plain)
    {
        OrvTest::setPlain (p, name, plain);
    }

    // For example "Echo Mix" sets both "Line A Echo Mix" and "Line B Echo Mix"; the temporary
    // String lives until the call returns, so the raw pointer stays valid inside set.
    void setBoth (OrvProcessor& p, const char* suffix, float plain)
    {
        set (p, (juce::String ("Line A ") + suffix).toRawUTF8(), plain);
        set (p, (juce::String ("Line B ") + suffix).toRawUTF8(), plain);
    }

    // Gives chorus, reverb, echo, ring mod and bit crush non-zero levels so their processing runs
    // in every scenario that calls this.
    void allEffectsOn (OrvProcessor& p)
    {
        set (p, "ChorusOnOff", 1.0f);
        set (p, "ChorusDepth", 30.0f);
        set (p, "Reverb Mix", 1.0f);
        set (p, "Reverb Size", 8.0f);
        setBoth (p, "Echo Mix", 6.0f);
        setBoth (p, "Echo Repeat", 5.0f);
        set (p, "Ring Mod Mixer Volume", 6.0f);
        set (p, "Ring Mod Volume Envelope Mod", 5.0f);
        set (p, "Bit Crush Mixer Volume", 6.0f);
        set (p, "Bit Crush Input", 2.0f);
        setBoth (p, "Amp Level", 8.0f);
        set (p, "Line A Mixer Volume", 8.0f);
        set (p, "Line B Mxer Volume", 8.0f);
    }

    // setUp runs once after prepareToPlay; events runs before each block on a cleared MIDI buffer
    // and may also write parameters or select programs; blocks is how many blocks are played.
    struct Scenario
    {
        const char* name;
        std::function<void (OrvProcessor&)> setUp;
        std::function<void (OrvProcessor&, int block, juce::MidiBuffer&)> events;
        int blocks;
    };

    void chord (juce::MidiBuffer& midi, int firstNote, int count, int step, int position, bool on)
    {
        for (int i = 0; i < count; ++i)
        {
            // Notes are clamped to 0..127, channels cycle 1..16 and velocity rises by 5 from 40:
            // chord (midi, 36, 12, 3, p, true) gives notes 36, 39 ... 69 on channels 1..12 with
            // velocities 40..95, all at sample p.
            const int note = juce::jlimit (0, 127, firstNote + i * step);
            midi.addEvent (on ? juce::MidiMessage::noteOn (1 + i % 16, note, (juce::uint8) (40 + 5 * i))
                              : juce::MidiMessage::noteOff (1 + i % 16, note),
                           position);
        }
    }

    const Scenario scenarios[] = {
        { "poly chords with stealing",
          [] (OrvProcessor& p) { allEffectsOn (p); setBoth (p, "Mono Mode", 1.0f); setBoth (p, "Glide Amount", -2.0f); },
          [] (OrvProcessor&, int block, juce::MidiBuffer& midi)
          {
              if (block % 6 == 0) chord (midi, 36 + block % 24, 12, 3, 17, true);
              // The note-off three blocks later starts at the same note, since block - 3 is the
              // block that sent the chord: block 6 starts at 42 and block 9 releases from 42.
              if (block % 6 == 3) chord (midi, 36 + (block - 3) % 24, 12, 3, 5, false);
          },
          60 },

        { "mono legato with glide and gate delay",
          [] (OrvProcessor& p)
          {
              allEffectsOn (p);
              setBoth (p, "Mono Mode", 0.0f);
              setBoth (p, "Glide Amount", -3.0f);
              setBoth (p, "Glide Type", 1.0f);
              set (p, "Line2GateDelay", 40.0f);
          },
          [] (OrvProcessor&, int block, juce::MidiBuffer& midi)
          {
              // Three note-ons per block at samples 0, 60 and 120 on notes 40..79, e.g. 40, 45, 50
              // in block 0 and 47, 52, 57 in block 1; nothing is released until every fourth block
              // turns off all of 40..79 at sample 200.
              for (int i = 0; i < 3; ++i)
                  midi.addEvent (juce::MidiMessage::noteOn (1, 40 + (block * 7 + i * 5) % 40, (juce::uint8) 90), i * 60);
              if (block % 4 == 3)
                  for (int n = 40; n < 80; ++n)
                      midi.addEvent (juce::MidiMessage::noteOff (1, n), 200);
          },
          60 },

        { "arpeggiators in every mode with gate steps and latch",
          [] (OrvProcessor& p)
          {
              allEffectsOn (p);
              setBoth (p, "Arp Keys Selector", 2.0f);                  // "A+B": arpeggiator and line
              set (p, "Line A Clock Divide", 22.0f);                   // "16"
              set (p, "Line B Arp Clock Divide", 20.0f);               // "10"
              set (p, "LIne A Arp Oct Range", 3.0f);
              set (p, "Line B Arp Oct Range", 2.0f);
              setBoth (p, "Arp Gate", 1.0f);                           // "Step"
              setBoth (p, "Arp Hold", 1.0f);                           // latch while the host plays
              setBoth (p, "Arp Velocity Mode", 1.0f);
              for (int step = 1; step <= 8; ++step)
              {
                  // Line A silences steps 3 and 6 and Line B the even steps; the other steps get
                  // 10.
                  set (p, ("Line A Arp Gate Step " + juce::String (step)).toRawUTF8(), step % 3 == 0 ? 0.0f : 10.0f);
                  set (p, ("Line B Arp Gate Step " + juce::String (step)).toRawUTF8(), step % 2 == 0 ? 0.0f : 10.0f);
              }
          },
          [] (OrvProcessor& p, int block, juce::MidiBuffer& midi)
          {
              // every ten blocks the next mode, OFF included
              if (block % 10 == 0)
              {
                  // Line A steps through the seven values from 0 and Line B three ahead; 80 blocks
                  // give eight changes, so both wrap around once.
                  set (p, "Line A Arp Mode", (float) ((block / 10) % 7));
                  set (p, "Line B Arp Mode", (float) ((block / 10 + 3) % 7));
              }
              if (block % 10 == 1) chord (midi, 48, 24, 2, 0, true);
              if (block % 10 == 5) chord (midi, 48, 24, 2, 100, false);
              // This three-note chord is never released, so it stays held into the next mode.
              if (block % 10 == 7) chord (midi, 60, 3, 4, 3, true);
          },
          80 },

        { "note-ons that never end, into both arpeggiators",
          [] (OrvProcessor& p)
          {
              allEffectsOn (p);
              set (p, "Line A Arp Mode", 3.0f);                        // "Up+Down"
              set (p, "Line B Arp Mode", 5.0f);                        // "Up+Down:2"
              setBoth (p, "Arp Oct Range", 3.0f);                      // four octaves
              set (p, "Line A Arp Keys Selector", 1.0f);               // "B": the arpeggiator alone
              set (p, "Line B Arp Keys Selector", 2.0f);               // "A+B": arpeggiator and line
              set (p, "Line B Mono Mode", 0.0f);                       // "On": the note stack takes them too
              set (p, "Line A Clock Divide", 22.0f);                   // "16"
              set (p, "Line B Arp Clock Divide", 22.0f);
          },
          [] (OrvProcessor&, int block, juce::MidiBuffer& midi)
          {
              // Every other note-on a damaged one, its note byte 128 to 255.
              for (int i = 0; i < 200; ++i)
              {
                  // Odd i adds 128, so every second note byte is 128..255: block 0 gives 0, 135,
                  // 14, 149 and so on. The 200 events fall on samples 0..63, and none is ever
                  // released.
                  const int note = ((block * 200 + i) * 7) % 128 + (i % 2) * 128;
                  const juce::uint8 bytes[] = { 0x90, (juce::uint8) note, 100 };
                  midi.addEvent (bytes, 3, i % 64);
              }
          },
          40 },

        { "controllers, key split and hard silence",
          [] (OrvProcessor& p)
          {
              allEffectsOn (p);
              set (p, "KeySplitOnOff", 1.0f);
              set (p, "KeySplit", 5.0f);
              set (p, "Ribbon Destination", 3.0f);
              setBoth (p, "LFO Mod Route", 2.0f);
              setBoth (p, "LFO or Sample and Hold", 1.0f);
              setBoth (p, "LFO Waveform", 6.0f);
          },
          [] (OrvProcessor&, int block, juce::MidiBuffer& midi)
          {
              // These chords get no note-offs of their own; sustain is held every block, and CC
              // 120 or 123, the MIDI all-sound-off and all-notes-off, come every fifth block.
              chord (midi, 30 + block % 50, 6, 7, 0, true);
              midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, block % 128), 10);
              midi.addEvent (juce::MidiMessage::channelPressureChange (1, (block * 3) % 128), 20);
              midi.addEvent (juce::MidiMessage::aftertouchChange (1, 60, (block * 5) % 128), 30);
              midi.addEvent (juce::MidiMessage::pitchWheel (1, (block * 997) % 16384), 40);
              midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 50);
              midi.addEvent (juce::MidiMessage::programChange (1, 3), 60);
              if (block % 5 == 4)
                  midi.addEvent (juce::MidiMessage::controllerEvent (1, block % 10 == 4 ? 120 : 123, 0), 70);
              midi.addEvent (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 0), 80);   // velocity 0 is a note-off
          },
          50 },

        { "program changes between blocks",
          [] (OrvProcessor&) {},
          [] (OrvProcessor& p, int block, juce::MidiBuffer& midi)
          {
              if (block % 3 == 0)
                  p.setCurrentProgram ((block * 11) % juce::jmax (1, p.getNumPrograms()));
              chord (midi, 45 + block % 12, 4, 4, block % 50, true);
              // The note-off chord starts where the note-on chord of six blocks earlier started,
              // so it releases those notes.
              chord (midi, 45 + (block + 6) % 12, 4, 4, 60, false);
          },
          60 },
    };
}

void playRealtimeScenarios (const BlockRenderer& render)
{
    PlayingHead playHead;

    for (const auto& scenario : scenarios)
    {
        OrvProcessor processor;
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (sampleRate, maxBlock);
        processor.prepareToPlay (sampleRate, maxBlock);
        scenario.setUp (processor);

        juce::AudioBuffer<float> buffer (2, maxBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);

        const int sizes[] = { 512, 100, 1, 33, 256, 32 };
        for (int block = 0; block < scenario.blocks; ++block)
        {
            const int n = sizes[block % (int) std::size (sizes)];
            // avoidReallocating keeps the 2 x 512 storage, since n never exceeds it; old samples
            // are neither kept nor cleared.
            buffer.setSize (2, n, false, false, true);
            midi.clear();
            scenario.events (processor, block, midi);
            render (processor, buffer, midi);
        }

        processor.releaseResources();
    }
}

} // namespace OrvTest
