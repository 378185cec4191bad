#pragma once

#include "editor/tabs/LevelMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

class BrindleAudioProcessor;

// The shared effects, one band each: Delay, Reverb, Drive and Master Comp.
// A band has a header (title, output meter, return or mix knob and an "M"
// button that takes the effect out) and a row of up to five controls. The
// knobs and boxes are bound to their parameters; the page itself writes only
// the effects engine's section mutes, shows the controls the delay and reverb
// modes use, and polls the meters.
class FXTab : public juce::Component,
              public juce::Timer
{
public:
    static constexpr int numSections = 4; // Delay, Reverb, Drive, Master Comp

    explicit FXTab (BrindleAudioProcessor&);

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void timerCallback() override; // 30 Hz: section mutes and meters

private:
    BrindleAudioProcessor* processor;

public:
    std::array<juce::Label, numSections> sectionTitles;
    std::array<juce::TextButton, numSections> sectionMuteButtons;
    std::array<juce::Slider, numSections> sectionKnobs; // delay and reverb return, drive and comp mix
    std::array<LevelMeter, numSections> levelMeters;

private:
    // Before mapping: linear levels, the compressor's gain reduction in dB.
    std::array<float, numSections> shownMeterValues {};

public:
    juce::ComboBox delayModeBox, delayTimeBox;
    juce::Slider delayFreeKnob, delayFeedbackKnob, delayToneKnob;
    juce::Label delayModeLabel, delayTimeLabel, delayFreeLabel, delayFeedbackLabel, delayToneLabel;

    juce::ComboBox reverbModeBox;
    juce::Slider reverbSizeKnob, reverbDecayKnob, reverbPreDelayKnob, reverbWidthKnob, reverbShimmerKnob,
                 reverbDuckKnob, reverbGateKnob;
    juce::Label reverbModeLabel, reverbSizeLabel, reverbDecayLabel, reverbPreDelayLabel, reverbWidthLabel,
                reverbShimmerLabel, reverbDuckLabel, reverbGateLabel;

    juce::ComboBox driveCharacterBox;
    juce::Slider driveAmountKnob, driveCrushKnob, driveToneKnob;
    juce::Label driveAmountLabel, driveCharacterLabel, driveCrushLabel, driveToneLabel;

    juce::Slider compAmountKnob, compAttackKnob, compReleaseKnob, compRatioKnob;
    juce::Label compAmountLabel, compAttackLabel, compReleaseLabel, compRatioLabel;

private:
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;

    std::array<juce::Rectangle<int>, numSections> sectionBounds;

    // A control of a section's row: its column (0 to 4) and caption.
    struct RowControl
    {
        juce::Component* control;
        juce::Label* caption;
        int section;
        int column;
        bool isBox;
    };

    std::vector<RowControl> rowControls;

    void makeSectionHeader (int section);
    void makeSectionToggle (int section);
    void onSectionToggled (int section);
    void layoutSectionHeader (int section);
    void layoutSectionRow (int section);
    void updateDelayModeControls();
    void updateReverbModeControls();
    void updateMeter (int section, float reading);
    void applyColours();

    static std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>
        makeComboAttachment (juce::AudioProcessorValueTreeState&, const char* parameterId, juce::ComboBox&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXTab)
};
