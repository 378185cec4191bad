#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Swallows the rest of a double-click whose first click closed an overlay, so
// that its second press (with the drag and release that follow) does not land
// on the page beneath. It lies over the canvas for the double-click time after
// the close and takes only a press where the closing one was, with no other
// press between them; everything else passes through.
class GestureShield : public juce::Component,
                      private juce::Timer
{
public:
    GestureShield();

    // After an overlay closed: covers the canvas while the last press can
    // still become a double-click.
    void arm();

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void timerCallback() override;
    bool pressWouldContinueGesture (juce::Point<int> local) const;

    juce::Time closingPressTime;
    juce::Point<float> closingPressPosition; // on the screen
    juce::uint32 armedAt = 0;
    bool holdingPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureShield)
};
