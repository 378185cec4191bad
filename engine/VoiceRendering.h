#pragma once

#include "engine/ReleaseTail.h"
#include "engine/SampleSlot.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The arithmetic every voice shares (lane voices, auditions, the preview and
// their hand-over tails). Audio thread; nothing here allocates.

struct FadeTimes
{
    double fadeIn = 0.0;   // seconds; 0 or less: no fade
    double duration = 0.0; // seconds of the sample that play
    double fadeOut = 0.0;  // seconds; 0 or less: no fade
};

// Four-point Catmull-Rom read at a fractional index below count.
float cubicSample (const float* samples, int count, double index);

// Source samples per output sample, with the slot's pitch and fine tune.
double playbackIncrement (const SampleSlot& slot, double outputRate);

FadeTimes voiceFadeTimes (const SampleSlot& slot, int count, double startPosition, double sourceRate, bool crossfade);

// The envelope at a time since the voice started; below 0 once it has ended.
float envelopeAt (const FadeTimes& fades, double elapsed);

// Moves a 5 ms on/off ramp from one gain toward another over channels 0 and 1;
// returns the gain reached.
float rampGain (juce::AudioBuffer<float>& buffer, int numSamples, float from, float to, double sampleRate);

// A voice reading its slot from position: writes channels 0 and 1 of out from
// sample 0 on. Returns false once its envelope or its audio has ended.
bool renderVoice (juce::AudioBuffer<float>& out, int numSamples, double& position, double& elapsed,
                  double startPosition, bool crossfade, const SampleSlot& slot, double sampleRate,
                  float gainLeft, float gainRight);

// Adds a hand-over tail, fading from its gain to silence in 5 ms.
void renderHandoverVoice (juce::AudioBuffer<float>& out, int numSamples, ReleaseTail& tail, const SampleSlot& slot,
                          double sampleRate, float gainLeft, float gainRight, float level);
