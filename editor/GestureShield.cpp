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
    setAlwaysOnTop (true);
    setVisible (false);
}

void GestureShield::arm()
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    closingPressTime = mouse.getLastMouseDownTime();
    closingPressPosition = mouse.getLastMouseDownPosition();

    const auto left = (closingPressTime + juce::RelativeTime::milliseconds (juce::MouseEvent::getDoubleClickTimeout()))
                      - juce::Time::getCurrentTime();
    if (left.inMilliseconds() <= 0)
        return;

    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    setVisible (true);
    toFront (false);
    startTimer ((int) left.inMilliseconds() + 1);
}

bool GestureShield::pressWouldContinueGesture (juce::Point<int> local) const
{
    // A press since then began a gesture of its own.
    if (juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownTime() != closingPressTime
        || juce::Time::getCurrentTime() - closingPressTime
               >= juce::RelativeTime::milliseconds (juce::MouseEvent::getDoubleClickTimeout()))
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

void GestureShield::timerCallback()
{
    stopTimer();
    if (! holdingPress)
        setVisible (false);
}
