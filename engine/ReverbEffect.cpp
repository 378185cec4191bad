/*
 * Turns the send bus into the reverb return in place: a smoothed pre-delay, a hold gate in Gated
 * mode, the shifted feedback in Shimmer mode, the framework reverb core, then Bright's high-pass
 * or the shimmer write stage. prepare sizes the delay line, the shifter and the gate gains and
 * ends in reset, so it must come before process. A Gated block longer than any before needs
 * ensureBlockSize first. process leaves the mode flags, the duck amount and the gate gains in
 * members for the return mix to read.
 */
#include "engine/ReverbEffect.h"

#include <cmath>

ReverbEffect::ReverbEffect()
{
    preDelaySmoother.setCurrentAndTargetValue (0.0f);
}

void ReverbEffect::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;

    // The core ramps its gains from the settings it had at setSampleRate; start
    // it wet-only so no dry send signal leaks into the return after a prepare.
    juce::Reverb::Parameters wetOnly;
    wetOnly.wetLevel = 1.0f;
    wetOnly.dryLevel = 0.0f;
    reverb.setParameters (wetOnly);
    reverb.setSampleRate (sampleRate);

    // Room for 200 ms plus four samples, while process clamps the delay four samples short of 200
    // ms. At 48 kHz that holds 9604 samples and uses at most 9596.
    preDelayLine.setMaximumDelayInSamples ((int) std::ceil (sampleRate * 0.2f) + 4);
    preDelayLine.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, blockSize), 2 });
    // A new pre-delay glides over 50 ms. Snapping the current value to the target keeps a glide
    // from running across the prepare.
    preDelaySmoother.reset ((int) std::floor (0.05 * sampleRate));
    preDelaySmoother.setCurrentAndTargetValue (preDelaySmoother.getTargetValue());

    shimmer.prepare (sampleRate);
    lastReverbMode = hall;

    gateGains.assign ((size_t) juce::jmax (0, blockSize), 1.0f);

    reset();
}

void ReverbEffect::ensureBlockSize (int numSamples)
{
    if ((int) gateGains.size() < numSamples)
        gateGains.assign ((size_t) numSamples, 1.0f);
}

void ReverbEffect::reset()
{
    reverb.reset();
    preDelayLine.reset();
    // Makes the next process start at its pre-delay rather than glide to it from a stale value.
    preDelayInitialised = false;
    shimmer.clear();
    brightFilterLeft = brightFilterRight = 0.0f;
    gateHoldCounter = 0;
    gateGain = 0.0f;
}

void ReverbEffect::applyCoreSettings (const Settings& settings)
{
    const auto size = settings.size;
    // Higher decay means less damping, so decay 0.8 gives damping 0.2.
    const auto damping = 1.0f - settings.decay;

    juce::Reverb::Parameters core;
    core.roomSize = size;
    core.damping = damping;

    switch (settings.mode)
    {
        // Room at size 0.5 and decay 0.5 gives roomSize 0.275 and damping 0.7. Plate at the same
        // settings gives roomSize 0.55 and damping 0.175.
        case room:
            core.roomSize = size * 0.55f;
            core.damping = damping * 0.6f + 0.4f;
            break;
        case plate:
            core.roomSize = size * 0.5f + 0.3f;
            core.damping = damping * 0.35f;
            break;
        case bright:
            core.damping = damping * 0.3f;
            break;
        default:
            break;
    }

    const auto fullWidth = settings.mode == shimmerMode || settings.mode == ducked || settings.mode == gated;

    core.wetLevel = 1.0f;
    core.dryLevel = 0.0f;
    core.width = fullWidth ? 1.0f : settings.width;
    core.freezeMode = 0.0f;
    reverb.setParameters (core);
}

void ReverbEffect::process (juce::AudioBuffer<float>& bus, int numSamples, const Settings& settings)
{
    if (numSamples <= 0 || bus.getNumChannels() < 2)
        return;

    const auto sr = (float) sampleRate;
    const auto mode = settings.mode;

    reverbIsDucked = mode == ducked;
    reverbIsGated = mode == gated;
    duckAmount = reverbIsDucked ? settings.duck : 0.0f;

    // A mode change drops the shimmer loop, the filter memory and the gate, so nothing from the
    // old mode sounds in the new one. The gate restarts closed.
    if (mode != lastReverbMode)
    {
        shimmer.clear();
        brightFilterLeft = brightFilterRight = 0.0f;
        gateHoldCounter = 0;
        gateGain = 0.0f;
        lastReverbMode = mode;
    }

    applyCoreSettings (settings);

    const auto maxPreDelay = sr * 0.2f - 4.0f;
    // Milliseconds to samples: 50 ms at 48 kHz is 2400 samples, limited to 9596.
    const auto preDelay = juce::jlimit (0.0f, maxPreDelay, settings.preDelayMs * 0.001f * sr);

    if (! preDelayInitialised)
    {
        preDelaySmoother.setCurrentAndTargetValue (preDelay);
        preDelayInitialised = true;
    }

    preDelaySmoother.setTargetValue (preDelay);

    auto* left = bus.getWritePointer (0);
    auto* right = bus.getWritePointer (1);

    processPreDelay (left, right, numSamples);

    if (reverbIsGated)
    {
        jassert ((int) gateGains.size() >= numSamples); // grown by ensureBlockSize
        // Hold length in samples: the default 150 ms at 48 kHz holds 7200 samples after the last
        // loud input.
        processGate (left, right, numSamples, (int) (settings.gateMs * 0.001f * sr));
    }

    const auto shimmerAmount = mode == shimmerMode ? settings.shimmer : 0.0f;

    if (mode == shimmerMode && shimmerAmount > 0.001f)
    {
        // g estimates the core's gain at this size; it keeps the loop's drive
        // and the bound of each addition in proportion to it.
        const auto feedbackEstimate = juce::jlimit (0.0f, 0.99f, settings.size * 0.28f + 0.7f);
        // At size 0.5 the estimate is 0.84 and g is 2.25. That makes level about 0.178 and drive
        // the shimmer amount times about 0.274.
        const auto g = 0.36f / (1.0f - feedbackEstimate);
        shimmer.addShifted (bus, numSamples, shimmerAmount * 0.85f / (g * 1.15f * 1.2f), 0.4f / g);
    }

    reverb.processStereo (left, right, numSamples);

    if (mode == bright)
        processBrightFilter (left, right, numSamples);
    else if (mode == shimmerMode)
        shimmer.feed (bus, numSamples, settings.decay);
}

void ReverbEffect::processPreDelay (float* left, float* right, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        preDelayLine.setDelay (preDelaySmoother.getNextValue());
        preDelayLine.pushSample (0, left[i]);
        preDelayLine.pushSample (1, right[i]);
        left[i] = preDelayLine.popSample (0);
        right[i] = preDelayLine.popSample (1);
    }
}

void ReverbEffect::processGate (float* left, float* right, int numSamples, int holdSamples)
{
    const auto sr = (float) sampleRate;
    // One-pole coefficients with time constants of about 1 ms for opening and 15 ms for closing.
    // At 48 kHz, attack is about 0.0206.
    const auto attack = 1.0f - std::exp (-1.0f / (sr * 0.001f));
    const auto release = 1.0f - std::exp (-1.0f / (sr * 0.015f));

    for (int i = 0; i < numSamples; ++i)
    {
        // Any sample above 0.01 on either side re-arms the full hold, so the gate closes only
        // after holdSamples of quieter input.
        if (juce::jmax (std::abs (left[i]), std::abs (right[i])) > 0.01f)
            gateHoldCounter = holdSamples;

        float target = 0.0f;

        if (gateHoldCounter > 0)
        {
            --gateHoldCounter;
            target = 1.0f;
        }

        gateGain += (target - gateGain) * (target > gateGain ? attack : release);
        gateGains[(size_t) i] = gateGain;
        left[i] *= gateGain;
        right[i] *= gateGain;
    }
}

// A one-pole high-pass at 400 Hz, made by subtracting the low-pass.
void ReverbEffect::processBrightFilter (float* left, float* right, int numSamples)
{
    const auto k = 1.0f - std::exp (-2513.2742f / (float) sampleRate);

    for (int i = 0; i < numSamples; ++i)
    {
        brightFilterLeft += (left[i] - brightFilterLeft) * k;
        left[i] -= brightFilterLeft;
        brightFilterRight += (right[i] - brightFilterRight) * k;
        right[i] -= brightFilterRight;
    }
}
