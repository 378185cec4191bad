#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

// The send delay: a note division of the tempo or free milliseconds, with a
// one-pole tone filter in the feedback path so every repeat gets darker.
// Ping Pong crosses each repeat to the other side; Tape wobbles the time and
// saturates the feedback.
class DelayEffect
{
public:
    enum Mode
    {
        normal = 0,
        free = 1,
        pingPong = 2,
        tape = 3
    };

    // Length of each "drumdelaytime" choice in quarter-note beats.
    static constexpr std::array<double, 12> delayDivisionBeats {
        0.25, 0.375, 1.0 / 6.0, 0.5, 0.75, 1.0 / 3.0, 1.0, 1.5, 2.0 / 3.0, 2.0, 3.0, 4.0
    };

    struct Settings
    {
        int mode = normal;
        int divisionIndex = 4;
        float feedback = 0.4f;  // 0 .. 1; the loop gain is 0.9 at 1
        float tone = 0.5f;      // loop filter cut-off from 400 Hz (0) to 16 kHz (1)
        float freeMs = 350.0f;
        double bpm = 120.0;
        int numOutputChannels = 2; // Ping Pong needs a stereo output
    };

    DelayEffect();

    // Message thread: sizes the line for four seconds.
    void prepare (double newSampleRate);

    // Clears the line, the loop filters and the tape wobble; the next block
    // starts at its target time without a glide.
    void reset();

    // Target time in samples, kept within 1 sample and 4 s minus 8 samples.
    float targetDelaySamples (const Settings& settings) const;

    // Replaces the first numSamples of the bus's two channels with the wet
    // output and returns the block's target time in samples.
    float process (juce::AudioBuffer<float>& bus, int numSamples, const Settings& settings);

private:
    void processPingPong (float* left, float* right, int numSamples, float feedback, float toneCoef);

    template <bool isTape>
    void processStraight (float* left, float* right, int numSamples, float feedback, float toneCoef);

    float maxDelaySamples() const;

    double sampleRate = 44100.0;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delayLine;
    juce::SmoothedValue<float> delayTimeSmoother;
    bool delayTimeInitialised = false;
    float delayFilterLeft = 0.0f, delayFilterRight = 0.0f; // also the values fed back
    double tapePhase = 0.0;

    JUCE_DECLARE_NON_COPYABLE (DelayEffect)
};
