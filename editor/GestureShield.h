#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Swallows the rest of a double-click whose first click closed an overlay, so
// that its second press (with the drag and release that follow) does not land
// on the page beneath. It lies over the canvas for the double-click time after
// the close and takes only a press where the closing one was, with no other
// press between them; everything else passes through. It never takes the
// keyboard focus: a dialog that the closing click opened keeps its keys.
class GestureShield : public juce::Component,
                      private juce::Timer
{
public:
    GestureShield();
    ~GestureShield() override;

    // After an overlay closed: covers the canvas while the press that closed
    // it can still become a double-click. A close by a key, or by a press
    // older than the double-click time, arms nothing.
    void arm();

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;

private:
    // Which press the canvas last saw released. A release that closes an
    // overlay reaches the canvas's listeners only after the close (if at all,
    // once the overlay has left the canvas), so a close that finds the last
    // press not yet released was made by that press.
    struct ReleaseWatcher : juce::MouseListener
    {
        void mouseUp (const juce::MouseEvent& event) override { lastReleasedPress = event.mouseDownTime; }
        juce::Time lastReleasedPress;
    };

    void timerCallback() override;
    bool pressWouldContinueGesture (juce::Point<int> local) const;
    void watch (juce::Component* canvas);

    ReleaseWatcher releases;
    juce::Component::SafePointer<juce::Component> watchedCanvas;
    juce::Time closingPressTime;
    juce::Point<float> closingPressPosition; // on the screen
    juce::uint32 armedAt = 0;
    bool holdingPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureShield)
};
