#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The row of sixteen scene buttons: the edited scene in the accent colour, the
// playing scene with a halo. A click only reports; the owner sets the selection.
class SceneSelectorComponent : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void sceneSelected (int scene) = 0;
    };

    static constexpr int numScenes = 16;

    SceneSelectorComponent();

    void setListener (Listener* newListener);
    void setSelectedScene (int scene);
    void setQueuedScene (int scene);
    void setButtonMetrics (int width, int pitch);
    void setXOffset (int x);
    void applyColours();

    int getSelectedScene() const { return selectedScene; }
    int getQueuedScene() const { return queuedScene; }
    juce::TextButton& getButton (int scene) { return sceneButtons[(size_t) scene]; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void lookAndFeelChanged() override;

private:
    int xOffset = 0;
    int buttonWidth = 0;
    int buttonPitch = 0;
    std::array<juce::TextButton, numScenes> sceneButtons;
    int selectedScene = 0;
    int queuedScene = -1;
    Listener* listener = nullptr;
};
