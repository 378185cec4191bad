#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// One built-in sample of a lane: where a slot returns to when it is reset.
struct LibrarySample
{
    juce::String name;
    juce::AudioBuffer<float> buffer;
    double sampleRate = 44100.0;
};
