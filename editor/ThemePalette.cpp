/*
 * Defines the two themes, with the dark one flagged by a nonzero first field and each holding ten
 * colours in the header's role order. The shared current theme starts on the dark one, and the
 * warning colour is the same in both.
 */
#include "editor/ThemePalette.h"

const ThemePalette darkPalette {
    1,
    { juce::Colour (0xff323e44), juce::Colour (0xff202036), juce::Colour (0xff404060), juce::Colour (0xff3a3a5c),
      juce::Colour (0xff555577), juce::Colour (0xff00d4ff), juce::Colour (0xffc8c8d8), juce::Colour (0xff2e2e4a),
      juce::Colour (0xff5ec77d), juce::Colour (0xff7a7a92) }
};

const ThemePalette lightPalette {
    0,
    { juce::Colour (0xffffffff), juce::Colour (0xffffffff), juce::Colour (0xffa8b8d4), juce::Colour (0xffffffff),
      juce::Colour (0xff7090b8), juce::Colour (0xff2070d0), juce::Colour (0xff1f3a5c), juce::Colour (0xffe6ecf5),
      juce::Colour (0xff4ab86b), juce::Colour (0xff90a0b8) }
};

const ThemePalette* currentPalette = &darkPalette;

const juce::Colour warningColour (0xffff4040);
