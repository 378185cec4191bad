#include "editor/tabs/LevelMeter.h"

#include "editor/DrumMachineLookAndFeel.h"
#include "editor/ThemePalette.h"

LevelMeter::LevelMeter()
{
    setInterceptsMouseClicks (false, false);
}

void LevelMeter::paint (juce::Graphics& g)
{
    // The same track and gradient as the Mixer's faders draw behind their thumbs.
    drawMeter (g, getLocalBounds().toFloat(), level, (*currentPalette)[7]);
}
