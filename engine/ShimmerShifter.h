#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// Octave-up pitch shifter in the shimmer reverb's feedback loop. The write
// stage stores the reverb core's output; the read stage plays it back at twice
// the speed through two crossfaded heads per side and adds it to the core's
// input one block later, so every pass rises another octave.
class ShimmerShifter
{
public:
    // Message thread: 0.12 s of buffer (an even length) per side.
    void prepare (double newSampleRate);

    // Silences the buffers and restarts the heads.
    void clear();

    // Read stage: adds level * tanh (shifted * drive / level) into the bus.
    void addShifted (juce::AudioBuffer<float>& bus, int numSamples, float drive, float level);

    // Write stage: a 40 Hz DC blocker, a tone-dependent low-pass with gain and
    // a three-sample average whose zero sits at a third of the sample rate.
    void feed (const juce::AudioBuffer<float>& bus, int numSamples, float tone);

    int getSize() const noexcept { return size; }

private:
    std::vector<float> bufferLeft, bufferRight;
    int size = 0;
    int writeIndex = 0;
    int readOffset = 0; // distance of the left read head behind the writer
    float lowpassLeft = 0.0f, lowpassRight = 0.0f;
    float dcInLeft = 0.0f, dcInRight = 0.0f;
    float dcOutLeft = 0.0f, dcOutRight = 0.0f;
    std::array<float, 2> historyLeft {}, historyRight {}; // last two low-pass outputs
    float dcCoef = 0.0f;
    double sampleRate = 44100.0;

    // Equal-power crossfade gains of the two heads for every read offset.
    std::vector<float> headGainA, headGainB;
};
