#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// One cell of the step grid: set or not, its step volume as a fill rising from
// the bottom, and in a per-step-sample lane the slot number. A click toggles;
// a vertical drag on a set step changes its volume.
class StepButton : public juce::Component
{
public:
    std::function<void()> onClick;
    std::function<void (float)> onVolume;

    bool active = false;
    float volume = 1.0f;
    juce::String slotText;
    juce::Colour offColour { juce::Colours::transparentBlack };
    juce::Colour onColour { juce::Colours::transparentBlack };
    juce::Colour textColour { juce::Colours::transparentBlack };

    static constexpr float deadZone = 4.0f;
    static constexpr float pixelsForFullRange = 60.0f;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    float dragStartY = 0.0f;
    float dragStartVolume = 1.0f;
    bool dragged = false;
    bool pressed = false;
};
