#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrindleAudioProcessor;

class ArrangerTab : public juce::Component
{
public:
    explicit ArrangerTab (BrindleAudioProcessor&);
    void refresh();

    void paint (juce::Graphics&) override;

private:
    BrindleAudioProcessor& processor;
};
