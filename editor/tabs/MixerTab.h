#pragma once

#include "editor/tabs/MeterFader.h"
#include "engine/LaneInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

class BrindleAudioProcessor;

// The mixing console: a strip per lane and a master strip, each with three
// knobs that show either the EQ or the effect amounts, a volume fader with
// the strip's meter behind it and, on the lanes, pan, mute and solo. Every
// control is bound to its parameter, so the page keeps no mixer state beyond
// the view choice and what its meters show.
class MixerTab : public juce::Component,
                 public juce::Timer
{
public:
    static constexpr int numStrips = numLanes + 1; // the master strip is the last

    explicit MixerTab (BrindleAudioProcessor&);

    // Shows the Delay, Verb and Drive knobs (fx) or High, Mid and Low in
    // every strip; a change of view is posted.
    void setMixerView (bool fx);

    void applyColours();

    // A gain as the faders read it: "-inf dB" at -60 dB and below.
    static juce::String formatDecibels (float gain);

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void timerCallback() override; // 30 Hz: the meters

    // The controls of one strip (lane 0 to 7, or the master at numLanes), in
    // layout order; a master strip has no pan, mute or solo.
    struct StripControls
    {
        MeterFader* fader;
        juce::Label* nameLabel;
        juce::Label* volLabel;
        juce::TextButton* viewButton;
        std::array<juce::Slider*, 3> eqKnobs;   // High, Mid, Low
        std::array<juce::Label*, 3> eqLabels;
        std::array<juce::Slider*, 3> fxKnobs;   // Delay, Verb, Drive
        std::array<juce::Label*, 3> fxLabels;
        juce::Slider* panKnob;
        juce::Label* panLabel;
        juce::TextButton* muteButton;
        juce::TextButton* soloButton;
    };

    StripControls getStrip (int strip);

private:
    BrindleAudioProcessor& processor;
    bool fxView = false;

public:
    std::array<MeterFader, numLanes> laneFaders;
    std::array<juce::Slider, numLanes> panKnobs, lowKnobs, midKnobs, highKnobs, delaySendKnobs, verbSendKnobs, driveKnobs;
    std::array<juce::Label, numLanes> nameLabels, panLabels, volLabels, lowLabels, midLabels, highLabels,
                                      delayLabels, verbLabels, driveLabels;
    std::array<juce::TextButton, numLanes> muteButtons, soloButtons, viewButtons;

private:
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> laneSliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> laneButtonAttachments;

public:
    MeterFader masterFader;
    juce::Slider masterLowKnob, masterMidKnob, masterHighKnob, masterDelaySendKnob, masterVerbSendKnob, masterDriveKnob;
    juce::Label masterNameLabel, masterVolLabel, masterLowLabel, masterMidLabel, masterHighLabel,
                masterDelayLabel, masterVerbLabel, masterDriveLabel;
    juce::TextButton masterViewButton;

private:
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> masterAttachments;

    std::array<float, numLanes> laneMeterLevels {};
    float masterMeterLevel = 0.0f;

    void buildStrip (int strip);
    void bindSlider (juce::Slider&, const juce::String& parameterId,
                     std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>>&);
    void onViewClicked();
    void onMuteClicked (int lane);
    void onSoloClicked (int lane);
    void updateMeter (std::atomic<float>& published, float& held, MeterFader& fader);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerTab)
};
