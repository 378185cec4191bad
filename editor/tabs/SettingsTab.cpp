#include "editor/tabs/SettingsTab.h"

#include "editor/ThemePalette.h"
#include "plugin/BrindleAudioProcessor.h"

SettingsTab::SettingsTab (BrindleAudioProcessor& owner)
    : processor (owner)
{
}

void SettingsTab::updateThemeButton (int)
{
}

void SettingsTab::paint (juce::Graphics& g)
{
    g.fillAll ((*currentPalette)[0]);
}
