#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Identifier of a per-lane parameter: "drum" + lane identifier + suffix.
juce::String laneParamId (const juce::String& laneId, const juce::String& suffix);

// Value texts of the lane MIDI channel and output-bus parameters.
juce::String midiChannelText (int value, int maximumLength);
juce::String busNameText (int value, int maximumLength);
int busFromText (const juce::String& text);

// Item lists of the choice parameters; the engines rely on their index order.
const juce::StringArray& getRateChoices();
const juce::StringArray& getDelayModeChoices();
const juce::StringArray& getDelayDivisionChoices();
const juce::StringArray& getDriveModeChoices();
const juce::StringArray& getReverbModeChoices();
