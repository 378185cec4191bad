#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A small integer box: a vertical drag changes the number within its range,
// a double-click sets it to 16.
class NumberDragBox : public juce::Component
{
public:
    std::function<void (int)> onChange;

    int minimum = 1;
    int maximum = 16;
    int value = 16;
    juce::Colour fillColour { juce::Colours::transparentBlack };
    juce::Colour textColour { juce::Colours::transparentBlack };

    static constexpr float deadZone = 4.0f;
    static constexpr float pixelsPerUnit = 12.0f;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    int clampValue (int candidate) const;
    void changeTo (int candidate);

    float dragStartY = 0.0f;
    int dragStartValue = 0;
    bool dragged = false;
};
