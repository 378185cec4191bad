#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The Mixer page's volume fader: a vertical slider that also carries a meter
// level, which the look-and-feel paints behind the thumb.
class MeterFader : public juce::Slider
{
public:
    ~MeterFader() override = default;

    float level = 0.0f; // meter position 0 to 1, written by the page
};
