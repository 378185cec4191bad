#include "editor/tabs/ArrangerTab.h"

#include "editor/ThemePalette.h"
#include "plugin/BrindleAudioProcessor.h"

ArrangerTab::ArrangerTab (BrindleAudioProcessor& owner)
    : processor (owner)
{
}

void ArrangerTab::refresh()
{
}

void ArrangerTab::paint (juce::Graphics& g)
{
    g.fillAll ((*currentPalette)[0]);
}
