#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrindleAudioProcessor;

class FXTab : public juce::Component
{
public:
    explicit FXTab (BrindleAudioProcessor&);

    void paint (juce::Graphics&) override;

private:
    BrindleAudioProcessor& processor;
};
