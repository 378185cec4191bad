#pragma once

#include "engine/DrumProcessor.h"
#include "engine/FxProcessor.h"
#include "engine/LaneInfo.h"
#include "plugin/PendingNoteOff.h"
#include "plugin/PresetStore.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <functional>

class BrindleAudioProcessor : public juce::AudioProcessor,
                              public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numOutputBuses = 9;

    BrindleAudioProcessor();
    ~BrindleAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The whole musical state as one JSON object: the body of every preset
    // and, with the lane output buses added, the state a host stores.
    juce::var buildStateObject();
    void applyStateObject (const juce::var& state);

    static BusesProperties makeBusesProperties();
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Output bus 0 to 8 of a lane, from its "audioout" parameter.
    int laneOutputBus (int lane) const;

    // Bit 0: main output; bit i: output bus i is enabled as stereo.
    int updateActiveBusMask();

    // The standalone transport; stopping rewinds to beat 0.
    void setStandalonePlaying (bool shouldPlay);

    bool isStandalone() const { return wrapperType == wrapperType_Standalone; }

    std::function<void()> onStateRestored;
    FxProcessor fxProcessor;
    PresetStore presetStore;
    bool showUserPresets = false;
    juce::StringArray missingSamples;
    juce::AudioProcessorValueTreeState parameters;
    DrumProcessor drumProcessor;

    double transportPosition = 0.0; // beats; owned by the audio thread once blocks run
    std::atomic<bool> transportPlaying { false };
    std::atomic<double> tempoBpm { 120.0 };
    std::atomic<double> playPositionBeats { 0.0 }; // song position the last block used
    std::atomic<int> activeBusMask { 1 };

    // Running maxima since the Mixer page last read them (it exchanges them with 0).
    std::array<std::atomic<float>, numLanes> laneMeters {};
    std::atomic<float> masterMeter { 0.0f };

    std::atomic<bool> restoring { false };
    std::atomic<int> stateGeneration { 0 };
    bool hostStateLoaded = false;

    void routeLanesToBuses (juce::AudioBuffer<float>& buffer);
    void renderLaneAuditions (int numSamples, bool soundOn);
    void renderSamplePreview (juce::AudioBuffer<float>& out);

    using EqFilter = juce::dsp::IIR::Filter<float>;
    static void setFilterPairCoefficients (const std::array<float, 6>& coefficients, EqFilter& left, EqFilter& right);

private:
    // Applies a state object while restoring is set; endRestore publishes it.
    void readStateObject (const juce::var& state);
    void endRestore();

    struct BlockTransport
    {
        double positionBeats;
        double tempoBpm;
        bool playing;
    };

    // Raw values of the parameters the render reads, looked up once.
    struct LaneParameters
    {
        const std::atomic<float>* volume = nullptr;
        const std::atomic<float>* pan = nullptr;
        const std::atomic<float>* mute = nullptr;
        const std::atomic<float>* solo = nullptr;
        std::array<const std::atomic<float>*, 3> eq {};
        const std::atomic<float>* midiChannel = nullptr;
        const std::atomic<float>* midiNote = nullptr;
    };

    struct StripGains
    {
        float volume = 0.0f;
        float left = 0.0f;
        float right = 0.0f;
    };

    void lookUpRenderParameters();
    void triggerFromMidiInput (const juce::MidiBuffer& midi);
    BlockTransport readTransport();
    void chooseScene (const BlockTransport& transport, bool isRestoring);
    void advanceStandaloneTransport (const BlockTransport& transport, int numSamples);
    std::array<bool, numLanes> audibleLanes() const;
    void writeMidiOutput (juce::MidiBuffer& midi, int numSamples, bool playing, const std::array<bool, numLanes>& audible);
    void settleRamps (const std::array<bool, numLanes>& audible, bool soundOn);
    bool isIdle (bool playing) const;
    void prepareWorkBuffers (int numSamples);
    void renderLane (int lane, int numSamples, float target);
    void updateEqCoefficients (std::array<std::array<EqFilter, 2>, 3>& bands, const std::array<const std::atomic<float>*, 3>& gains);
    void processEq (std::array<std::array<EqFilter, 2>, 3>& bands, juce::AudioBuffer<float>& audio, int numChannels, int numSamples);
    StripGains stripGains (int lane) const;
    static float peakRms (const juce::AudioBuffer<float>& audio, int numChannels, int numSamples);
    static void raiseMeter (std::atomic<float>& meter, float level);

    // A stop asks the render to rewind rather than writing the position
    // itself, so the audio thread is its only writer while blocks run.
    std::atomic<bool> rewindRequested { false };

    double sampleRate = 44100.0;
    std::array<std::array<std::array<juce::dsp::IIR::Filter<float>, 2>, 3>, numLanes> laneEqFilters;
    std::array<std::array<juce::dsp::IIR::Filter<float>, 2>, 3> masterEqFilters;
    juce::AudioBuffer<float> voiceBuffer, auditionBuffer, laneSumBuffer;
    std::array<juce::AudioBuffer<float>, numLanes> laneBuffers;
    std::array<std::atomic<float>*, numLanes> laneBusParams {};
    const std::atomic<float>* arrangerOnParam = nullptr;
    const std::atomic<float>* midiInParam = nullptr;
    const std::atomic<float>* midiOutParam = nullptr;
    const std::atomic<float>* soundOutParam = nullptr;
    const std::atomic<float>* masterVolumeParam = nullptr;
    std::array<const std::atomic<float>*, 3> masterEqParams {};
    std::array<LaneParameters, numLanes> laneParams;

    std::array<std::array<float, numOutputBuses>, numLanes> laneBusGains {};
    std::array<float, numLanes> laneRampGains {};
    std::array<float, numLanes> auditionRampGains {};
    bool rampsInitialised = false;
    std::array<PendingNoteOff, numLanes> pendingNoteOffs {};
    int lastBusMask = 0;
    bool lastPlaying = false;
    bool lastArrangerOn = true; // an arranger already on in the first block was not just switched on
    int lastSeenGeneration = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrindleAudioProcessor)
};
