#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The shared effects: sends, delay, reverb, drive and the glue compressor.
// A plain class held by value in the processor.
class FxProcessor
{
public:
    // Only stores the reference: the processor constructs its parameter state
    // after this engine.
    explicit FxProcessor (juce::AudioProcessorValueTreeState& parameterState);

private:
    juce::AudioProcessorValueTreeState& parameters;

    JUCE_DECLARE_NON_COPYABLE (FxProcessor)
};
