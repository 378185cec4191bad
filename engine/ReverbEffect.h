#pragma once

#include "engine/ShimmerShifter.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// The send reverb: the framework's reverb core behind a pre-delay, reshaped by
// seven modes. Bright high-passes the tail, Shimmer feeds an octave-up shifter
// back into the core, Gated closes a hold gate after the input stops, and
// Ducked leaves the core alone (the return mix ducks it under the dry signal).
class ReverbEffect
{
public:
    enum Mode
    {
        hall = 0,
        room = 1,
        plate = 2,
        bright = 3,
        shimmerMode = 4,
        ducked = 5,
        gated = 6
    };

    struct Settings
    {
        int mode = hall;
        float size = 0.5f;
        float decay = 0.5f;
        float width = 1.0f;
        float shimmer = 0.5f;
        float duck = 0.5f;
        float gateMs = 150.0f;
        float preDelayMs = 0.0f;
    };

    ReverbEffect();

    // Message thread: sizes the pre-delay, the shimmer buffers and the gate
    // gains for blockSize samples, then clears everything.
    void prepare (double newSampleRate, int blockSize);

    // Grows the gate gains for a block longer than any before (allocates).
    void ensureBlockSize (int numSamples);

    // Clears the core, the pre-delay, the shimmer, the Bright filter and the gate.
    void reset();

    // Replaces the first numSamples of the bus's two channels with the wet output.
    void process (juce::AudioBuffer<float>& bus, int numSamples, const Settings& settings);

    // What the return mix needs from the block just processed.
    bool isDucked() const noexcept { return reverbIsDucked; }
    bool isGated() const noexcept { return reverbIsGated; }
    float getDuckAmount() const noexcept { return duckAmount; }
    const float* getGateGains() const noexcept { return gateGains.data(); }

private:
    void applyCoreSettings (const Settings& settings);
    void processPreDelay (float* left, float* right, int numSamples);
    void processGate (float* left, float* right, int numSamples, int holdSamples);
    void processBrightFilter (float* left, float* right, int numSamples);

    double sampleRate = 44100.0;
    juce::Reverb reverb;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> preDelayLine;
    juce::SmoothedValue<float> preDelaySmoother;
    bool preDelayInitialised = false;
    ShimmerShifter shimmer;
    int lastReverbMode = hall;
    float brightFilterLeft = 0.0f, brightFilterRight = 0.0f;
    int gateHoldCounter = 0;
    float gateGain = 0.0f;
    std::vector<float> gateGains;
    bool reverbIsDucked = false;
    bool reverbIsGated = false;
    float duckAmount = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (ReverbEffect)
};
