/*
 * Composes a minus button, a value label and a plus button into one stepper whose children report
 * their mouse events to it. A button press steps once and arms the timer, which repeats with a
 * shrinking period until release. A vertical drag on the label moves the value from where the
 * press found it, and a double-click restores the default. changeTo clamps each user change and
 * calls onChange only when the value really changes.
 */
#include "editor/StepperControl.h"

#include "editor/ThemePalette.h"

#include <cmath>
#include <cstdio>

StepperControl::StepperControl()
{
    setOpaque (false);

    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    valueLabel.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    valueLabel.setBorderSize (juce::BorderSize<int> (0));
    valueLabel.setFont (juce::Font (juce::FontOptions (15.0f)));
    valueLabel.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    valueLabel.setEditable (false);

    // A step happens on the press, not on the release, so the buttons get no
    // click handlers: this control listens to their mouse events instead.
    for (auto* child : { static_cast<juce::Component*> (&decrementButton),
                         static_cast<juce::Component*> (&valueLabel),
                         static_cast<juce::Component*> (&incrementButton) })
    {
        addAndMakeVisible (*child);
        // Each child's events arrive with eventComponent set to that child, which is how the
        // handlers tell the three apart.
        child->addMouseListener (this, false);
    }

    applyColours();
    updateLabel();
}

StepperControl::~StepperControl()
{
    stopTimer();
    decrementButton.removeMouseListener (this);
    valueLabel.removeMouseListener (this);
    incrementButton.removeMouseListener (this);
}

double StepperControl::clampValue (double candidate) const
{
    // Below minimum gives minimum and anything else is capped at maximum: with range 0 to 100, -3
    // gives 0 and 140 gives 100.
    return minimum > candidate ? minimum : juce::jmin (maximum, candidate);
}

void StepperControl::changeTo (double candidate)
{
    const auto clamped = clampValue (candidate);
    // A held button at a limit keeps landing on the same clamped value, so nothing is updated or
    // sent.
    if (juce::exactlyEqual (clamped, value))
        return;

    value = clamped;
    updateLabel();

    if (onChange)
        onChange (value);
}

void StepperControl::setRange (double newMinimum, double newMaximum, double newStep)
{
    minimum = newMinimum;
    maximum = newMaximum;
    step = newStep;

    const auto clamped = clampValue (value);
    if (! juce::exactlyEqual (clamped, value))
    {
        value = clamped;
        updateLabel();
    }
}

void StepperControl::setValue (double newValue, bool notify)
{
    const auto clamped = clampValue (newValue);
    if (juce::exactlyEqual (clamped, value))
        return;

    value = clamped;
    updateLabel();

    if (notify && onChange)
        onChange (value);
}

void StepperControl::updateLabel()
{
    char text[32] {};
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wformat-nonliteral")
    std::snprintf (text, sizeof (text), format.toRawUTF8(), value);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    valueLabel.setText (juce::String::fromUTF8 (text), juce::dontSendNotification);
}

void StepperControl::applyColours()
{
    const auto& palette = *currentPalette;

    for (auto* button : { &decrementButton, &incrementButton })
    {
        button->setColour (juce::TextButton::buttonColourId, palette[3]);
        button->setColour (juce::TextButton::textColourOffId, palette[6]);
    }

    valueLabel.setColour (juce::Label::textColourId, palette[6]);
    repaint();
}

void StepperControl::lookAndFeelChanged()
{
    applyColours();
}

void StepperControl::paint (juce::Graphics& g)
{
    const auto& palette = *currentPalette;
    // The body spans only the label between the two 25 px buttons, on half pixels so the 1 px
    // outline falls on whole pixels; a 110 px control gets a body at x 25.5 that is 59 wide.
    const juce::Rectangle<float> body (25.5f, 0.5f, (float) juce::jmax (0, juce::jmax (0, getWidth() - 50) - 1),
                                       (float) juce::jmax (0, getHeight() - 1));
    g.setColour (palette[3]);
    g.fillRoundedRectangle (body, 6.0f);
    g.setColour (palette[4]);
    g.drawRoundedRectangle (body, 6.0f, 1.0f);
}

void StepperControl::resized()
{
    auto area = getLocalBounds();
    decrementButton.setBounds (area.removeFromLeft (juce::jmin (25, area.getWidth())));
    incrementButton.setBounds (area.removeFromRight (juce::jmin (25, area.getWidth())));
    valueLabel.setBounds (area);
}

void StepperControl::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == &valueLabel)
    {
        dragStartValue = value;
        return;
    }

    if (event.eventComponent != &decrementButton && event.eventComponent != &incrementButton)
        return;

    repeatDirection = event.eventComponent == &incrementButton ? 1 : -1;
    changeTo (value + repeatDirection * step);

    repeatInterval = firstRepeatMs;
    // Repeats begin only after firstRepeatMs of holding, so a quick click is exactly one step.
    startTimer (repeatInterval);
}

void StepperControl::timerCallback()
{
    changeTo (value + repeatDirection * step);

    // 0.7 of the last period in whole milliseconds; integer arithmetic keeps 400 -> 280 exact.
    repeatInterval = juce::jmax (shortestRepeatMs, repeatInterval * 7 / 10);
    // Periods run 400, 280, 196, 137, 95, 66, 46 and 32 ms, then hold at 30 ms for as long as the
    // button stays down.
    startTimer (repeatInterval);
}

void StepperControl::mouseUp (const juce::MouseEvent& event)
{
    if (event.eventComponent != &decrementButton && event.eventComponent != &incrementButton)
        return;

    stopTimer();
    // The mouse-up goes to the component that took the press, so releasing off the button still
    // ends its repeat.
    repeatDirection = 0;
}

void StepperControl::mouseDrag (const juce::MouseEvent& event)
{
    if (event.eventComponent != &valueLabel)
        return;

    const auto dy = event.getDistanceFromDragStartY();
    // Two pixels of travel make one step, with upward movement increasing the value, and the
    // result snaps to a multiple of step counted from zero: step 1, start 4 and dy -6 give 7.
    changeTo (std::round ((dragStartValue - step * dy * 0.5) / step) * step);
}

void StepperControl::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (event.eventComponent != &valueLabel || ! defaultValue.has_value())
        return;

    changeTo (*defaultValue);
    dragStartValue = value;
}
