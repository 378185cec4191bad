#include "engine/MasterCompressor.h"

#include "engine/FastMath.h"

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

    if (amount <= 0.0001f)
    {
        compEnvelope = 0.0f;
        compEnableGain.setCurrentAndTargetValue (settings.muted ? 0.0f : 1.0f);
        return 0.0f;
    }

    const auto sr = (float) sampleRate;
    const auto threshold = -20.0f * std::pow (amount, 0.6f);
    const auto attackCoef = std::exp (-1.0f / (settings.attackMs * 0.001f * sr));
    const auto releaseCoef = std::exp (-1.0f / (settings.releaseMs * 0.001f * sr));
    const auto slope = 1.0f - 1.0f / juce::jmax (settings.ratio, 1.0f);
    const auto kneeStart = threshold - 3.0f;
    const auto kneeEnd = threshold + 3.0f;

    // Make-up follows the threshold, eased in around it; the amount itself
    // adds up to 1 dB.
    const auto headroom = -threshold - 5.5f;
    const auto easedHeadroom = headroom >= 4.0f ? headroom
                             : headroom > -4.0f ? (headroom + 4.0f) * (headroom + 4.0f) / 16.0f
                                                : 0.0f;
    const auto makeUpDb = easedHeadroom * slope + amount;
    const auto makeUp = makeUpDb <= -100.0f ? 0.0f : std::pow (10.0f, makeUpDb / 20.0f);

    const auto mix = settings.mix;
    compEnableGain.setTargetValue (settings.muted ? 0.0f : 1.0f);

    const auto stereo = numChannels > 1;
    auto* left = bus.getWritePointer (0);
    auto* right = stereo ? bus.getWritePointer (1) : left;

    // The detector level and the gain have no memory and run over a chunk at a
    // time, where they vectorise; only the envelope runs sample by sample.
    constexpr int chunk = 64;
    constexpr auto log2ToDb = 6.0205999133f;       // 20 log10 (2)
    constexpr auto dbToMinusLog2 = 0.1660964047f;  // 10^(-x / 20) = 2^(-x * log2 (10) / 20)
    float levels[chunk], reductions[chunk], wetShares[chunk];
    float largestReduction = 0.0f;
    auto envelope = compEnvelope;

    for (int start = 0; start < numSamples; start += chunk)
    {
        const auto length = juce::jmin (chunk, numSamples - start);
        auto* l = left + start;
        auto* r = right + start;

        // Mid of both sides in stereo; in mono both pointers are channel 0
        // and (x + x) / 2 is x exactly. 0 comes out far below -120 dB.
        for (int i = 0; i < length; ++i)
            levels[i] = log2ToDb * fastLog2 (std::abs ((l[i] + r[i]) * 0.5f));

        for (int i = 0; i < length; ++i)
        {
            const auto level = juce::jmax (levels[i], -120.0f);
            float target = 0.0f;

            if (level >= kneeEnd)
                target = (level - threshold) * slope;
            else if (level > kneeStart)
                target = (level - kneeStart) * (level - kneeStart) * slope / 12.0f;

            const auto coef = target > envelope ? attackCoef : releaseCoef;
            envelope = (1.0f - coef) * target + coef * envelope;
            largestReduction = juce::jmax (largestReduction, envelope);
            reductions[i] = envelope;
            wetShares[i] = compEnableGain.getNextValue() * mix;
        }

        for (int i = 0; i < length; ++i)
        {
            const auto gain = fastExp2 (reductions[i] * dbToMinusLog2) * makeUp;
            const auto wet = wetShares[i];
            const auto x = l[i];
            l[i] = gain * x * wet + x * (1.0f - wet);
        }

        if (stereo)
        {
            for (int i = 0; i < length; ++i)
            {
                const auto gain = fastExp2 (reductions[i] * dbToMinusLog2) * makeUp;
                const auto wet = wetShares[i];
                const auto y = r[i];
                r[i] = gain * y * wet + y * (1.0f - wet);
            }
        }
    }

    compEnvelope = envelope;
    return largestReduction * mix * compEnableGain.getCurrentValue();
}
