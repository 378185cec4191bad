#pragma once

#include <juce_core/juce_core.h>

class BrindleAudioProcessor;

// The factory and user presets, merged into one list (factory first).
class PresetStore
{
public:
    explicit PresetStore (BrindleAudioProcessor& owner);

private:
    BrindleAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (PresetStore)
};
