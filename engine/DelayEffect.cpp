/*
 * Renders the send delay on a stereo bus one sample at a time, through one shared two-channel
 * delay line. process works out the target time, glides towards it over 80 ms, and picks the
 * ping-pong or the straight loop. In each loop the one-pole filter states are both the darkened
 * outputs and the next sample's feedback. prepare sizes the line and the glide, then calls reset,
 * which lets the next block start at its target.
 */
#include "engine/DelayEffect.h"

#include <cmath>

DelayEffect::DelayEffect()
{
    // This start value is not heard: the first block after a reset sets the smoother straight to
    // its target.
    delayTimeSmoother.setCurrentAndTargetValue (0.0f);
}

void DelayEffect::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    // At 48 kHz the line holds 192000 + 4 samples.
    delayLine.setMaximumDelayInSamples ((int) std::ceil (4.0 * sampleRate) + 4);
    // The spec holds one sample per block and two channels, matching the per-sample push and pop.
    delayLine.prepare ({ sampleRate, 1, 2 });

    delayTimeSmoother.reset ((int) std::floor (0.08 * sampleRate));
    // A new ramp length is followed by snapping the current value to the target, so no glide is
    // left half done at the new rate.
    delayTimeSmoother.setCurrentAndTargetValue (delayTimeSmoother.getTargetValue());

    reset();
}

void DelayEffect::reset()
{
    delayLine.reset();
    delayFilterLeft = 0.0f;
    delayFilterRight = 0.0f;
    tapePhase = 0.0;
    delayTimeInitialised = false;
}

float DelayEffect::maxDelaySamples() const
{
    // The limit sits 8 samples under the 4 s the line was sized for, so even the tape wobble's
    // clamp stays inside it.
    return (float) sampleRate * 4.0f - 8.0f;
}

float DelayEffect::targetDelaySamples (const Settings& settings) const
{
    const auto index = juce::jlimit (0, (int) delayDivisionBeats.size() - 1, settings.divisionIndex);
    const auto bpm = juce::jlimit (20.0, 999.0, settings.bpm);

    // Example: index 4 is 0.75 beats; at 120 bpm that is 0.375 s, or 18000 samples at 48 kHz.
    const auto seconds = settings.mode == free ? (double) settings.freeMs * 0.001
                                               : delayDivisionBeats[(size_t) index] * 60.0 / bpm;

    const auto samples = (float) (seconds * sampleRate);
    // A free time of 0 ms still gives a delay of 1 sample.
    return samples < 1.0f ? 1.0f : juce::jmin (maxDelaySamples(), samples);
}

float DelayEffect::process (juce::AudioBuffer<float>& bus, int numSamples, const Settings& settings)
{
    const auto target = targetDelaySamples (settings);

    // An empty block or a mono bus is left as it is, yet the target is still returned.
    if (numSamples <= 0 || bus.getNumChannels() < 2)
        return target;

    if (! delayTimeInitialised)
    {
        delayTimeSmoother.setCurrentAndTargetValue (target);
        delayTimeInitialised = true;
    }

    delayTimeSmoother.setTargetValue (target);

    const auto sr = (float) sampleRate;
    const auto feedback = settings.feedback * 0.9f;
    // The loop filter's cut-off is 400 × 40^tone Hz, so tone 0.5 gives about 2.5 kHz.
    const auto toneCoef = 1.0f - std::exp (-juce::MathConstants<float>::twoPi * 400.0f
                                           * std::pow (40.0f, settings.tone) / sr);

    auto* left = bus.getWritePointer (0);
    auto* right = bus.getWritePointer (1);

    // Ping Pong with a mono output falls through to the plain straight loop, as do Normal and
    // Free.
    if (settings.mode == pingPong && settings.numOutputChannels >= 2)
        processPingPong (left, right, numSamples, feedback, toneCoef);
    else if (settings.mode == tape)
        processStraight<true> (left, right, numSamples, feedback, toneCoef);
    else
        processStraight<false> (left, right, numSamples, feedback, toneCoef);

    return target;
}

// The input enters the left line only, as a mono sum; each line is fed by the
// other side's filtered output, so the echoes alternate left, right, left.
void DelayEffect::processPingPong (float* left, float* right, int numSamples, float feedback, float toneCoef)
{
    for (int i = 0; i < numSamples; ++i)
    {
        // The feedback comes from the previous sample's filtered outputs, because those are
        // updated only after this sample's pops.
        delayLine.pushSample (0, (left[i] + right[i]) * 0.5f + feedback * delayFilterRight);
        delayLine.pushSample (1, feedback * delayFilterLeft);

        delayLine.setDelay (delayTimeSmoother.getNextValue());
        const auto outLeft = delayLine.popSample (0);
        const auto outRight = delayLine.popSample (1);

        delayFilterLeft += (outLeft - delayFilterLeft) * toneCoef;
        delayFilterRight += (outRight - delayFilterRight) * toneCoef;

        left[i] = outLeft;
        right[i] = outRight;
    }
}

template <bool isTape>
void DelayEffect::processStraight (float* left, float* right, int numSamples, float feedback, float toneCoef)
{
    const auto maxDelay = maxDelaySamples();
    // The phase wraps every two seconds, which makes a 0.5 Hz wobble.
    const auto phaseStep = 0.5 / (double) (float) sampleRate;

    // tanh (1.3 v) / 1.3 keeps the tape loop's fed-back value below 1 / 1.3.
    const auto feedbackOf = [feedback] (float state)
    {
        // For small values tanh keeps the loop near feedback × state; for large ones it flattens
        // the repeat.
        if constexpr (isTape)
            return std::tanh (1.3f * feedback * state) / 1.3f;
        else
            return feedback * state;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        auto delay = delayTimeSmoother.getNextValue();

        if constexpr (isTape)
        {
            tapePhase += phaseStep;

            if (tapePhase >= 1.0)
                tapePhase -= 1.0;

            const auto wobble = (float) std::sin (juce::MathConstants<double>::twoPi * tapePhase);
            // The time swings by ±0.2 %, so 18000 samples move by up to 36, clamped to the line's
            // range.
            delay = juce::jlimit (1.0f, maxDelay, delay + delay * wobble * 0.002f);
        }

        delayLine.setDelay (delay);

        delayLine.pushSample (0, left[i] + feedbackOf (delayFilterLeft));
        const auto outLeft = delayLine.popSample (0);
        delayFilterLeft += (outLeft - delayFilterLeft) * toneCoef;
        left[i] = outLeft;

        delayLine.pushSample (1, right[i] + feedbackOf (delayFilterRight));
        const auto outRight = delayLine.popSample (1);
        delayFilterRight += (outRight - delayFilterRight) * toneCoef;
        right[i] = outRight;
    }
}
