/*
 * Keeps an integer between minimum and maximum. mouseDown records the press point and the value;
 * once the pointer leaves a dead zone, mouseDrag turns the upward distance into whole steps from
 * that value. changeTo clamps the result, then repaints and calls onChange only when the number
 * actually changes.
 */
#include "editor/tabs/NumberDragBox.h"

#include <cmath>

int NumberDragBox::clampValue (int candidate) const
{
    return candidate < minimum ? minimum : juce::jmin (maximum, candidate);
}

void NumberDragBox::changeTo (int candidate)
{
    const auto clamped = clampValue (candidate);
    if (clamped == value)
        return;

    value = clamped;
    repaint();

    if (onChange)
        onChange (value);
}

void NumberDragBox::mouseDown (const juce::MouseEvent& event)
{
    dragStartY = event.position.y;
    dragStartValue = value;
    dragged = false;
}

void NumberDragBox::mouseDrag (const juce::MouseEvent& event)
{
    const auto distance = dragStartY - event.position.y;
    if (! dragged && std::abs (distance) < deadZone)
        return;

    dragged = true;
    // Upward movement counts as positive: 30 px up gives round (2.5) = 3 steps above the start
    // value.
    changeTo (dragStartValue + (int) std::round (distance / pixelsPerUnit));
}

void NumberDragBox::mouseDoubleClick (const juce::MouseEvent&)
{
    changeTo (16);
}

void NumberDragBox::paint (juce::Graphics& g)
{
    g.setColour (fillColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    g.setColour (textColour);
    g.setFont (juce::Font (juce::FontOptions (12.0f)));
    g.drawText (juce::String (value), getLocalBounds(), juce::Justification::centred, true);
}
