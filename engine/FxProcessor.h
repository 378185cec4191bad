#pragma once

#include "engine/DelayEffect.h"
#include "engine/DriveStage.h"
#include "engine/LaneInfo.h"
#include "engine/MasterCompressor.h"
#include "engine/ReverbEffect.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The shared effects: two stereo send buses run through the delay and the
// reverb and mixed back into the main output, the drive of every lane and of
// the master, and the glue compressor. A plain class held by value in the
// processor; everything but the constructor and prepare runs on the audio
// thread, in the order the render calls it:
//   prepareBlock, per lane processLaneDrive and addLaneSends, addMasterSends,
//   processEffects, then (after the master EQ) processMasterDrive and
//   processMasterCompressor.
class FxProcessor
{
public:
    enum Section
    {
        delaySection = 0,
        reverbSection = 1,
        driveSection = 2,
        compressorSection = 3,
        numSections = 4
    };

    static constexpr int masterDriveSlot = numLanes;

    // Only stores the reference: the processor constructs its parameter state
    // after this engine. The parameters are looked up in prepare.
    explicit FxProcessor (juce::AudioProcessorValueTreeState& parameterState);

    // Message thread, before any block: sizes every buffer for blockSize
    // samples, makes the oversamplers and clears all effect state.
    void prepare (double newSampleRate, int blockSize);

    // Clears the delay, the reverb and the sends; leaves the drive, the
    // compressor, the ramps and the meters alone.
    void reset();

    // First call of every rendered block: clears the sends, serves a reset
    // request and takes the drive settings of the block.
    void prepareBlock (int numSamples);

    // A state load turns every section back on.
    void clearSectionMutes();

    void addLaneSends (const juce::AudioBuffer<float>& laneBuffer, int lane, float gain, int numSamples);
    void addMasterSends (const juce::AudioBuffer<float>& mainBus, int numChannels, int numSamples);

    void processLaneDrive (juce::AudioBuffer<float>& laneBuffer, int lane, int numSamples);
    void processMasterDrive (juce::AudioBuffer<float>& mainBus, int numChannels, int numSamples);
    void processMasterCompressor (juce::AudioBuffer<float>& mainBus, int numChannels, int numSamples);

    // Runs the delay and the reverb on the sends and adds their returns into
    // the main bus. duckKey is the sum of the lane buffers of the block.
    void processEffects (juce::AudioBuffer<float>& mainBus, int numChannels, int numSamples,
                         double bpm, bool audioOut, const juce::AudioBuffer<float>& duckKey);

    // Set by the FX page (exchange); true = muted. Not part of any state.
    std::array<std::atomic<bool>, numSections> sectionMuted {};

    // Running maxima since the FX page last read them (exchange against 0).
    std::atomic<float> delayMeter { 0.0f }, reverbMeter { 0.0f }, driveMeter { 0.0f }, compMeter { 0.0f };

    // Set by the state reader: fade the returns out and clear the effects.
    std::atomic<bool> resetRequested { false };

    // Samples for which the effects still ring; the render may skip a stopped,
    // silent block only while this is 0 or less. Audio thread only.
    int tailSamples = 0;

private:
    struct ParameterValues
    {
        std::atomic<float>* delayMode = nullptr;
        std::atomic<float>* delayTime = nullptr;
        std::atomic<float>* delayFree = nullptr;
        std::atomic<float>* delayFeedback = nullptr;
        std::atomic<float>* delayTone = nullptr;
        std::atomic<float>* delayLevel = nullptr;
        std::atomic<float>* verbMode = nullptr;
        std::atomic<float>* verbSize = nullptr;
        std::atomic<float>* verbDecay = nullptr;
        std::atomic<float>* verbPreDelay = nullptr;
        std::atomic<float>* verbWidth = nullptr;
        std::atomic<float>* verbShimmer = nullptr;
        std::atomic<float>* verbDuck = nullptr;
        std::atomic<float>* verbGate = nullptr;
        std::atomic<float>* verbLevel = nullptr;
        std::atomic<float>* driveShape = nullptr;
        std::atomic<float>* driveCrush = nullptr;
        std::atomic<float>* driveTone = nullptr;
        std::atomic<float>* driveMix = nullptr;
        std::atomic<float>* driveAmount = nullptr;
        std::atomic<float>* masterDelaySend = nullptr;
        std::atomic<float>* masterVerbSend = nullptr;
        std::atomic<float>* masterDrive = nullptr;
        std::atomic<float>* compAmount = nullptr;
        std::atomic<float>* compAttack = nullptr;
        std::atomic<float>* compRelease = nullptr;
        std::atomic<float>* compRatio = nullptr;
        std::atomic<float>* compMix = nullptr;
        std::array<std::atomic<float>*, numLanes> laneDelaySend {};
        std::array<std::atomic<float>*, numLanes> laneVerbSend {};
        std::array<std::atomic<float>*, numLanes> laneDrive {};
    };

    void lookUpParameters();
    bool isMuted (Section section) const noexcept { return sectionMuted[(size_t) section].load(); }

    void mixReturns (juce::AudioBuffer<float>& mainBus, int numChannels, int numSamples,
                     bool audioOut, const juce::AudioBuffer<float>& duckKey);
    void updateTail (int numSamples, float delayTimeSamples);

    juce::AudioProcessorValueTreeState& parameters;
    ParameterValues values;
    double sampleRate = 44100.0;

    juce::AudioBuffer<float> delaySendBus, reverbSendBus; // after processEffects: the wet outputs
    bool sendsActive = false;

    DelayEffect delay;
    ReverbEffect reverb;
    DriveStage drive;
    MasterCompressor compressor;

    float duckEnvelope = 0.0f;
    float driveScale = 1.0f; // the drive section's enable ramp times "drumsatamt"

    // 10 ms ramps between 0 and 1.
    juce::SmoothedValue<float> delayReturnGain, reverbReturnGain, driveEnableGain, audioOutGain;
    juce::SmoothedValue<float> resetFade; // fades the returns out before a requested clear
    bool resetPending = false;

    JUCE_DECLARE_NON_COPYABLE (FxProcessor)
};
