/*
 * Turns mouse gestures on one grid cell into a toggle or a volume change, and draws the cell.
 * mouseDown records where the press began. mouseDrag turns the gesture into a drag once it leaves
 * the dead zone and, on a set step, maps vertical travel to volume. mouseUp clicks only for a
 * press that was never dragged.
 */
#include "editor/tabs/StepButton.h"

#include <cmath>
#include <utility>

void StepButton::mouseDown (const juce::MouseEvent& event)
{
    pressed = true;
    dragStartY = event.position.y;
    // The drag is measured from the press, so volume follows the total travel rather than adding
    // up per-event moves.
    dragStartVolume = volume;
    dragged = false;
}

void StepButton::mouseDrag (const juce::MouseEvent& event)
{
    const auto distance = dragStartY - event.position.y; // upwards is positive
    // The dead zone applies only before a drag starts; after that every movement counts. Example:
    // 30 px up from volume 0.5 gives 0.5 + 30 / 60 = 1.0.
    if (! dragged && std::abs (distance) < deadZone)
        return;

    dragged = true;
    // An unset step still becomes dragged, so releasing it does not toggle it.
    if (! active)
        return;

    const auto newVolume = juce::jlimit (0.0f, 1.0f, dragStartVolume + distance / pixelsForFullRange);
    if (std::abs (newVolume - volume) >= 0.0001f)
    {
        volume = newVolume;
        repaint();
    }

    if (onVolume)
        onVolume (volume);
}

// A release whose press never reached the step (a modal state blocked it, and
// ended before the release) is no click.
void StepButton::mouseUp (const juce::MouseEvent&)
{
    if (std::exchange (pressed, false) && ! dragged && onClick)
        onClick();
}

void StepButton::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (offColour);
    g.fillRoundedRectangle (bounds, 6.0f);

    if (! active)
        return;

    {
        juce::Graphics::ScopedSaveState clip (g);
        juce::Path shape;
        shape.addRoundedRectangle (bounds, 6.0f);
        g.reduceClipRegion (shape);
        // Example: a 40 px cell at volume 0.25 fills a 10 px strip at its bottom.
        const auto filled = bounds.getHeight() * volume;
        g.setColour (onColour);
        g.fillRect (bounds.getX(), bounds.getBottom() - filled, bounds.getWidth(), filled);
    }

    if (slotText.isNotEmpty() && volume > 0.0001f)
    {
        g.setColour (textColour);
        // The font is 55 % of the width but no more than 15: a 20 px cell gets 11.
        g.setFont (juce::Font (juce::FontOptions (juce::jmin (bounds.getWidth() * 0.55f, 15.0f))));
        g.drawText (slotText, bounds, juce::Justification::centred, true);
    }
}
