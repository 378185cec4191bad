#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The line of feedback along the bottom of the editor. Its text and timing
// live in the editor; the strip only draws the surface and holds the label.
class MessageStrip : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label label;
};
