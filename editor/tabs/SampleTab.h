#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrindleAudioProcessor;

class SampleTab : public juce::Component
{
public:
    explicit SampleTab (BrindleAudioProcessor&);

    void paint (juce::Graphics&) override;

private:
    BrindleAudioProcessor& processor;
};
