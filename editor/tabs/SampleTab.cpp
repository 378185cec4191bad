#include "editor/tabs/SampleTab.h"

#include "editor/ThemePalette.h"
#include "plugin/BrindleAudioProcessor.h"

SampleTab::SampleTab (BrindleAudioProcessor& owner)
    : processor (owner)
{
}

void SampleTab::paint (juce::Graphics& g)
{
    g.fillAll ((*currentPalette)[0]);
}
