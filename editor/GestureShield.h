#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Swallows the rest of a double-click whose first click opened or closed an
// overlay, so that its second press (with the drag and release that follow)
// neither closes the overlay it opened nor lands on the page beneath the one
// it closed.
//
// Whether a press continues that click is the framework's own verdict: the
// press must be the first one since the overlay changed, and the framework
// must count it as a further click (the hand's times of the two presses, the
// place, the button). That verdict exists only once the press is registered,
// after the framework chose the component it goes to, so the shield vetoes it
// there, through the framework's modal-input check: while a press is on its
// way it is the modal component for that press alone, and it blocks nothing
// but a continuing press. Moves, hover and keys always pass, and it never
// takes the keyboard focus.
class GestureShield : public juce::Component
{
public:
    GestureShield();
    ~GestureShield() override;

    // An overlay opened: the rest of the click that opened it must not reach it.
    void overlayOpened();
    // An overlay closed: after a press, the rest of its double-click is
    // swallowed; after a key, the gesture is over and nothing is.
    void overlayClosed();

    bool hitTest (int x, int y) override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;
    void inputAttemptWhenModal() override;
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

    // A press ends where every listener hears of it, also one the shield blocked.
    struct PressEndWatcher : juce::MouseListener
    {
        explicit PressEndWatcher (GestureShield& owner) : shield (owner) {}
        void mouseUp (const juce::MouseEvent&) override { shield.endPress(); }
        GestureShield& shield;
    };

    void arm();
    void disarm();
    void judgePress();
    void endPress();
    void watch (juce::Component* canvas);

    ReleaseWatcher releases;
    PressEndWatcher pressEnds { *this };
    juce::Component::SafePointer<juce::Component> watchedCanvas;

    bool armed = false;
    int armedAtClick = 0;      // the desktop's press count when the overlay changed
    bool judging = false;      // a press is on its way: the shield is modal for it
    int judgedClick = 0;       // the desktop's press count at the press judged last
    bool swallowing = false;   // that press continues the click, and is held

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureShield)
};
