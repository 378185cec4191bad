#pragma once

#include "engine/DrumProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class BrindleAudioProcessor;
class BrindleAudioProcessorEditor;

// Edits the selected sample slot (shared with the Kit page): its waveform with
// a time scale, the envelope of its start, length, attack and decay settings,
// the preview playhead, slot navigation, preview, load and reset, and seven
// knobs that write the slot's settings straight into the engine. A 30 Hz timer
// follows changes made anywhere else.
class SampleTab : public juce::Component,
                  public juce::Timer
{
public:
    static constexpr int numKnobs = 7;

    // The display: cached waveform, time grid, envelope, shading and playhead.
    class WaveformView : public juce::Component
    {
    public:
        explicit WaveformView (SampleTab& owner);

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        void paintEnvelope (juce::Graphics&, const DrumProcessor::SampleSlot&, float width, float height);

        SampleTab& page;
    };

    struct TimeGridMark
    {
        double seconds;
        juce::String label;
    };

    // The lines of the time scale for a sample of that duration: about four
    // divisions at a round step, none at the very end.
    static std::vector<TimeGridMark> timeGridMarks (double durationSeconds);

    // The text a knob's change shows on the message strip, e.g. "+3 st", "Full".
    static juce::String knobValueText (int knob, double value);

    static juce::String slotLabel (int lane, int slot);

    explicit SampleTab (BrindleAudioProcessor&);

    void selectSlot (int step);
    void playSelected();
    void stopPreview();
    void resetSelected();
    void chooseSampleFile();

    // Loads a chosen file into the slot and reports through the editor the
    // load was started from (null: none). An empty file (a cancelled chooser)
    // does nothing at all; a file that fails leaves the slot as it was.
    void loadSampleFile (int lane, int slot, const juce::File& file, BrindleAudioProcessorEditor* editor);

    void refreshFromSlot();
    void buildWaveformPath();

    const juce::Path& getWaveformPath() const { return waveformPath; }
    float getPlayheadPosition() const { return playheadPosition; }

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override; // 30 Hz: follows the selected slot and the preview

private:
    struct SlotRef
    {
        int lane = -1;
        int slot = -1;
    };

    // What the view was last refreshed for; only used to detect changes.
    struct ShownSlot
    {
        int lane = -1;
        int slot = -1;
        const float* data = nullptr;
        int numSamples = 0;
        bool missing = false;
        std::array<float, numKnobs> settings {};

        bool sameAudio (const ShownSlot& other) const;
        bool operator== (const ShownSlot& other) const;
    };

    void applyColours();
    void setUpKnobs();
    void bindSlotSlider (int knob);
    void applySlotSlider (int knob);
    void comboChanged();
    void buildTimeGrid (const DrumProcessor::SampleSlot&, int width, int height);
    void repaintPlayhead (float position);
    const DrumProcessor::SampleSlot& selectedSlot() const;
    ShownSlot currentState() const;

    DrumProcessor& drum;

public:
    WaveformView waveformView { *this };
    juce::Label slotCaption;
    juce::Label sampleNameLabel;
    juce::ComboBox slotCombo;
    juce::TextButton previousButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton playButton { "Play" };
    juce::TextButton stopButton { "Stop" };
    juce::TextButton loadButton { "Load" };
    juce::TextButton resetButton { "Reset" };

private:
    std::unique_ptr<juce::FileChooser> fileChooser;
    float playheadPosition = -1.0f;

public:
    std::array<juce::Slider, numKnobs> knobs;
    std::array<juce::Label, numKnobs> knobCaptions;

private:
    std::array<SlotRef, numKnobs> dragTargets; // the slot a knob drag began on
    ShownSlot shownSlot;
    juce::Path waveformPath;

    // The time scale only changes with the audio or the layout: laid out once.
    std::vector<float> timeGridLines;
    juce::GlyphArrangement timeGridLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleTab)
};
