/*
 * Compresses the master bus sample by sample. The level of the mid signal, or of the left channel
 * alone for mono, is converted to dB and passed through a soft-knee gain computer. The resulting
 * reduction is smoothed in dB with separate attack and release coefficients. The gain, with
 * make-up, is applied to both channels, and the result is blended with the dry signal by mix times
 * a 10 ms enable ramp. prepare must run first so that ramp has its length.
 */
#include "engine/MasterCompressor.h"

#include <cmath>

void MasterCompressor::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    compEnableGain.reset ((int) std::floor (0.01 * sampleRate));
    compEnableGain.setCurrentAndTargetValue (1.0f);
    compEnvelope = 0.0f;
}

float MasterCompressor::process (juce::AudioBuffer<float>& bus, int numChannels, int numSamples, const Settings& settings)
{
    numChannels = juce::jmin (numChannels, bus.getNumChannels());
    numSamples = juce::jmin (numSamples, bus.getNumSamples());

    if (numChannels < 1 || numSamples < 1)
        return 0.0f;

    const auto amount = settings.amount;

    // While off, the audio is left untouched, and the envelope resets so re-enabling starts
    // without reduction. The ramp snaps to the mute state so no fade plays later.
    if (amount <= 0.0001f)
    {
        compEnvelope = 0.0f;
        compEnableGain.setCurrentAndTargetValue (settings.muted ? 0.0f : 1.0f);
        return 0.0f;
    }

    const auto sr = (float) sampleRate;
    // For example, amount 1 gives -20 dB, and amount 0.5 gives about -13.2 dB.
    const auto threshold = -20.0f * std::pow (amount, 0.6f);
    const auto attackCoef = std::exp (-1.0f / (settings.attackMs * 0.001f * sr));
    const auto releaseCoef = std::exp (-1.0f / (settings.releaseMs * 0.001f * sr));
    // Ratio 4 gives slope 0.75; ratios below 1 count as 1, which gives slope 0 and no reduction.
    const auto slope = 1.0f - 1.0f / juce::jmax (settings.ratio, 1.0f);
    const auto kneeStart = threshold - 3.0f;
    const auto kneeEnd = threshold + 3.0f;

    // Make-up follows the threshold, eased in around it; the amount itself
    // adds up to 1 dB.
    const auto headroom = -threshold - 5.5f;
    // Easing is continuous at ±4 dB. For example, amount 1 gives headroom 14.5 and make-up 14.5 ×
    // 0.75 + 1 = 11.875 dB; amount 0.1 gives threshold ≈ -5 dB, headroom ≈ -0.48 and eased ≈ 0.77.
    const auto easedHeadroom = headroom >= 4.0f ? headroom
                             : headroom > -4.0f ? (headroom + 4.0f) * (headroom + 4.0f) / 16.0f
                                                : 0.0f;
    const auto makeUpDb = easedHeadroom * slope + amount;
    const auto makeUp = makeUpDb <= -100.0f ? 0.0f : std::pow (10.0f, makeUpDb / 20.0f);

    const auto mix = settings.mix;
    compEnableGain.setTargetValue (settings.muted ? 0.0f : 1.0f);

    const auto stereo = numChannels > 1;
    auto* left = bus.getWritePointer (0);
    auto* right = stereo ? bus.getWritePointer (1) : nullptr;

    // dB to gain: 10^(-x / 20) = exp (-x * ln 10 / 20).
    constexpr auto dbToExponent = 0.11512925464970229f;
    float largestReduction = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = left[i];
        const auto y = stereo ? right[i] : 0.0f;
        const auto detector = stereo ? (x + y) * 0.5f : x;
        const auto magnitude = std::abs (detector);
        // Silence and very quiet input are floored at -120 dB, which avoids log10 of 0.
        const auto level = magnitude <= 0.0f ? -120.0f : juce::jmax (20.0f * std::log10 (magnitude), -120.0f);

        float target = 0.0f;

        // The quadratic knee meets the straight line at kneeEnd, where 36 × slope / 12 = 3 ×
        // slope. For example, threshold -20, level -18 and slope 0.75 give 25 × 0.75 / 12 ≈ 1.56
        // dB.
        if (level >= kneeEnd)
            target = (level - threshold) * slope;
        else if (level > kneeStart)
            target = (level - kneeStart) * (level - kneeStart) * slope / 12.0f;

        const auto coef = target > compEnvelope ? attackCoef : releaseCoef;
        compEnvelope = (1.0f - coef) * target + coef * compEnvelope;
        largestReduction = juce::jmax (largestReduction, compEnvelope);

        const auto gain = std::exp (-compEnvelope * dbToExponent) * makeUp;
        // Muting ramps the wet share to 0, leaving the dry signal.
        const auto wet = compEnableGain.getNextValue() * mix;

        left[i] = gain * x * wet + x * (1.0f - wet);

        if (stereo)
            right[i] = gain * y * wet + y * (1.0f - wet);
    }

    // The meter value uses the enable ramp as it stands at the block's end.
    return largestReduction * mix * compEnableGain.getCurrentValue();
}
