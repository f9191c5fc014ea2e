#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "engine/WaveBank.h"

namespace
{
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;

        for (int i = 0; i < Orv::numParams; ++i)
        {
            const auto& def = Orv::paramDefs[i];
            const juce::ParameterID id { def.id, 1 };

            if (def.choiceText != nullptr)
            {
                const int defaultIndex = (int) Orv::bankToParam (i, def.defaultValue);
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, def.name,
                                                                          Orv::choices()[(size_t) i].labels,
                                                                          defaultIndex));
            }
            else
            {
                layout.add (std::make_unique<juce::AudioParameterFloat> (id, def.name,
                                                                         juce::NormalisableRange<float> (def.minValue, Orv::paramMax (i)),
                                                                         def.defaultValue));
            }
        }

        return layout;
    }
}

OrvProcessor::OrvProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier (stateType), createParameterLayout())
{
    // The parameter state copies parameter values into its tree from a timer on the message
    // thread. Every reader of the tree here takes copyState, which copies them itself; the
    // timer would only add a second thread on the tree, one that may be inside its copy
    // while a host destroys the processor on another thread. So it is stopped at once.
    ((juce::Timer&) parameters).stopTimer();

    for (int k = 0; k < Orv::numParams; ++k)
        rawParams[(size_t) k] = parameters.getRawParameterValue (Orv::paramDefs[k].id);

    // Every table the blocks look up is built here (the choice lists already are), so that
    // the first block, on the render thread, finds them ready.
    Orv::lineIds (0);
    Orv::lineIds (1);
    Orv::sharedIds();

    bank = Orv::factoryBanks()[0];
    applyProgram (0);

    addListener (&editNotice);
}

OrvProcessor::~OrvProcessor()
{
    removeListener (&editNotice);
}

const juce::String OrvProcessor::getName() const { return "Orvell2"; }

void OrvProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    Orv::WaveBank::get();

    if (const double rate = audioRate (sampleRate); rate != sampleRate)
    {
        sampleRate = rate;
        setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    }

    if (! valuesAnnounced)
    {
        valuesAnnounced = true;
        announceValuesToLv2Host();
    }

    const int n = maximumBlockSize >= 33 ? maximumBlockSize : 32;
    lineBuffer.setSize (2, n);
    fxBuffer.setSize (4, n);

    arpEvents.reserve (64);

    resetEngine (sampleRate);
    warmUp (sampleRate, juce::jlimit (32, 512, maximumBlockSize));
    prepared.store (true, std::memory_order_release);
}

void OrvProcessor::resetEngine (double sampleRate)
{
    // Everything that carries sound from one block to the next goes back to its state as
    // built: what an earlier rate or block left there (a NaN from a bad rate among it) must
    // not outlive a preparation.
    for (auto& line : lines)
        line.reset();

    for (auto& echo : echoes)
        echo.prepare (sampleRate);

    ringModulator.prepare (sampleRate);
    bitCrusher.reset();
    chorus.prepare (sampleRate);

    for (auto& blocker : dcBlockers)
        blocker.prepare (sampleRate);

    // The reverb's parameters too: a new reverb smooths from its default parameters to the
    // first block's.
    reverb.setParameters ({});
    reverb.setSampleRate (sampleRate);
    reverb.reset();
    reverbTail.prepare (sampleRate);
}

double OrvProcessor::audioRate (double hostRate) noexcept
{
    // A rate that is no number, or far outside the audio rates, would size the reverb's delay
    // lines to nothing (a division by zero) or overflow their sizes, and make the voices'
    // phase steps NaN or send their table reads out of range.
    return hostRate >= 1000.0 && hostRate <= 768000.0 ? hostRate : 44100.0;
}

double OrvProcessor::runningRate() const noexcept
{
    return audioRate (getSampleRate());
}

// Nothing is freed, so the processor stays prepared: JUCE's clients can call this and then
// render again without a new preparation.
void OrvProcessor::releaseResources() {}

void OrvProcessor::announceValuesToLv2Host()
{
    // An LV2 host takes a new instance to hold the parameters' declared defaults, and learns
    // values only from changes the plug-in reports; this instance holds program 0. The LV2
    // client starts listening after construction and prepares the processor right after,
    // so that is when it is told. Other formats ask the plug-in for the values.
    if (wrapperType != wrapperType_LV2)
        return;

    for (auto* param : getParameters())
        param->sendValueChangedMessageToListeners (param->getValue());
}

double OrvProcessor::getTailLengthSeconds() const { return 10.0; }
bool OrvProcessor::acceptsMidi() const { return true; }
bool OrvProcessor::producesMidi() const { return false; }
bool OrvProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* OrvProcessor::createEditor()
{
    return new OrvEditor (*this);
}

bool OrvProcessor::hasEditor() const { return true; }


bool OrvProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvProcessor();
}
