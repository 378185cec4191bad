/*
 * Holds the per-sample arithmetic every voice uses: cubic reads at a fractional index, the pitch
 * ratio, the fade times and envelope, a 5 ms gain ramp, and two render loops. renderVoice writes a
 * block and advances the caller's position and elapsed time through references.
 * renderHandoverVoice adds a ReleaseTail into the block while its gain falls, and clears its
 * active flag when it ends. Both recompute the increment and the fades from the slot's atomics
 * each block, so a setting change takes effect at the next block.
 */
#include "engine/VoiceRendering.h"

#include <cmath>

namespace
{
// A one-channel sample gives index 0, the same pointer as the left side, which cubicPair then
// reads only once.
const float* rightSource (const juce::AudioBuffer<float>& audio)
{
    // A mono sample feeds both sides.
    return audio.getReadPointer (juce::jmin (audio.getNumChannels() - 1, 1));
}

// The read position split once per output sample and shared by both sides.
struct ReadPoint
{
    // Truncation splits a non-negative index, so 10.75 gives i 10 and t 0.75.
    explicit ReadPoint (double index) : i (static_cast<int> (index)), t (static_cast<float> (index - i)) {}

    int i;
    float t;
};

inline float cubicAt (const float* samples, int count, ReadPoint point)
{
    const auto i = point.i;
    const auto t = point.t;

    // Edge neighbours repeat the first or last sample, so only i itself must lie in 0 to count -
    // 1.
    const auto y0 = samples[juce::jmax (i - 1, 0)];
    const auto y1 = samples[i];
    const auto y2 = samples[juce::jmin (i + 1, count - 1)];
    const auto y3 = samples[juce::jmin (i + 2, count - 1)];

    // Horner form of the Catmull-Rom cubic: t of 0 returns y1 and t of 1 returns y2.
    const auto c1 = 0.5f * (y2 - y0);
    const auto c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const auto c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * t + c2) * t + c1) * t + y1;
}

struct StereoRead
{
    float left, right;
};

inline StereoRead cubicPair (const float* left, const float* right, int count, double index)
{
    const ReadPoint point (index);
    const auto l = cubicAt (left, count, point);
    return { l, right == left ? l : cubicAt (right, count, point) };
}
} // namespace

float cubicSample (const float* samples, int count, double index)
{
    return cubicAt (samples, count, ReadPoint (index));
}

double playbackIncrement (const SampleSlot& slot, double outputRate)
{
    // Cents fold into semitones, so pitch 12 gives a ratio of 2. A 44.1 kHz slot at a 48 kHz
    // output then steps 1.8375 source samples per output sample.
    const auto semitones = static_cast<double> (slot.fine.load()) / 100.0 + static_cast<double> (slot.pitch.load());
    return std::pow (2.0, semitones / 12.0) * slot.sampleRate.load() / outputRate;
}

FadeTimes voiceFadeTimes (const SampleSlot& slot, int count, double startPosition, double sourceRate, bool crossfade)
{
    FadeTimes fades;
    // sourceRate is source samples per output second, so the result is in output seconds. For
    // example, 88200 samples played from 0 at 50 percent, with increment 1 at 44.1 kHz, last 1 s.
    fades.duration = juce::jmax (count - startPosition, 0.0) * (slot.length.load() * 0.01) / sourceRate;

    const auto decayTime = slot.decay.load() * 0.01 * fades.duration;
    const auto attackTime = slot.attack.load() * 0.001;
    // A 2 ms minimum fade, or the whole duration if that is shorter.
    const auto floor = juce::jmin (fades.duration, 0.002);

    // Started inside the audio or over a sounding tail: never start with a click.
    fades.fadeIn = juce::jmin (attackTime, fades.duration - decayTime);
    if (startPosition > 0.0 || crossfade)
        fades.fadeIn = juce::jmax (fades.fadeIn, floor);

    fades.fadeOut = juce::jmax (floor, decayTime);
    return fades;
}

float envelopeAt (const FadeTimes& fades, double elapsed)
{
    if (elapsed >= fades.duration)
        return -1.0f;

    auto e = fades.fadeIn > 0.0 && elapsed < fades.fadeIn ? elapsed / fades.fadeIn : 1.0;

    // Linear fade-out: with duration 1 s and fadeOut 0.2 s, an elapsed time of 0.9 s multiplies by
    // 0.5.
    if (fades.fadeOut > 0.0 && elapsed > fades.duration - fades.fadeOut)
        e *= (fades.duration - elapsed) / fades.fadeOut;

    return static_cast<float> (e);
}

float rampGain (juce::AudioBuffer<float>& buffer, int numSamples, float from, float to, double sampleRate)
{
    // A full swing of 1 takes 5 ms, which is 240 samples at 48 kHz.
    const auto step = 1.0f / static_cast<float> (0.005 * sampleRate);

    for (int channel = 0; channel < juce::jmin (2, buffer.getNumChannels()); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        // A settled ramp is a plain gain, and a gain of 1 changes nothing.
        if (juce::exactlyEqual (from, to))
        {
            if (! juce::exactlyEqual (from, 1.0f))
                juce::FloatVectorOperations::multiply (samples, from, numSamples);

            continue;
        }

        auto g = from;

        for (int i = 0; i < numSamples; ++i)
        {
            g = to > g ? juce::jmin (g + step, to) : juce::jmax (g - step, to);
            samples[i] *= g;
        }
    }

    // Computed apart from the loop, so it also holds for settled ramps. Going from 0 toward 1 over
    // 120 samples at 48 kHz reaches 0.5.
    const auto travel = static_cast<float> (numSamples) * step;
    return to > from ? juce::jmin (from + travel, to) : juce::jmax (from - travel, to);
}

bool renderVoice (juce::AudioBuffer<float>& out, int numSamples, double& position, double& elapsed,
                  double startPosition, bool crossfade, const SampleSlot& slot, double sampleRate,
                  float gainLeft, float gainRight)
{
    const auto& audio = slot.buffer;
    const int count = audio.getNumSamples();
    if (count < 1)
        return false;

    const auto increment = playbackIncrement (slot, sampleRate);
    const auto fades = voiceFadeTimes (slot, count, startPosition, increment * sampleRate, crossfade);
    const auto* left = audio.getReadPointer (0);
    const auto* right = rightSource (audio);
    auto* outLeft = out.getWritePointer (0);
    auto* outRight = out.getWritePointer (1);
    const auto secondsPerSample = 1.0 / sampleRate;

    for (int j = 0; j < numSamples && position < count; ++j)
    {
        const auto e = envelopeAt (fades, elapsed);
        if (e < 0.0f)
            return false;

        const auto read = cubicPair (left, right, count, position);
        outLeft[j] = read.left * gainLeft * e;
        outRight[j] = read.right * gainRight * e;
        position += increment;
        elapsed += secondsPerSample;
    }

    return position < count && elapsed < fades.duration;
}

void renderHandoverVoice (juce::AudioBuffer<float>& out, int numSamples, ReleaseTail& tail, const SampleSlot& slot,
                          double sampleRate, float gainLeft, float gainRight, float level)
{
    const auto& audio = slot.buffer;
    const int count = audio.getNumSamples();

    // An empty slot, or a tail already past the end, is dropped at once.
    if (count < 1 || tail.position >= count)
    {
        tail.active = false;
        return;
    }

    const auto increment = playbackIncrement (slot, sampleRate);
    const auto fades = voiceFadeTimes (slot, count, tail.startPosition, increment * sampleRate, tail.wasActive);
    const auto step = 1.0f / static_cast<float> (sampleRate * 0.005);
    const auto* left = audio.getReadPointer (0);
    const auto* right = rightSource (audio);
    auto* outLeft = out.getWritePointer (0);
    // Unlike renderVoice, this accepts a mono output and writes only the left side to it.
    auto* outRight = out.getNumChannels() > 1 ? out.getWritePointer (1) : nullptr;
    const auto secondsPerSample = 1.0 / sampleRate;
    bool ended = false;

    for (int j = 0; j < numSamples && tail.gain > 0.0f && tail.position < count; ++j)
    {
        const auto envelope = envelopeAt (fades, tail.elapsed);
        if (envelope < 0.0f)
        {
            ended = true;
            break;
        }

        // The handed-over envelope, the caller's level and the falling hand-over gain multiply
        // together.
        const auto e = envelope * level * tail.gain;
        const auto read = cubicPair (left, right, count, tail.position);
        outLeft[j] += read.left * gainLeft * e;
        if (outRight != nullptr)
            outRight[j] += read.right * gainRight * e;

        tail.elapsed += secondsPerSample;
        tail.position += increment;
        tail.gain -= step;
    }

    tail.active = ! ended && tail.gain > 0.0f && tail.position < count && tail.elapsed < fades.duration;
}
