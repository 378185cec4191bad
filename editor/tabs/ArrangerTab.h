#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ArrangerTimeline;
class BrindleAudioProcessor;
class DrumProcessor;

// The arranger switch and the chain editor. The chain lives in the drum
// engine; the page holds the selection (an entry, or the append cell after the
// last entry) and what its timeline last drew as playing.
class ArrangerTab : public juce::Component,
                    public juce::Timer
{
public:
    explicit ArrangerTab (BrindleAudioProcessor&);
    ~ArrangerTab() override;

    // After a preset load or a host restore: the append cell is selected again.
    void refresh();

    void selectCell (int index);
    void tapScene (int scene);
    void setCellBars (int bars);
    void setCellScene (int index, int scene);
    void insertEntry();
    void deleteEntry();
    void confirmClear();

    int getSelectedCell() const { return selectedCell; }
    int getChainSize() const;
    DrumProcessor& getDrums() const { return drums; }
    ArrangerTimeline& getTimeline() const { return *timeline; }

    // The playing entry (-1 for none) and its progress as of the last tick.
    int getPlayingEntry() const { return playingEntry; }
    float getPlayingProgress() const { return playingProgress; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void timerCallback() override; // 20 Hz

    juce::ToggleButton arrangerToggle { "Arranger" };

private:
    void relayout();
    void readPlayback (int& entry, float& progress) const;

    BrindleAudioProcessor& processor;
    DrumProcessor& drums;
    std::unique_ptr<ArrangerTimeline> timeline;
    juce::Rectangle<int> headerBounds;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> toggleAttachment;
    int selectedCell = 0;
    bool lastPolymeterOn = false;
    int playingEntry = -1;
    float playingProgress = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangerTab)
};
