#include "editor/GestureShield.h"

#include <cmath>

namespace
{
// The framework joins presses into a multiple click within this distance.
constexpr float doubleClickDistance = 8.0f;
} // namespace

GestureShield::GestureShield()
{
    setInterceptsMouseClicks (true, false);
    setMouseClickGrabsKeyboardFocus (false);
    setAlwaysOnTop (true);
    setVisible (false);
}

GestureShield::~GestureShield()
{
    watch (nullptr);
}

void GestureShield::parentHierarchyChanged()
{
    watch (getParentComponent());
}

void GestureShield::watch (juce::Component* canvas)
{
    if (watchedCanvas == canvas)
        return;

    if (watchedCanvas != nullptr)
        watchedCanvas->removeMouseListener (&releases);

    watchedCanvas = canvas;
    if (canvas != nullptr)
        canvas->addMouseListener (&releases, true);
}

// Timed from the close, not from the closing press: a slow close (a preset
// loaded or saved) must not eat into the second press's time, and a busy loop
// delays the end as it delays the presses.
void GestureShield::arm()
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto pressTime = mouse.getLastMouseDownTime();
    const auto doubleClickTime = juce::MouseEvent::getDoubleClickTimeout();

    // isDragging: a button is held.
    const bool closedByPress = mouse.isDragging() || releases.lastReleasedPress != pressTime;
    const bool canStillDoubleClick = juce::Time::getCurrentTime() - pressTime < juce::RelativeTime::milliseconds (doubleClickTime);
    if (! closedByPress || ! canStillDoubleClick)
        return;

    closingPressTime = pressTime;
    closingPressPosition = mouse.getLastMouseDownPosition();
    armedAt = juce::Time::getMillisecondCounter();

    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    setVisible (true);
    toFront (false);
    startTimer (doubleClickTime);
}

bool GestureShield::pressWouldContinueGesture (juce::Point<int> local) const
{
    // A press since the closing one began a gesture of its own.
    if (juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownTime() != closingPressTime)
        return false;

    const auto onScreen = localPointToGlobal (local.toFloat());
    return std::abs (onScreen.x - closingPressPosition.x) < doubleClickDistance
           && std::abs (onScreen.y - closingPressPosition.y) < doubleClickDistance;
}

bool GestureShield::hitTest (int x, int y)
{
    return holdingPress || pressWouldContinueGesture ({ x, y });
}

void GestureShield::mouseDown (const juce::MouseEvent&)
{
    holdingPress = true;
}

void GestureShield::mouseUp (const juce::MouseEvent&)
{
    holdingPress = false;
    if (! isTimerRunning())
        setVisible (false);
}

// The framework's timers may fire early: the end waits for the full time.
void GestureShield::timerCallback()
{
    const auto elapsed = (int) (juce::Time::getMillisecondCounter() - armedAt);
    if (elapsed < juce::MouseEvent::getDoubleClickTimeout())
    {
        startTimer (juce::MouseEvent::getDoubleClickTimeout() - elapsed);
        return;
    }

    stopTimer();
    if (! holdingPress)
        setVisible (false);
}
