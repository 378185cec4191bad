/*
 * Paints a cross on top of a text button. The base class draws the usual background first; then
 * two 1.4-pixel diagonals centred in the bounds are stroked in palette entry 6.
 */
#include "editor/tabs/CrossIconButton.h"

#include "editor/ThemePalette.h"

void CrossIconButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    juce::TextButton::paintButton (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    const auto bounds = getLocalBounds().toFloat();
    const auto cx = bounds.getX() + bounds.getWidth() * 0.5f;
    const auto cy = bounds.getY() + bounds.getHeight() * 0.5f;
    // The half-arm is 18% of the width, so a 24-pixel button gets about 4.3 pixels each way.
    const auto r = bounds.getWidth() * 0.18f;

    g.setColour ((*currentPalette)[6]);
    g.drawLine (cx - r, cy - r, cx + r, cy + r, 1.4f);
    g.drawLine (cx + r, cy - r, cx - r, cy + r, 1.4f);
}
