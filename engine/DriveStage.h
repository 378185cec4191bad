#pragma once

#include "engine/DriveSlot.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// The drive: five waveshapes at twice the sample rate, then bit-crush, tone
// and dry/wet mix. All uses share the block's settings; each use has its own
// slot of state. Fuzz adds a level-dependent drive, a peak-dependent asymmetry
// and a low cut before the curve; Fuzz and Distortion add a DC blocker after it.
class DriveStage
{
public:
    enum Shape
    {
        soft = 0,
        hard = 1,
        fold = 2,
        fuzz = 3,
        distortion = 4
    };

    static constexpr int numSlots = 9;

    struct BlockSettings
    {
        int shape = soft;
        float crush = 0.0f;
        float tone = 1.0f;  // a low-pass from 800 Hz (0) to 20 kHz (1); none from 0.99
        float mix = 0.8f;
    };

    // Message thread: new oversamplers for blockSize samples, coefficients,
    // cleared slots.
    void prepare (double newSampleRate, int blockSize);

    // Grows the scratch and re-initialises the oversamplers for a block longer
    // than any before (allocates); otherwise does nothing.
    void ensureBlockSize (int numSamples);

    // Takes the shared settings of the block and clears its energy sum.
    void beginBlock (const BlockSettings& settings);

    // Drives numSamples of the buffer in place with the slot's state. An amount
    // of 0.001 or less bypasses the slot and leaves the buffer untouched. When
    // stereo is false, channel 0 is driven as both sides.
    void process (juce::AudioBuffer<float>& buffer, float amount, int slot, int numSamples, bool stereo);

    // Energy that the slots produced since beginBlock.
    double getEnergy() const noexcept { return energy; }

private:
    void bypass (DriveSlot& slot);

    template <typename Curve>
    void shapeStatic (juce::dsp::AudioBlock<float>& block, const Curve& curve);
    void shapeFuzz (juce::dsp::AudioBlock<float>& block, DriveSlot& slot, float drive, float fuzzAmount);

    double sampleRate = 44100.0;
    std::array<DriveSlot, numSlots> slots;
    juce::AudioBuffer<float> scratch;

    // At the oversampled rate: Fuzz peak decay, envelope attack and release.
    float envDecay = 0.0f, envAttack = 0.0f, envRelease = 0.0f;
    float lowCutCoef = 0.0f; // Fuzz low cut, a 250 Hz pole

    int shape = soft;
    float crush = 0.0f;
    float toneCoef = 0.0f;
    bool toneActive = false;
    float dcCoef = 0.0f;   // 15 Hz DC blocker
    float mix = 1.0f;
    double energy = 0.0;
};
