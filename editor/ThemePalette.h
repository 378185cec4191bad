#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

// One colour theme. Index roles: 0 window background, 1 surfaces, 2 surface
// outlines, 3 control fill, 4 control outline, 5 accent and selection, 6 text,
// 7 inset fields, 8 green, 9 dim text.
struct ThemePalette
{
    std::uint8_t dark;
    std::array<juce::Colour, 10> colours;

    juce::Colour operator[] (int index) const { return colours[(size_t) index]; }
};

extern const ThemePalette darkPalette;
extern const ThemePalette lightPalette;

// The theme in use, shared by every editor of the process; paint routines read
// it when they run, so a switch shows at the next repaint.
extern const ThemePalette* currentPalette;

// Warning texts on the message strip and the pages, in both themes.
extern const juce::Colour warningColour;
