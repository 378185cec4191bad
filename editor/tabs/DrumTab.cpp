#include "editor/tabs/DrumTab.h"

#include "editor/ThemePalette.h"
#include "plugin/BrindleAudioProcessor.h"

DrumTab::DrumTab (BrindleAudioProcessor& owner)
    : processor (owner)
{
}

void DrumTab::refreshSteps()
{
}

void DrumTab::setFollow (bool on)
{
    processor.drumProcessor.followPlayback.exchange (on);
}

void DrumTab::paint (juce::Graphics& g)
{
    g.fillAll ((*currentPalette)[0]);
}
