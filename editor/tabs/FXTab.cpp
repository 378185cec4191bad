#include "editor/tabs/FXTab.h"

#include "editor/ThemePalette.h"
#include "plugin/BrindleAudioProcessor.h"

FXTab::FXTab (BrindleAudioProcessor& owner)
    : processor (owner)
{
}

void FXTab::paint (juce::Graphics& g)
{
    g.fillAll ((*currentPalette)[0]);
}
