#include "editor/tabs/KitTab.h"

#include "editor/ThemePalette.h"
#include "plugin/BrindleAudioProcessor.h"

KitTab::KitTab (BrindleAudioProcessor& owner)
    : processor (owner)
{
}

void KitTab::refreshSlotLabels()
{
}

void KitTab::paint (juce::Graphics& g)
{
    g.fillAll ((*currentPalette)[0]);
}
