#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrindleAudioProcessor;

class SettingsTab : public juce::Component
{
public:
    explicit SettingsTab (BrindleAudioProcessor&);
    void updateThemeButton (int theme);

    void paint (juce::Graphics&) override;

private:
    BrindleAudioProcessor& processor;
};
