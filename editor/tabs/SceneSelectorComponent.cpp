/*
 * Builds a row of scene buttons numbered from 1 and lays them out from an x offset at a fixed
 * pitch. A click only tells the listener; the owner then calls setSelectedScene, which recolours
 * the buttons. setQueuedScene only repaints, because its translucent halo is drawn by this
 * component behind the buttons. The metric and offset setters re-run the layout at once.
 */
#include "editor/tabs/SceneSelectorComponent.h"

#include "editor/ThemePalette.h"

SceneSelectorComponent::SceneSelectorComponent()
{
    for (int scene = 0; scene < numScenes; ++scene)
    {
        auto& button = sceneButtons[(size_t) scene];
        button.setButtonText (juce::String (scene + 1));
        // A click leaves the button's own state alone; the selection shows only through the
        // colours applyColours sets.
        button.setClickingTogglesState (false);
        // The scene is captured by value per button; with no listener set, a click does nothing.
        button.onClick = [this, scene]
        {
            if (listener != nullptr)
                listener->sceneSelected (scene);
        };
        addAndMakeVisible (button);
    }

    applyColours();
}

void SceneSelectorComponent::setListener (Listener* newListener)
{
    listener = newListener;
}

void SceneSelectorComponent::setSelectedScene (int scene)
{
    // A repeat of the current scene skips the recolouring pass.
    if (scene == selectedScene)
        return;

    selectedScene = scene;
    applyColours();
}

void SceneSelectorComponent::setQueuedScene (int scene)
{
    if (scene == queuedScene)
        return;

    queuedScene = scene;
    repaint();
}

void SceneSelectorComponent::setButtonMetrics (int width, int pitch)
{
    // Negative metrics become 0, which resized treats as unset.
    buttonWidth = juce::jmax (width, 0);
    buttonPitch = juce::jmax (pitch, 0);
    resized();
}

void SceneSelectorComponent::setXOffset (int x)
{
    xOffset = x;
    resized();
}

void SceneSelectorComponent::applyColours()
{
    const auto& palette = *currentPalette;

    for (int scene = 0; scene < numScenes; ++scene)
    {
        auto& button = sceneButtons[(size_t) scene];
        const bool selected = scene == selectedScene;
        const auto text = selected ? juce::Colours::white : palette[6];
        button.setColour (juce::TextButton::buttonColourId, selected ? palette[5] : palette[7]);
        button.setColour (juce::TextButton::textColourOffId, text);
        button.setColour (juce::TextButton::textColourOnId, text);
    }
}

void SceneSelectorComponent::resized()
{
    // Unset metrics fall back to 40 px buttons every 50 px, e.g. scene 3 with offset 10 starts at
    // x = 160.
    const auto width = buttonWidth >= 1 ? buttonWidth : 40;
    const auto pitch = buttonPitch >= 1 ? buttonPitch : 50;
    // Keeps 3 px above and below for the halo and caps the height at 30; a 40 px tall row gives
    // height 30 at y = (34 - 30) / 2 + 3 = 5.
    const auto height = juce::jmin (getHeight() - 6, 30);
    const auto y = (getHeight() - 6 - height) / 2 + 3;

    for (int scene = 0; scene < numScenes; ++scene)
        sceneButtons[(size_t) scene].setBounds (xOffset + scene * pitch, y, width, height);
}

void SceneSelectorComponent::paint (juce::Graphics& g)
{
    // With no queue (-1) or an out-of-range scene, no halo is drawn.
    if (queuedScene < 0 || queuedScene >= numScenes)
        return;

    const auto bounds = sceneButtons[(size_t) queuedScene].getBounds();
    g.setColour ((*currentPalette)[8].withAlpha (0.3f));
    // The halo extends 3 px past each edge of the queued button, into the margin resized leaves.
    g.fillRoundedRectangle ((float) bounds.getX() - 3.0f, (float) bounds.getY() - 3.0f,
                            (float) juce::jmax (0, bounds.getWidth() + 6), (float) juce::jmax (0, bounds.getHeight() + 6), 5.0f);
}

void SceneSelectorComponent::lookAndFeelChanged()
{
    applyColours();
    repaint();
}
