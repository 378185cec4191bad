#pragma once

#include "editor/StepperControl.h"
#include "engine/LaneInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class BrindleAudioProcessor;

// What is not a sound setting: theme, MIDI and sound switches, polyrhythm,
// one routing row per lane (mute, solo, MIDI channel and note, output bus with
// its host status) and the links to the maker's pages. A 10 Hz timer keeps the
// bus status, the note steppers and the polyrhythm controls in step with the
// processor, whether or not the page shows.
class SettingsTab : public juce::Component,
                    public juce::Timer
{
public:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    static constexpr const char* manualAddress = "https://www.corvaneaudio.com/brindle/manual";
    static constexpr const char* makerAddress = "https://www.corvaneaudio.com";

    explicit SettingsTab (BrindleAudioProcessor&);
    ~SettingsTab() override;

    // "Light" for 0 (or less), "Dark" otherwise: the theme in use.
    void updateThemeButton (int theme);
    void refreshRouting();

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void timerCallback() override; // 10 Hz

    // One lane's routing row; each attachment follows the control it binds,
    // so it goes first when the row is destroyed.
    struct LaneRow
    {
        juce::Label name;
        juce::Label channelCaption;
        juce::ComboBox channelBox;
        std::unique_ptr<ComboBoxAttachment> channelAttachment;
        juce::Label outputCaption;
        juce::ComboBox outputBox;
        juce::Label outputStatus;
        std::unique_ptr<ComboBoxAttachment> outputAttachment;
        juce::Label noteCaption;
        StepperControl noteStepper;
        juce::Label noteName;
        juce::TextButton muteButton { "M" };
        juce::TextButton soloButton { "S" };
        std::unique_ptr<ButtonAttachment> muteAttachment;
        std::unique_ptr<ButtonAttachment> soloAttachment;
        juce::AudioParameterInt* noteParameter = nullptr;
        juce::AudioParameterInt* outputParameter = nullptr;
    };

private:
    BrindleAudioProcessor& processor;

public:
    juce::ToggleButton midiInSwitch { "MIDI In" };
    juce::ToggleButton midiOutSwitch { "MIDI Out" };
    juce::ToggleButton soundOutSwitch { "Audio Out" };

private:
    std::unique_ptr<ButtonAttachment> midiInAttachment, midiOutAttachment, soundOutAttachment;

public:
    juce::ToggleButton polyrhythmSwitch { "Polyrhythm" };
    juce::TextButton phaseButton;
    juce::Label routingTitle;
    juce::Label themeCaption;
    juce::TextButton themeButton { "Light" };
    std::array<LaneRow, numLanes> rows;
    juce::HyperlinkButton manualLink;
    juce::HyperlinkButton makerLink;
    juce::Label linkSeparator;

private:
    void buildLaneRow (int lane);
    void applyColours();
    void postSwitch (juce::ToggleButton& toggle, const char* helpKey);
    void onPolyrhythmClicked();
    void onPhaseClicked();
    void onThemeClicked();
    void onMidiChannelChange (int lane);
    void onLaneOutputChange (int lane);
    void onMidiNoteChange (int lane, double value);
    void onMuteClicked (int lane);
    void onSoloClicked (int lane);
    bool isLaneMapped (int lane) const;
    juce::String phaseText() const;

    juce::Rectangle<int> headerBounds, routingBounds, footerBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsTab)
};
