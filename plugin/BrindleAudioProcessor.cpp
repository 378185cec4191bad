/*
 * Wires the plug-in together for the host: it builds the parameter state, the drum and effects
 * engines and the preset store, declares a stereo main output plus optional stereo buses, and
 * answers the host's fixed queries. The constructor caches raw parameter values, gives each EQ
 * band a unity coefficient set, loads the default kit and applies the starting preset before
 * noting the state generation. prepareToPlay stops voices, clears filters, sizes the working
 * buffers and prepares the effects before rendering. Host scene changes and the standalone
 * transport reach the render through pending values and flags.
 */
#include "plugin/BrindleAudioProcessor.h"

#include "editor/BrindleAudioProcessorEditor.h"
#include "plugin/ParameterLayout.h"

// The effects engine is built before the parameter state and only keeps the
// reference; GCC takes binding it for a use.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wuninitialized")
BrindleAudioProcessor::BrindleAudioProcessor()
    : juce::AudioProcessor (makeBusesProperties()),
      fxProcessor (parameters),
      presetStore (*this),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout()),
      drumProcessor (parameters)
{
    // Raw parameter values are looked up once here, so later reads need no lookup by id.
    for (size_t lane = 0; lane < laneBusParams.size(); ++lane)
        laneBusParams[lane] = parameters.getRawParameterValue (laneParamId (laneTable[lane].id, "audioout"));

    arrangerOnParam = parameters.getRawParameterValue ("drumarrangeron");
    lookUpRenderParameters();

    // Both channels of a band share one coefficient set, rewritten in place by the render.
    const auto shareUnityCoefficients = [] (std::array<EqFilter, 2>& pair)
    {
        // Coefficients of 1, 0, 0 over 1, 0, 0 pass the signal unchanged until the render writes
        // real ones.
        pair[0].coefficients = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        pair[1].coefficients = pair[0].coefficients;
    };

    for (auto& lane : laneEqFilters)
        for (auto& band : lane)
            shareUnityCoefficients (band);

    for (auto& band : masterEqFilters)
        shareUnityCoefficients (band);

    drumProcessor.loadDefaultKit();

    parameters.addParameterListener ("drumscene", this);
    presetStore.applyPresetById ("a1b2c3d4");

    // The factory "Default" is where the sequencer starts, not a reload to react to.
    lastSeenGeneration = stateGeneration.load();
}
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

BrindleAudioProcessor::~BrindleAudioProcessor()
{
    parameters.removeParameterListener ("drumscene", this);
}

juce::AudioProcessor::BusesProperties BrindleAudioProcessor::makeBusesProperties()
{
    auto buses = BusesProperties().withOutput ("1 (Main)", juce::AudioChannelSet::stereo(), true);

    for (int bus = 2; bus <= numOutputBuses; ++bus)
        buses = buses.withOutput ("Output " + juce::String (bus), juce::AudioChannelSet::stereo(), false);

    return buses;
}

const juce::String BrindleAudioProcessor::getName() const
{
    return "Brindle";
}

void BrindleAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    drumProcessor.stopAllVoices (false);

    // Filter history from the previous rate or stream is cleared before playback.
    for (auto& lane : laneEqFilters)
        for (auto& band : lane)
            for (auto& filter : band)
                filter.reset();

    for (auto& band : masterEqFilters)
        for (auto& filter : band)
            filter.reset();

    const auto sizeFor = [maximumBlockSize] (juce::AudioBuffer<float>& buffer)
    {
        // Reallocates only when the shape differs, so a repeated prepare at the same block size
        // keeps the buffers.
        if (buffer.getNumChannels() != 2 || buffer.getNumSamples() != maximumBlockSize)
            buffer.setSize (2, maximumBlockSize);
    };

    sizeFor (voiceBuffer);
    sizeFor (auditionBuffer);
    sizeFor (laneSumBuffer);
    for (auto& laneBuffer : laneBuffers)
        sizeFor (laneBuffer);

    lastBusMask = 0;
    updateActiveBusMask();
    fxProcessor.prepare (newSampleRate, maximumBlockSize);
    rampsInitialised = false;
}

void BrindleAudioProcessor::releaseResources()
{
}

double BrindleAudioProcessor::getTailLengthSeconds() const
{
    return 4.0;
}

bool BrindleAudioProcessor::acceptsMidi() const
{
    return true;
}

bool BrindleAudioProcessor::producesMidi() const
{
    return true;
}

juce::AudioProcessorEditor* BrindleAudioProcessor::createEditor()
{
    return new BrindleAudioProcessorEditor (*this);
}

bool BrindleAudioProcessor::hasEditor() const
{
    return true;
}

int BrindleAudioProcessor::getNumPrograms()
{
    return 1;
}

int BrindleAudioProcessor::getCurrentProgram()
{
    return 0;
}

void BrindleAudioProcessor::setCurrentProgram (int)
{
}

// VST3 hosts and validators reject a program without a name.
const juce::String BrindleAudioProcessor::getProgramName (int)
{
    return "Default";
}

void BrindleAudioProcessor::changeProgramName (int, const juce::String&)
{
}

bool BrindleAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // No input buses are accepted.
    if (! layouts.inputBuses.isEmpty())
        return false;

    const auto numOutputs = layouts.outputBuses.size();
    if (numOutputs < 1 || numOutputs > numOutputBuses)
        return false;

    const auto& main = layouts.outputBuses.getReference (0);
    // The main output may be mono or stereo, and every further bus must be stereo or disabled.
    if (main != juce::AudioChannelSet::stereo() && main != juce::AudioChannelSet::mono())
        return false;

    for (int bus = 1; bus < numOutputs; ++bus)
    {
        const auto& set = layouts.outputBuses.getReference (bus);
        if (! set.isDisabled() && set != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

void BrindleAudioProcessor::parameterChanged (const juce::String&, float newValue)
{
    // Values written while state is being restored do not queue a scene change.
    if (restoring.load())
        return;

    // Host scene values 1 to 16 become indices 0 to 15: a value of 3 queues scene 2, and 0 clamps
    // to 0.
    drumProcessor.pendingHostScene.exchange (juce::jlimit (0, 15, static_cast<int> (newValue) - 1));
}

int BrindleAudioProcessor::laneOutputBus (int lane) const
{
    if (lane < 0 || lane >= numLanes)
        return 0;

    // Bus indices are clamped to 0 to 8, and a lane outside the range uses bus 0.
    return juce::jlimit (0, 8, static_cast<int> (laneBusParams[(size_t) lane]->load()));
}

int BrindleAudioProcessor::updateActiveBusMask()
{
    // Bit 0, the main bus, is always set, and bit n marks a two-channel bus n up to 8. With bus 1
    // stereo and bus 2 disabled, the mask is 3. The standalone app gets only the main bus.
    int mask = 1;

    if (! isStandalone())
    {
        const auto lastBus = juce::jmin (8, getBusCount (false) - 1);

        for (int index = 1; index <= lastBus; ++index)
            if (const auto* bus = getBus (false, index); bus != nullptr && bus->getNumberOfChannels() == 2)
                mask |= 1 << index;
    }

    activeBusMask.store (mask);
    return mask;
}

void BrindleAudioProcessor::setStandalonePlaying (bool shouldPlay)
{
    // exchange returns the previous state, so only a change from playing to stopped asks for a
    // rewind. Stopping twice asks once.
    if (transportPlaying.exchange (shouldPlay) && ! shouldPlay)
        rewindRequested = true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrindleAudioProcessor();
}
