#pragma once

#include "editor/tabs/NumberDragBox.h"
#include "editor/tabs/SceneSelectorComponent.h"
#include "editor/tabs/StepButton.h"
#include "engine/LaneInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class BrindleAudioProcessor;
class DrumProcessor;

// The Grid page: the edited scene's eight lanes as rows of step cells (kick at
// the bottom), the lane controls beside them, the tools row above and the
// scene row below. It writes the drum engine's pattern arrays directly; the
// 20 Hz timer moves the playheads, follows the playing scene when asked and
// keeps the widgets in step with the engine.
class DrumTab : public juce::Component,
                public SceneSelectorComponent::Listener,
                public juce::Timer
{
public:
    static constexpr int numSteps = 32;
    static constexpr int cellSize = 38;
    static constexpr int columnPitch = 48;
    static constexpr int rowPitch = 48;
    static constexpr int gridTop = 98;
    static constexpr int sceneRowY = 506;

    // One scene's lanes as Copy took them; Paste writes them into any scene.
    struct PatternClipboard
    {
        std::array<std::array<std::int32_t, numSteps>, numLanes> cells {};
        std::array<std::array<float, numSteps>, numLanes> volumes {};
        std::array<std::int32_t, numLanes> steps {};
        std::array<std::int32_t, numLanes> lengths {};
        bool filled = false;
    };

    explicit DrumTab (BrindleAudioProcessor&);
    ~DrumTab() override;

    // Step cells, lane boxes and the lane slot.
    void toggleStep (int lane, int step);
    void setStepVolume (int lane, int step, float volume);
    void setLaneSteps (int lane, int steps);
    void setLaneLength (int lane, int length);
    void cycleLaneSlot (int lane);

    // Tools on the edited scene.
    void clearScene();
    void shiftLeft();
    void shiftRight();
    void copyScene();
    void pasteScene();

    // Pattern generators (PatternGenerators.cpp), on the lanes of the lane filter.
    void randomizePattern();
    void generateLanePattern (int lane, int scene);
    void mutatePattern();

    // Redraw from the engine: after a preset load or a host state restore.
    void refreshSteps();
    void refreshLaneBoxes();

    juce::Rectangle<int> stepCellBounds (int lane, int step) const;
    int getGridLeft() const { return gridLeft; }

    // Also driven by the scripted runs.
    void setFollow (bool on);

    void sceneSelected (int scene) override;
    void timerCallback() override; // 20 Hz
    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void applyColours();

private:
    BrindleAudioProcessor& processor;
    DrumProcessor& engine;

public:
    SceneSelectorComponent sceneSelector;
    std::array<std::array<StepButton, numSteps>, numLanes> stepButtons;
    std::array<NumberDragBox, numLanes> stepsBoxes;
    std::array<NumberDragBox, numLanes> lengthBoxes;
    std::array<juce::TextButton, numLanes> slotButtons;
    std::array<juce::TextButton, numLanes> muteButtons;

private:
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, numLanes> muteAttachments;

public:
    std::array<juce::TextButton, numLanes> soloButtons;

private:
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, numLanes> soloAttachments;

public:
    juce::TextButton randomButton { "Random" };
    juce::TextButton mutateButton { "Mutate" };
    juce::ComboBox laneFilter;
    juce::Label rateLabel;
    juce::ComboBox rateBox;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> rateAttachment;

public:
    juce::Label swingLabel;
    juce::Slider swingSlider;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> swingAttachment;

public:
    juce::TextButton shiftLeftButton { "<" };
    juce::TextButton shiftRightButton { ">" };
    juce::TextButton clearButton { "Clear" };
    juce::TextButton copyButton { "Copy" };
    juce::TextButton pasteButton { "Paste" };
    juce::ToggleButton followButton { "Follow" };

private:
    // A lane's playhead as last drawn: the grown cell (empty when the lane
    // shows none) and whether the edited scene is the one playing.
    struct PlayheadMark
    {
        juce::Rectangle<int> area;
        bool onPlayingScene = false;

        bool operator== (const PlayheadMark& other) const
        {
            return area == other.area && onPlayingScene == other.onPlayingScene;
        }
    };

    void onMuteChanged (int lane);
    void onSoloChanged (int lane);
    void updateStepButton (int lane, int step, std::int32_t cell, float volume, bool perStepSample);
    void updateLaneBoxRanges (int lane, int steps, int length);
    void updateSlotButtonText (int lane);
    void updateFollowEnabled();
    void relayout();
    PlayheadMark playheadMark (int lane) const;
    void updatePlayheadMarks (bool repaintChanges);
    void buildStaticText();
    int laneRowY (int lane) const { return gridTop + (numLanes - 1 - lane) * rowPitch; }

    std::array<int, numLanes> shownSteps {};
    std::array<int, numLanes> shownStepCounts {};
    std::array<int, numLanes> shownLengths {};
    bool shownPolyrhythm = false;
    int shownPlayingScene = 0;
    int followedScene = -1;
    PatternClipboard clipboard;

    int gridLeft = 184;
    int pageWidth = 1012;
    std::array<PlayheadMark, numLanes> shownMarks;
    juce::GlyphArrangement staticText; // column numbers and row labels
    const std::atomic<float>* arrangerOn = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumTab)
};
