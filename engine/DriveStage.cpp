/*
 * Drives audio through one of nine per-use slots: prepare builds each slot's 2x oversampler and
 * the rate-based coefficients, beginBlock takes the settings shared by every use in a block, and
 * process runs one slot. process copies the input to a scratch buffer, applies the Fuzz low cut,
 * upsamples, shapes and downsamples, then runs the DC blocker, crush and tone before mixing with
 * the untouched dry input. Each call adds to the block's energy sum. ensureBlockSize must run
 * before a process call longer than any block prepared for.
 */
#include "engine/DriveStage.h"

#include <cmath>

namespace
{
struct SoftCurve
{
    float gain, drive;
    // With gain 1 + d and drive d, u = 1 always maps to 1; at d = 8, u = 0.5 gives 9 × 0.5 / 5 =
    // 0.9.
    float operator() (float u) const noexcept { return gain * u / (1.0f + drive * std::abs (u)); }
};

struct HardCurve
{
    float gain;
    float operator() (float u) const noexcept { return juce::jlimit (-1.0f, 1.0f, gain * u); }
};

// A triangle fold: +1 where gain * u = 1, -1 at 3 and -1.
struct FoldCurve
{
    float gain;

    float operator() (float u) const noexcept
    {
        const auto v = (gain * u + 1.0f) * 0.25f;
        // Example: gain × u = 1 gives v = 0.5, so 4 × |0.5 − 1| − 1 = 1; gain × u = 0 gives v =
        // 0.25 and an output of 0.
        return 4.0f * std::abs (v - std::floor (v + 0.5f)) - 1.0f;
    }
};

float fuzzCurve (float u, float drive) noexcept
{
    // Drive 0 is linear; drive 1 turns u = 0.5 into 1 − 0.5² = 0.75. Any |u| of 1 or more gives
    // ±1.
    const auto y = 1.0f - std::pow (1.0f - juce::jmin (std::abs (u), 1.0f), drive + 1.0f);
    return u < 0.0f ? -y : y;
}

struct FuzzCurve
{
    float drive;
    float operator() (float u) const noexcept { return fuzzCurve (u, drive); }
};

// Rectifies: the first term depends on |u| only, so silence would give -blend.
// That offset is taken off here, at the oversampled rate, rather than left to
// the DC blocker: a blocker seeded with it still clicks while a freshly reset
// oversampler ramps up to the offset, or when the shape or amount jumps.
struct DistortionCurve
{
    float blend, w;

    float operator() (float u) const noexcept
    {
        const auto o = juce::jmin (std::abs (u), 1.0f);
        // Silence gives blend × (−1) + 0 + blend = 0, so the added blend cancels the offset.
        return blend * (2.0f * (1.0f + w) * o / (1.0f + w * o) - 1.0f) + (1.0f - blend) * u + blend;
    }
};
} // namespace

void DriveStage::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    // The block size is at least 1 sample.
    blockSize = juce::jmax (1, blockSize);

    if (scratch.getNumChannels() != 2 || scratch.getNumSamples() != blockSize)
        scratch.setSize (2, blockSize);

    for (auto& slot : slots)
    {
        // Two channels, one 2x stage, half-band polyphase IIR filters, no maximum quality and no
        // integer latency.
        slot.oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
            2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false);
        slot.oversampler->initProcessing ((size_t) blockSize);
        slot.oversampler->reset();
        slot.oversamplerClean = true;
        slot.clearAll();
    }

    const auto oversampledRate = (float) (2.0 * sampleRate);
    // Per-sample coefficients at twice the rate: the peak decays with a 30 ms time constant, and
    // the envelope attacks in 4 ms and releases in 250 ms.
    envDecay = std::exp (-1.0f / (oversampledRate * 0.03f));
    envAttack = 1.0f - std::exp (-1.0f / (oversampledRate * 0.004f));
    envRelease = 1.0f - std::exp (-1.0f / (oversampledRate * 0.25f));
    // 1570.7964 is 2π × 250, so this is the 250 Hz pole at the base rate.
    lowCutCoef = (float) std::exp (-1570.7964 / sampleRate);
}

void DriveStage::ensureBlockSize (int numSamples)
{
    // The buffers only ever grow, so shorter blocks do nothing here.
    if (scratch.getNumChannels() >= 2 && scratch.getNumSamples() >= numSamples)
        return;

    // The old content is not kept, and reallocation is avoided where the existing space suffices.
    scratch.setSize (2, numSamples, false, false, true);

    for (auto& slot : slots)
    {
        if (slot.oversampler != nullptr)
        {
            slot.oversampler->initProcessing ((size_t) numSamples);
            slot.oversampler->reset();
        }

        slot.oversamplerClean = true;
        // A re-initialised oversampler invalidates the followers, so they restart with it.
        slot.clearDynamics();
    }
}

void DriveStage::beginBlock (const BlockSettings& settings)
{
    shape = settings.shape;
    crush = settings.crush;
    // The cut-off is 800 × 25^tone Hz: tone 1 gives 20 kHz, tone 0.5 gives 4 kHz.
    toneCoef = 1.0f - (float) std::exp (-juce::MathConstants<double>::twoPi * 800.0
                                        * std::pow (25.0, (double) settings.tone) / sampleRate);
    toneActive = settings.tone < 0.99f;
    // 94.24778 is 2π × 15; at 48 kHz the coefficient is about 0.99804.
    dcCoef = (float) (1.0 - 94.24778 / sampleRate);
    mix = settings.mix;
    energy = 0.0;
}

void DriveStage::bypass (DriveSlot& slot)
{
    slot.clearDynamics();

    // The flag limits the reset to the first bypassed block after the slot was used.
    if (! slot.oversamplerClean)
    {
        slot.oversampler->reset();
        slot.oversamplerClean = true;
    }
}

template <typename Curve>
void DriveStage::shapeStatic (juce::dsp::AudioBlock<float>& block, const Curve& curve)
{
    const auto n = block.getNumSamples();

    for (size_t channel = 0; channel < 2; ++channel)
    {
        auto* x = block.getChannelPointer (channel);

        for (size_t i = 0; i < n; ++i)
            x[i] = curve (x[i]);
    }
}

// Louder input lowers the drive and a decaying peak hold pushes the curve off
// centre, as a fuzz circuit does; the DC blocker removes the offset later.
void DriveStage::shapeFuzz (juce::dsp::AudioBlock<float>& block, DriveSlot& slot, float drive, float fuzzAmount)
{
    const auto n = block.getNumSamples();
    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);
    const auto envelopeDepth = 0.85f * fuzzAmount;
    const auto offsetDepth = 0.3f * fuzzAmount;

    for (size_t i = 0; i < n; ++i)
    {
        const auto xl = left[i];
        const auto xr = right[i];
        const auto al = std::abs (xl);
        const auto ar = std::abs (xr);
        const auto e = juce::jmax (al, ar);

        // A one-pole follower of the louder side's level, rising with the attack and falling with
        // the release.
        slot.envelope += (e - slot.envelope) * (e > slot.envelope ? envAttack : envRelease);

        // Above a level of about 1.2 the lowered drive would turn negative and
        // the curve's power would blow up at full scale: it stops at linear.
        const auto k = juce::jmax (0.0f, drive * (1.0f - slot.envelope * envelopeDepth));

        // The peak holds jump to any higher level at once and decay otherwise.
        slot.peakLeft = juce::jmax (slot.peakLeft * envDecay, al);
        slot.peakRight = juce::jmax (slot.peakRight * envDecay, ar);

        // Adding the held peak shifts the curve's operating point, so loud passages turn
        // asymmetric.
        left[i] = fuzzCurve (xl + slot.peakLeft * offsetDepth, k);
        right[i] = fuzzCurve (xr + slot.peakRight * offsetDepth, k);
    }
}

void DriveStage::process (juce::AudioBuffer<float>& buffer, float amount, int slotIndex, int numSamples, bool stereo)
{
    // An empty block, a buffer without channels or a slot index outside 0 to 8 leaves the buffer
    // untouched.
    if (numSamples <= 0 || buffer.getNumChannels() < 1 || ! juce::isPositiveAndBelow (slotIndex, numSlots))
        return;

    auto& slot = slots[(size_t) slotIndex];

    if (amount <= 0.001f)
    {
        bypass (slot);
        return;
    }

    jassert (scratch.getNumSamples() >= numSamples && slot.oversampler != nullptr);
    // Marked as used, so the next bypass resets the oversampler.
    slot.oversamplerClean = false;

    stereo = stereo && buffer.getNumChannels() > 1;
    // A shape outside 0 to 4 is treated as Soft.
    const auto mode = juce::isPositiveAndNotGreaterThan (shape, (int) distortion) ? shape : (int) soft;

    // d = 8 × amount²: amount 0.5 gives 2, amount 1 gives 8; Fuzz at amount 1 gets 8 × 4 = 32.
    auto d = 8.0f * amount * amount;

    if (mode == fuzz)
        d *= std::pow (4.0f, std::pow (amount, 8.0f));

    // Example: Fuzz at amount 1 gives 32 / 33 ≈ 0.97; every other shape gives 0.
    const auto fuzzAmount = mode == fuzz ? d / (d + 1.0f) : 0.0f;
    const auto fuzzActive = fuzzAmount > 0.0001f;

    // Fuzz state is cleared whenever the fuzz path is off, so it starts from rest when it comes
    // back.
    if (! fuzzActive)
    {
        slot.peakLeft = slot.peakRight = 0.0f;
        slot.envelope = 0.0f;
        slot.clearLowCut();
    }

    // Fuzz at a tiny amount falls back to the static curve and runs no blocker.
    const auto dcActive = fuzzActive || mode == distortion;
    const auto blend = d / (d + 1.0f);

    const auto crushAmount = amount * crush;
    const auto crushActive = crushAmount > 0.001f;
    // Example: a crush amount of 0.5 gives about 2^5.5, or 45 steps, and holds each value for
    // about 9.7 samples.
    const auto crushSteps = std::exp2 (15.0f - 13.0f * std::pow (crushAmount, 0.45f)); // 2^15 down to 2^2
    const auto crushRate = 1.0f / (23.0f * std::pow (crushAmount, 1.4f) + 1.0f);       // 1 down to 1/24

    const auto wet = mix;
    const auto dry = 1.0f - mix;

    auto* left = buffer.getWritePointer (0);
    // In mono both pointers name channel 0, so the scratch gets that channel on both sides.
    auto* right = stereo ? buffer.getWritePointer (1) : left;

    // The blocker starts from rest whenever it comes into use.
    if (dcActive && ! slot.blockerRunning)
    {
        slot.dcInLeft = slot.dcInRight = 0.0f;
        slot.dcOutLeft = slot.dcOutRight = 0.0f;
    }

    // Remembered so that the next block knows whether the blocker was already running.
    slot.blockerRunning = dcActive;

    auto* scratchLeft = scratch.getWritePointer (0);
    auto* scratchRight = scratch.getWritePointer (1);
    // The shaping works on the scratch copy, so the buffer keeps the dry input for the mix.
    juce::FloatVectorOperations::copy (scratchLeft, left, numSamples);
    juce::FloatVectorOperations::copy (scratchRight, right, numSamples);

    if (fuzzActive)
    {
        const auto lowCut = [this, numSamples, fuzzAmount] (float* x, float& in, float& out)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                // A one-pole high-pass, crossfaded in by fuzzAmount: at 1 the scratch holds only
                // the high-passed signal.
                const auto p = (x[i] + out - in) * lowCutCoef;
                in = x[i];
                out = p;
                x[i] += (p - x[i]) * fuzzAmount;
            }
        };

        lowCut (scratchLeft, slot.preInLeft, slot.preOutLeft);
        lowCut (scratchRight, slot.preInRight, slot.preOutRight);
    }

    // The sub-block limits the oversampler to numSamples when the scratch is longer.
    auto baseBlock = juce::dsp::AudioBlock<float> (scratch).getSubBlock (0, (size_t) numSamples);
    auto upBlock = slot.oversampler->processSamplesUp (baseBlock);

    switch (mode)
    {
        case hard:       shapeStatic (upBlock, HardCurve { 1.0f + d }); break;
        case fold:       shapeStatic (upBlock, FoldCurve { 1.0f + d }); break;
        // w = d² / 2, so amount 1 gives w = 32.
        case distortion: shapeStatic (upBlock, DistortionCurve { blend, d * d * 0.5f }); break;
        case fuzz:
            if (fuzzActive)
                shapeFuzz (upBlock, slot, d, fuzzAmount);
            else
                shapeStatic (upBlock, FuzzCurve { d });
            break;
        default:         shapeStatic (upBlock, SoftCurve { 1.0f + d, d }); break;
    }

    // The dry path is not delayed to match the oversampler's latency.
    slot.oversampler->processSamplesDown (baseBlock);

    // The downsampled result is now back in the scratch.
    double energySum = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        auto sl = scratchLeft[i];
        auto sr = scratchRight[i];

        if (dcActive)
        {
            // y = (x + previous y − previous x) × dcCoef, a high-pass around 15 Hz.
            const auto yl = (sl + slot.dcOutLeft - slot.dcInLeft) * dcCoef;
            slot.dcInLeft = sl;
            slot.dcOutLeft = yl;
            sl = yl;

            const auto yr = (sr + slot.dcOutRight - slot.dcInRight) * dcCoef;
            slot.dcInRight = sr;
            slot.dcOutRight = yr;
            sr = yr;
        }

        if (crushActive)
        {
            // After clearDynamics the phase starts at 1, so the first sample is held at once.
            slot.crushPhase += crushRate;

            if (slot.crushPhase >= 1.0f)
            {
                slot.crushPhase -= 1.0f;
                // Example: with 4 steps, 0.3 becomes round (1.2) / 4 = 0.25.
                slot.heldLeft = std::round (crushSteps * sl) / crushSteps;
                slot.heldRight = std::round (crushSteps * sr) / crushSteps;
            }

            sl = slot.heldLeft;
            sr = slot.heldRight;
        }

        if (toneActive)
        {
            slot.toneLeft += (sl - slot.toneLeft) * toneCoef;
            sl = slot.toneLeft;
            slot.toneRight += (sr - slot.toneRight) * toneCoef;
            sr = slot.toneRight;
        }

        // Read both dry values first: in mono both sides are the same channel.
        const auto dryLeft = left[i];
        // In mono the right channel is left alone, because it is the left channel.
        const auto dryRight = right[i];
        left[i] = sl * wet + dryLeft * dry;

        if (stereo)
            right[i] = sr * wet + dryRight * dry;

        energySum += (double) (sl * sl + sr * sr);
    }

    // The sum is weighted by amount² and wet², so a light or dry setting counts for less.
    energy += energySum * (double) (amount * amount) * (double) (wet * wet);
}
