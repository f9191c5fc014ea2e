#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "catalogue/Banks.h"
#include "catalogue/Params.h"
#include "engine/Echo.h"
#include "engine/Line.h"
#include "engine/LineState.h"
#include "processor/OutputRouting.h"
#include "processor/OutputStageRecords.h"
#include "processor/ProgramListNotice.h"
#include "processor/Reverb.h"
#include "processor/ReverbTail.h"

#include <array>
#include <atomic>
#include <vector>

/** The plug-in's audio processor: parameter state, programs, both lines with their
    snapshots, the shared output stage and the state chunk. */
class OrvProcessor : public juce::AudioProcessor,
                     public juce::VST3ClientExtensions
{
public:
    OrvProcessor();
    ~OrvProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;   // double precision stays the framework's
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    /** The host's program selection. An LV2 host's presets are the programs of built-in
        bank 0 (written into the bundle when it was built), so there a preset plays that
        bank's sound of that name (see chooseBuiltInPreset); elsewhere it is selectProgram. */
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The rate the processor runs at when a host gives this one: the rate itself within the
        audio rates (1 kHz to 768 kHz), the default 44100 Hz for anything else. */
    static double audioRate (double hostRate) noexcept;

    /** The processor's current sample rate through audioRate. Hosts can set a rate without a
        new preparation (JUCE's VST3 client does when processing is set up while active), so
        every reader of the rate takes it from here. */
    double runningRate() const noexcept;

    /** Fills one line's settings snapshot from the parameters, controllers and tempo. */
    void buildState (int line, Orv::LineState& out, double bpm) const;

    /** The second half of processBlock: echoes and the shared output stage turn the line
        signals in lineBuffer into the output channels of buffer, routed as the block's start
        read it. */
    void renderOutputStage (juce::AudioBuffer<float>& buffer, int numSamples, float beatLength,
                            const OutputRouting& routing);

    /** The output stage's routing of the lines as the parameters stand now. */
    OutputRouting readRouting() const noexcept;

    /** Writes the live parameter values into a patch, as bank values. */
    void captureCurrent (Orv::Patch& patch) const;

    /** Selects a program of the current bank (the editor's choice) and tells the host. */
    void selectProgram (int index);

    /** Replaces the current bank (a built-in bank by its index, or a bank from a file with
        index -1, which marks it custom), selects a program of it (the first unless told
        otherwise) and tells the host. */
    void installBank (Orv::Bank newBank, int builtInIndex, int program = 0);

    /** Tells the host that what it saves of this instance changed beyond the parameter values
        (the program, the bank, a name), so that it marks its project modified. namesChanged
        adds a program-change notice and has a VST3 host read the program names again. */
    void notifyHostOfStateChange (bool namesChanged);

    /** VST3 only: the host's handler, through which its list of program names is refreshed. */
    void setIComponentHandler (Steinberg::FUnknown* handler) override;

    /** The type of the parameter tree: the root tag of state chunks and patch files. Readers
        compare with this constant, never with the tree, which a restore may be replacing. */
    static constexpr const char* stateType = "Orvell2";

    juce::AudioProcessorValueTreeState parameters;
    std::array<std::atomic<float>*, Orv::numParams> rawParams {};

    // The current bank is used by the message thread and by the host's program and state
    // calls, which some hosts make from other threads; bankLock guards it. The audio thread
    // never reads the bank.
    juce::CriticalSection bankLock;
    Orv::Bank bank;
    int bankIndex = 0;
    bool bankCustom = false;

    std::atomic<int> currentProgram { 0 };
    std::atomic<float> patchTrim { 1.0f };
    std::atomic<bool> programChanged { false };

    std::array<Orv::Line, 2> lines;
    std::array<Orv::LineState, 2> lineStates;
    std::array<Orv::Echo, 2> echoes;
    RingModulator ringModulator;
    BitCrusher bitCrusher;
    Orv::Chorus chorus;
    std::array<DcBlocker, 2> dcBlockers;
    Orv::Reverb reverb;
    ReverbTail reverbTail;

    juce::AudioBuffer<float> lineBuffer;
    juce::AudioBuffer<float> fxBuffer;
    std::vector<Orv::Arpeggiator::Event> arpEvents;

    float modWheel = 0.0f;
    float aftertouch = 0.0f;
    float pitchBend = 0.0f;

private:
    // Raised by every restore: the next block reports every parameter's value to the host
    // (see setStateInformation).
    std::atomic<bool> reportValuesToHost { false };

    // Pushes program index's stored values to the parameters, telling the host nothing else;
    // false when there is no such program.
    bool applyProgram (int index);

    // An LV2 host's preset index: program index of built-in bank 0.
    void chooseBuiltInPreset (int index);

    ProgramListNotice programListNotice;

    // A finished edit of a parameter in the plug-in's window (the only place that makes
    // gestures) also tells the host that its project changed: an LV2 host takes the values
    // the plug-in reports as no edit of its own, and would let the user quit without saving.
    struct EditNotice : juce::AudioProcessorListener
    {
        explicit EditNotice (OrvProcessor& p) : processor (p) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override;
        OrvProcessor& processor;
    };
    EditNotice editNotice { *this };

    // Raised by the first preparation; until then a block renders silence and changes
    // nothing (see processBlock).
    std::atomic<bool> prepared { false };

    // Tells an LV2 host every parameter's value, once, at the first preparation.
    void announceValuesToLv2Host();
    bool valuesAnnounced = false;

    // Block processing helpers (render thread). renderBlock is processBlock after the
    // tempo, the transport and a pending program change are taken care of.
    int choiceIndex (int catalogueIndex) const noexcept;
    float plainValue (int catalogueIndex) const noexcept;
    bool isMono (int line) const noexcept;
    Orv::Arpeggiator::Settings arpeggiatorSettings (int line, bool hostPlaying) const noexcept;
    void applyMidi (const juce::uint8* data, int numBytes);
    void keyNoteOn (int note, float velocity);
    void renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, double bpm, bool playing, bool everyLine);

    // Preparation helpers: every reset of the engine's state, and a block rendered with a chord
    // and undone, which the first real block would otherwise pay for.
    void resetEngine (double sampleRate);
    void warmUp (double sampleRate, int numSamples);

    void driveArpeggiator (int line, const Orv::Arpeggiator::Settings& settings, int numSamples, double sampleRate, double bpm);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvProcessor)
};
