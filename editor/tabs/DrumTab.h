#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrindleAudioProcessor;

class DrumTab : public juce::Component
{
public:
    explicit DrumTab (BrindleAudioProcessor&);
    void refreshSteps();
    void setFollow (bool on);

    void paint (juce::Graphics&) override;

private:
    BrindleAudioProcessor& processor;
};
