/*
 * Paints the usual text button, then draws an eject symbol over it in palette colour 6: an upward
 * triangle with a bar below, scaled from the button's bounds.
 */
#include "editor/tabs/EjectIconButton.h"

#include "editor/ThemePalette.h"

void EjectIconButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    juce::TextButton::paintButton (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    const auto cx = bounds.getX() + w * 0.5f;
    const auto half = w * 0.2f;

    // Triangle, gap and bar together sit centred on the button.
    const auto top = bounds.getY() + h * 0.5f - (h * 0.06f + h * 0.28f + h * 0.1f) * 0.5f;
    // The stack is 0.44 h tall (triangle 0.28 h, gap 0.06 h, bar 0.1 h), so for h = 22 the top
    // sits 4.84 px above the centre.
    const auto base = top + h * 0.28f;

    juce::Path triangle;
    triangle.addTriangle (cx - half, base, cx + half, base, cx, top);

    g.setColour ((*currentPalette)[6]);
    g.fillPath (triangle);
    g.fillRect (juce::Rectangle<float> (cx - half, base + h * 0.06f, 2.0f * half, h * 0.1f));
}
