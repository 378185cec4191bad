#pragma once

#include "editor/tabs/CrossIconButton.h"
#include "editor/tabs/EjectIconButton.h"
#include "engine/DrumProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class BrindleAudioProcessor;
class BrindleAudioProcessorEditor;

// All 32 sample slots at once: one row per lane (kick at the bottom), one
// column per slot. A click selects the slot (shared with the Sample page) and
// auditions it; each cell has a reset and a load button; the slot a lane has
// just triggered flashes while its lane is audible.
class KitTab : public juce::Component,
               public juce::Timer
{
public:
    static constexpr int numSlots = DrumProcessor::numSlots;

    explicit KitTab (BrindleAudioProcessor&);

    void refreshSlotLabels();
    void refreshSlotLabel (int lane, int slot);

    void selectKitCell (int lane, int slot);
    void auditionKitCell (int lane, int slot);

    // Opens the asynchronous chooser; its result goes to loadSampleFile.
    void chooseSampleFile (int lane, int slot);

    // Loads a chosen file into the slot and reports through the editor the
    // load was started from (null: none). An empty file (a cancelled chooser)
    // does nothing at all; a file that fails leaves the slot as it was.
    void loadSampleFile (int lane, int slot, const juce::File& file, BrindleAudioProcessorEditor* editor);

    juce::Rectangle<int> getCellBounds (int lane, int slot) const;
    float getFlashLevel (int lane, int slot) const;

    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override; // 30 Hz: trigger flashes

private:
    template <typename Item>
    using SlotGrid = std::array<std::array<Item, numSlots>, numLanes>;

    void applyColours();
    void onLoadClicked (int lane, int slot);
    void onResetClicked (int lane, int slot);
    bool isLaneAudible (int lane, bool anySolo) const;
    static juce::String cellLabel (int lane, int slot);

    BrindleAudioProcessor& processor;
    DrumProcessor& drum;

public:
    std::array<juce::Label, numSlots> slotHeaders;
    SlotGrid<juce::Label> nameLabels;
    SlotGrid<EjectIconButton> loadButtons;
    SlotGrid<CrossIconButton> resetButtons;

private:
    SlotGrid<juce::Rectangle<int>> cellBounds;
    SlotGrid<float> flashLevels {};
    std::array<std::int32_t, numLanes> lastTriggerCounts {};
    std::array<std::atomic<float>*, numLanes> muteValues {};
    std::array<std::atomic<float>*, numLanes> soloValues {};

    // Last member: destroyed first, so its completion handler never outlives the page.
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KitTab)
};
