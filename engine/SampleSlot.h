#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// One of a lane's four sample slots. The audio and missing flag change only
// under the engine's sample lock, the name and path only under the engine's
// lock for them, which the audio thread never takes. The sample rate and the
// seven settings are read by the audio thread without a lock, so they are
// atomic.
struct SampleSlot
{
    juce::AudioBuffer<float> buffer;
    juce::String name;
    juce::String path; // empty for a built-in sample or an empty slot
    std::atomic<double> sampleRate { 44100.0 };
    bool missing = false;

    std::atomic<float> pitch { 0.0f };    // semitones, -24 to 24
    std::atomic<float> fine { 0.0f };     // cents, -100 to 100
    std::atomic<float> volume { 0.0f };   // dB, -12 to 12
    std::atomic<float> start { 0.0f };    // ms, 0 to 500
    std::atomic<float> attack { 0.0f };   // ms, 0 to 500
    std::atomic<float> length { 100.0f }; // percent of the remaining sample, 0 to 100
    std::atomic<float> decay { 0.0f };    // percent of the played length, 0 to 100

    void resetSettings()
    {
        pitch = 0.0f;
        fine = 0.0f;
        volume = 0.0f;
        start = 0.0f;
        attack = 0.0f;
        length = 100.0f;
        decay = 0.0f;
    }
};
