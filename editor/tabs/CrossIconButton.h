#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A small text-less button showing a cross: resets a Kit page slot.
class CrossIconButton : public juce::TextButton
{
public:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
