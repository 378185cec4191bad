#pragma once

#include "editor/ThemePalette.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class BrindleAudioProcessorEditor;

// A page's section panel: a rounded surface with a thin outline.
void drawPanel (juce::Graphics&, const ThemePalette&, juce::Rectangle<int> area);

// Binds a slider to a parameter both ways; an unknown identifier binds nothing.
std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    makeSliderAttachment (juce::AudioProcessorValueTreeState&, const char* parameterId, juce::Slider&);

// A linear level on a 60 dB meter scale: -60 dB and below is 0, 0 dB is 1.
float gainToMeterPosition (float level);

// The editor above a page, or null while the page is not shown or the editor
// is still being built. Pages post through these, so an action taken outside
// an editor still happens but reports nothing.
BrindleAudioProcessorEditor* findEditor (const juce::Component& page);
void postMessage (const juce::Component& page, const juce::String& text);
void postHelpMessage (const juce::Component& page, const juce::String& text, const char* helpKey);
void postValueHint (const juce::Component& page, juce::Component& control, const juce::String& text, const char* helpKey);

// Mute and solo of a lane exclude each other while the editor exists. Pages
// run this for every change of their M or S button, which the parameter
// attachments notify synchronously whatever made the change: turning one on
// turns the other off (the host is told), then the change is posted.
void laneMuteChanged (const juce::Component& page, juce::AudioProcessorValueTreeState&, int lane, bool on);
void laneSoloChanged (const juce::Component& page, juce::AudioProcessorValueTreeState&, int lane, bool on);
