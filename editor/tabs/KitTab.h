#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrindleAudioProcessor;

class KitTab : public juce::Component
{
public:
    explicit KitTab (BrindleAudioProcessor&);
    void refreshSlotLabels();

    void paint (juce::Graphics&) override;

private:
    BrindleAudioProcessor& processor;
};
