/*
 * Draws the feedback strip as a rounded panel in palette colours and insets its label by 12 px at
 * the sides and 5 px at the top and bottom.
 */
#include "editor/MessageStrip.h"

#include "editor/ThemePalette.h"

void MessageStrip::paint (juce::Graphics& g)
{
    const auto& palette = *currentPalette;
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (palette[1]);
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (palette[2]);
    // The half-pixel inset keeps the 1 px outline inside the bounds.
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                            juce::jmax (bounds.getHeight() - 1.0f, 0.0f), 6.0f, 1.0f);
}

void MessageStrip::resized()
{
    label.setBounds (12, 5, juce::jmax (getWidth() - 24, 0), juce::jmax (getHeight() - 10, 0));
}
