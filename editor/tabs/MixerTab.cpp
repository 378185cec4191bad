#include "editor/tabs/MixerTab.h"

#include "editor/ThemePalette.h"
#include "plugin/BrindleAudioProcessor.h"

MixerTab::MixerTab (BrindleAudioProcessor& owner)
    : processor (owner)
{
}

void MixerTab::paint (juce::Graphics& g)
{
    g.fillAll ((*currentPalette)[0]);
}
