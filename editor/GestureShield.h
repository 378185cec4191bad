#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Swallows the rest of a double-click whose first click opened or closed an
// overlay, so that its second press (with the drag and release that follow)
// neither closes the overlay it opened nor lands on the page beneath the one
// it closed.
//
// Whether a press continues that click is the framework's own verdict for the
// source that is pressed (a mouse, a pen, a finger): the press must be the
// first one since the overlay changed, and the framework must count it as a
// further click of that source (the hand's times of the two presses, the
// place, the button). That verdict exists only once the press is registered,
// after the framework chose the component it goes to, so the shield vetoes it
// there, through the framework's modal-input check: it is modal while the
// press is on its way, and stays so only while a press it swallows is held,
// blocking nothing but that press's pointer events. Moves, hover and keys
// pass, and it never takes the keyboard focus. Its modal state ends with the
// press, whatever becomes of the release.
class GestureShield : public juce::Component,
                      private juce::Timer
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
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void parentHierarchyChanged() override;

private:
    // The press of each source that the canvas heard go down and has not
    // heard come up. A release that closes an overlay reaches the canvas's
    // listeners only after the close, so a close that finds a press here was
    // made by it. A source's presses elsewhere (another window, an editor
    // closed since) are never here, and a press ends whatever becomes of its
    // release: one that reached no listener (its component went first) is
    // dropped by a check once the framework sees the button up. While a press
    // is swallowed the watcher also listens on the desktop, the only
    // listeners a blocked release reaches.
    struct PressWatcher : juce::MouseListener,
                          private juce::Timer
    {
        explicit PressWatcher (GestureShield& owner) : shield (owner) {}
        void mouseDown (const juce::MouseEvent& event) override;
        void mouseUp (const juce::MouseEvent& event) override;
        bool anyPressOnItsWay() const;
        void forget (const juce::MouseInputSource& source);
        void timerCallback() override;

        GestureShield& shield;
        std::vector<std::pair<juce::MouseInputSource, juce::Time>> heardDown;
    };

    void watch (juce::Component* canvas);
    bool closedByAPress() const;
    void arm();
    void disarm();
    void judge (const juce::Component* target);
    bool swallowedPressHasEnded() const;
    void endSwallow();
    void leaveModalState();
    void settle(); // with no press on its way or swallowed: hidden unless armed
    bool passToTheFocus (const std::function<void (juce::ComponentPeer&)>& deliver);
    void timerCallback() override;

    PressWatcher presses { *this };
    juce::Component::SafePointer<juce::Component> watchedCanvas;

    bool armed = false;
    int armedAtClick = 0;      // the desktop's press count when the overlay changed
    bool judging = false;      // a press is on its way: the shield is modal for it
    int clicksBeforeJudging = 0;
    std::optional<juce::MouseInputSource> swallowedSource; // set while a press is swallowed
    bool passingKeys = false;  // a key the modal state sent here goes on where the focus is

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureShield)
};
