#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A vertical bar meter that fills from the bottom up to its level (0 to 1).
// The owner writes the level and repaints it; it takes no clicks.
class LevelMeter : public juce::Component
{
public:
    LevelMeter();

    void paint (juce::Graphics&) override;

    float level = 0.0f;
};
