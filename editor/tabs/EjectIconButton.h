#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A small text-less button showing an eject symbol: loads a file into a Kit
// page slot.
class EjectIconButton : public juce::TextButton
{
public:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
