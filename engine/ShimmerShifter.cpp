#include "engine/ShimmerShifter.h"

#include <cmath>

namespace
{
// Crossfade position of head a over one sweep: silent around its own jump
// (t near 0 or 1), alone around the other head's jump (t near 0.5).
double headWindow (double t)
{
    if (t < 0.125) return 0.0;
    if (t < 0.375) return (t - 0.125) * 4.0;
    if (t < 0.625) return 1.0;
    if (t < 0.875) return 1.0 - (t - 0.625) * 4.0;
    return 0.0;
}
} // namespace

void ShimmerShifter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    size = ((int) (sampleRate * 0.12) / 2) * 2;

    bufferLeft.assign ((size_t) size, 0.0f);
    bufferRight.assign ((size_t) size, 0.0f);
    headGainA.resize ((size_t) size);
    headGainB.resize ((size_t) size);

    for (int offset = 0; offset < size; ++offset)
    {
        const auto phi = headWindow ((double) offset / (double) size) * juce::MathConstants<double>::halfPi;
        headGainA[(size_t) offset] = (float) std::sin (phi);
        headGainB[(size_t) offset] = (float) std::cos (phi);
    }

    dcCoef = (float) std::exp (-251.32742 / sampleRate);
    clear();
}

void ShimmerShifter::clear()
{
    std::fill (bufferLeft.begin(), bufferLeft.end(), 0.0f);
    std::fill (bufferRight.begin(), bufferRight.end(), 0.0f);
    writeIndex = 0;
    readOffset = 0;
    lowpassLeft = lowpassRight = 0.0f;
    dcInLeft = dcInRight = 0.0f;
    dcOutLeft = dcOutRight = 0.0f;
    historyLeft = {};
    historyRight = {};
}

void ShimmerShifter::addShifted (juce::AudioBuffer<float>& bus, int numSamples, float drive, float level)
{
    if (size <= 0 || level <= 0.0f || numSamples <= 0 || bus.getNumChannels() < 2)
        return;

    const int half = size / 2;
    const int quarter = size / 4;
    const auto driveOverLevel = drive / level;

    auto* left = bus.getWritePointer (0);
    auto* right = bus.getWritePointer (1);
    const auto* storedLeft = bufferLeft.data();
    const auto* storedRight = bufferRight.data();

    const auto wrap = [this] (int index) { return index >= size ? index - size : index; };
    const auto behind = [this] (int position, int offset)
    {
        const auto index = position - offset;
        return index < 0 ? index + size : index;
    };

    // Where this block's sample i will be written.
    int position = writeIndex;

    for (int i = 0; i < numSamples; ++i)
    {
        // One step back per sample: the heads move two samples per output sample.
        readOffset = readOffset == 0 ? size - 1 : readOffset - 1;

        {
            const auto a = behind (position, readOffset);
            const auto b = wrap (a + half);
            const auto v = headGainA[(size_t) readOffset] * storedLeft[a]
                         + headGainB[(size_t) readOffset] * storedLeft[b];
            left[i] += level * std::tanh (v * driveOverLevel);
        }

        {
            const auto offset = wrap (quarter + readOffset);
            const auto a = behind (position, offset);
            const auto b = wrap (half + a);
            const auto v = headGainA[(size_t) offset] * storedRight[a]
                         + headGainB[(size_t) offset] * storedRight[b];
            right[i] += level * std::tanh (v * driveOverLevel);
        }

        position = wrap (position + 1);
    }
}

void ShimmerShifter::feed (const juce::AudioBuffer<float>& bus, int numSamples, float tone)
{
    if (size <= 0 || numSamples <= 0 || bus.getNumChannels() < 2)
        return;

    float cutoff, gain;

    if (tone < 0.5f)
    {
        cutoff = 2500.0f + 2.0f * tone * 2500.0f;
        gain = 0.4f + 2.0f * tone * 0.6f;
    }
    else
    {
        cutoff = 5000.0f + 2.0f * (tone - 0.5f) * 2000.0f;
        gain = 1.0f + 2.0f * (tone - 0.5f) * 0.15f;
    }

    const auto k = 1.0f - (float) std::exp (-juce::MathConstants<double>::twoPi * cutoff / sampleRate);

    // Played back at twice the speed, a third of the sample rate aliases onto
    // itself: at 44.1 kHz the core's comb tunings all but one share that
    // resonance on the left, and the loop would ring there for ever. The
    // average's zero takes that frequency out of every pass.
    const auto averagedGain = gain / 3.0f;

    const auto writeSide = [&] (const float* input, float* buffer, float& dcIn, float& dcOut, float& lowpass,
                                std::array<float, 2>& history)
    {
        int j = writeIndex;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = input[i];
            const auto y = (x + dcOut - dcIn) * dcCoef;
            dcIn = x;
            dcOut = y;
            lowpass += (y - lowpass) * k;
            buffer[j] = (lowpass + history[0] + history[1]) * averagedGain;
            history[1] = history[0];
            history[0] = lowpass;

            if (++j == size)
                j = 0;
        }
    };

    writeSide (bus.getReadPointer (0), bufferLeft.data(), dcInLeft, dcOutLeft, lowpassLeft, historyLeft);
    writeSide (bus.getReadPointer (1), bufferRight.data(), dcInRight, dcOutRight, lowpassRight, historyRight);

    writeIndex = (writeIndex + numSamples) % size;
}
