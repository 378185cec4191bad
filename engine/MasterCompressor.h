#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The glue compressor at the end of the master chain. One amount sets both
// how hard it works (the threshold falls as it rises) and the make-up gain;
// a soft 6 dB knee, a mid detector and smoothing in the dB domain.
class MasterCompressor
{
public:
    struct Settings
    {
        float amount = 0.0f;     // 0 .. 1; at or below 0.0001 the compressor is off
        float attackMs = 10.0f;
        float releaseMs = 100.0f;
        float ratio = 4.0f;
        float mix = 1.0f;
        bool muted = false;      // fades the wet share out over 10 ms
    };

    // Message thread: the 10 ms enable ramp, no gain reduction.
    void prepare (double newSampleRate);

    // Compresses channel 0 and, when numChannels > 1, channel 1 in place.
    // Returns the block's largest gain reduction in dB weighted by the wet
    // share, for the meter; 0 when the compressor is off.
    float process (juce::AudioBuffer<float>& bus, int numChannels, int numSamples, const Settings& settings);

    float getGainReductionDb() const noexcept { return compEnvelope; }

private:
    double sampleRate = 44100.0;
    float compEnvelope = 0.0f; // gain reduction in dB, 0 or more
    juce::SmoothedValue<float> compEnableGain;
};
