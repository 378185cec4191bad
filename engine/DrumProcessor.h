#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The drum engine: patterns, sample slots, voices, sequencer and arranger.
// A plain class held by value in the processor; the editor reads and writes it.
class DrumProcessor
{
public:
    explicit DrumProcessor (juce::AudioProcessorValueTreeState& parameterState);

    // Scene forced by the host's "drumscene" parameter, -1 = none.
    std::atomic<int> pendingHostScene { -1 };

private:
    juce::AudioProcessorValueTreeState& parameters;

    JUCE_DECLARE_NON_COPYABLE (DrumProcessor)
};
