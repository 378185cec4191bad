#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrindleAudioProcessor;

class MixerTab : public juce::Component
{
public:
    explicit MixerTab (BrindleAudioProcessor&);

    void paint (juce::Graphics&) override;

private:
    BrindleAudioProcessor& processor;
};
