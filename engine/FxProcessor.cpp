/*
 * Implements the shared effects engine around two stereo send buses. Each block, prepareBlock
 * sizes and clears the buses, serves a pending reset and fixes the drive scale. The lane and
 * master sends then add into the buses, and processEffects runs the delay and the reverb on them
 * in place. mixReturns adds the wet results into the main bus through mute, audio-out and
 * reset-fade ramps, with reverb ducking or gating applied. updateTail then counts down how long
 * the effects still ring. Parameter pointers are fetched once in prepare, and the meters only ever
 * rise until the FX page takes them.
 */
#include "engine/FxProcessor.h"

#include "plugin/ParameterLayout.h"

#include <cmath>

namespace
{
// Send gains at or below this level are skipped, and a wet peak at or below it counts as silence
// for the tail.
constexpr float sendThreshold = 0.0001f;

// Relaxed loads are enough because each value is read independently once per block; the pointers
// are null until lookUpParameters has run in prepare.
float read (const std::atomic<float>* value) noexcept
{
    return value->load (std::memory_order_relaxed);
}

// Meters hold running maxima until the FX page takes them.
void raiseMeter (std::atomic<float>& meter, float value) noexcept
{
    auto current = meter.load();

    // On failure compare_exchange_weak reloads current, so the loop ends once the stored maximum
    // is at least value. For example, a stored 0.3 with value 0.5 becomes 0.5, while value 0.2
    // leaves it alone.
    while (value > current && ! meter.compare_exchange_weak (current, value))
    {
    }
}

void sizeForBlock (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // Reallocates only when the shape differs, but always clears, so prepare starts from silence.
    if (buffer.getNumChannels() != 2 || buffer.getNumSamples() != numSamples)
        buffer.setSize (2, numSamples);

    buffer.clear();
}

// Grows a work buffer for a block longer than any before; the only allocation
// of the audio thread.
void growForBlock (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // Keeps a buffer that is already large enough, so shorter blocks reuse the larger storage.
    if (buffer.getNumChannels() >= 2 && buffer.getNumSamples() >= numSamples)
        return;

    buffer.setSize (2, numSamples, false, false, true);
    buffer.clear();
}

float peakOf (const juce::AudioBuffer<float>& bus, int numSamples)
{
    // A bus still flagged as cleared cannot hold signal, which skips the scan.
    if (bus.hasBeenCleared())
        return 0.0f;

    float peak = 0.0f;

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (bus.getReadPointer (channel), numSamples);
        // The peak magnitude is the larger of the absolute minimum and maximum across both
        // channels.
        peak = juce::jmax (peak, std::abs (range.getStart()), std::abs (range.getEnd()));
    }

    return peak;
}
} // namespace

FxProcessor::FxProcessor (juce::AudioProcessorValueTreeState& parameterState)
    : parameters (parameterState)
{
}

void FxProcessor::lookUpParameters()
{
    const auto find = [this] (const juce::String& id)
    {
        auto* value = parameters.getRawParameterValue (id);
        // The assertion only checks in debug builds.
        jassert (value != nullptr);
        return value;
    };

    values.delayMode = find ("drumdelaymode");
    values.delayTime = find ("drumdelaytime");
    values.delayFree = find ("drumdelayfree");
    values.delayFeedback = find ("drumdelayfb");
    values.delayTone = find ("drumdelaytone");
    values.delayLevel = find ("drumdelaylevel");
    values.verbMode = find ("drumverbmode");
    values.verbSize = find ("drumverbsize");
    values.verbDecay = find ("drumverbdecay");
    values.verbPreDelay = find ("drumverbpre");
    values.verbWidth = find ("drumverbwidth");
    values.verbShimmer = find ("drumverbshimmer");
    values.verbDuck = find ("drumverbduck");
    values.verbGate = find ("drumverbgate");
    values.verbLevel = find ("drumverblevel");
    values.driveShape = find ("drumsatchar");
    values.driveCrush = find ("drumsatcrush");
    values.driveTone = find ("drumsattone");
    values.driveMix = find ("drumsatmix");
    values.driveAmount = find ("drumsatamt");
    values.masterDelaySend = find ("drummasterdelaysend");
    values.masterVerbSend = find ("drummasterverbsend");
    values.masterDrive = find ("drummasterdrive");
    values.compAmount = find ("drummastercomp");
    values.compAttack = find ("drummastercompatk");
    values.compRelease = find ("drummastercomprel");
    values.compRatio = find ("drummastercompratio");
    values.compMix = find ("drummastercompmix");

    // Lane identifiers follow laneTable order, so array index lane always matches the lane number
    // used by the add and drive calls.
    for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
    {
        const juce::String laneId = laneTable[lane].id;
        values.laneDelaySend[lane] = find (laneParamId (laneId, "delaysend"));
        values.laneVerbSend[lane] = find (laneParamId (laneId, "verbsend"));
        values.laneDrive[lane] = find (laneParamId (laneId, "drive"));
    }
}

void FxProcessor::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    // A block size of at least 1 keeps every buffer non-empty.
    blockSize = juce::jmax (1, blockSize);

    // This runs here rather than in the constructor, which only stores the parameter state
    // reference.
    lookUpParameters();

    sizeForBlock (delaySendBus, blockSize);
    sizeForBlock (reverbSendBus, blockSize);

    drive.prepare (sampleRate, blockSize);
    delay.prepare (sampleRate);
    reverb.prepare (sampleRate, blockSize);
    compressor.prepare (sampleRate);

    // The ramp lasts 10 ms, for example 480 steps at 48 kHz or 441 at 44.1 kHz.
    const auto rampSteps = (int) std::floor (0.01 * sampleRate);

    // Every ramp starts at 1, meaning unmuted, audible and not fading; the drive ramp then heads
    // to the mute state in the next prepareBlock.
    for (auto* gain : { &delayReturnGain, &reverbReturnGain, &driveEnableGain, &resetFade, &audioOutGain })
    {
        gain->reset (rampSteps);
        gain->setCurrentAndTargetValue (1.0f);
    }

    // Dropping any stale request or pending clear keeps a fade from starting right after the full
    // reset below.
    resetRequested = false;
    resetPending = false;
    reset();
}

void FxProcessor::reset()
{
    delay.reset();
    reverb.reset();
    duckEnvelope = 0.0f;
    delaySendBus.clear();
    reverbSendBus.clear();
    // A tail of 0 tells the render that it may skip silent blocks again.
    tailSamples = 0;
}

void FxProcessor::clearSectionMutes()
{
    for (auto& muted : sectionMuted)
        muted.exchange (false);
}

void FxProcessor::prepareBlock (int numSamples)
{
    // An empty block returns before the reset request is read, so the request waits for the next
    // real block.
    if (numSamples <= 0)
        return;

    // Buffers must be grown before any send or effect writes this block's samples.
    growForBlock (delaySendBus, numSamples);
    growForBlock (reverbSendBus, numSamples);
    drive.ensureBlockSize (numSamples);
    reverb.ensureBlockSize (numSamples);

    // exchange consumes the request exactly once. When nothing rings, the clear happens at once
    // because nothing can be heard.
    if (resetRequested.exchange (false))
    {
        if (tailSamples > 0)
        {
            // Still ringing: fade both returns out over 10 ms before clearing.
            resetPending = true;
            resetFade.setTargetValue (0.0f);
        }
        else
        {
            reset();
        }
    }

    // The fade only advances inside mixReturns, so a clear is finished here at the start of the
    // first block after the 10 ms fade has ended, or earlier if the tail has already died.
    if (resetPending && (! resetFade.isSmoothing() || tailSamples <= 0))
    {
        reset();
        resetPending = false;
        // Snapping back to 1 lets the cleared effects be heard again without a fade in.
        resetFade.setCurrentAndTargetValue (1.0f);
    }

    // Only the region this block uses is cleared; the send code sets sendsActive again when it
    // adds signal.
    delaySendBus.clear (0, numSamples);
    reverbSendBus.clear (0, numSamples);
    sendsActive = false;

    DriveStage::BlockSettings driveSettings;
    driveSettings.shape = (int) read (values.driveShape);
    driveSettings.crush = read (values.driveCrush);
    driveSettings.tone = read (values.driveTone);
    driveSettings.mix = read (values.driveMix);
    drive.beginBlock (driveSettings);

    // Muting the drive ramps every amount to 0 in block-sized steps over
    // 10 ms, after which each slot is bypassed.
    driveEnableGain.setTargetValue (isMuted (driveSection) ? 0.0f : 1.0f);
    driveEnableGain.skip (numSamples);
    // The amount uses the ramp value reached at the block's end. With 128-sample blocks at 48 kHz
    // (480 steps), muting gives about 0.733, 0.467, 0.2, then 0 over successive blocks.
    driveScale = driveEnableGain.getCurrentValue() * read (values.driveAmount);
}

void FxProcessor::addLaneSends (const juce::AudioBuffer<float>& laneBuffer, int lane, float gain, int numSamples)
{
    // The sample count is clamped to both the lane buffer and the send bus, so an oversized
    // request cannot write past either one.
    numSamples = juce::jmin (numSamples, laneBuffer.getNumSamples(), delaySendBus.getNumSamples());

    if (numSamples <= 0 || laneBuffer.getNumChannels() < 1 || ! juce::isPositiveAndBelow (lane, numLanes))
        return;

    // The caller's gain scales both sends equally, on top of each lane's own send levels.
    const auto delayGain = read (values.laneDelaySend[(size_t) lane]) * gain;
    const auto verbGain = read (values.laneVerbSend[(size_t) lane]) * gain;

    for (int channel = 0; channel < 2; ++channel)
    {
        // A mono lane buffer feeds both send channels.
        const auto* source = laneBuffer.getReadPointer (juce::jmin (channel, laneBuffer.getNumChannels() - 1));

        // Near-silent sends are skipped, so sendsActive only reports real content to updateTail.
        if (delayGain > sendThreshold)
        {
            juce::FloatVectorOperations::addWithMultiply (delaySendBus.getWritePointer (channel), source, delayGain, numSamples);
            sendsActive = true;
        }

        if (verbGain > sendThreshold)
        {
            juce::FloatVectorOperations::addWithMultiply (reverbSendBus.getWritePointer (channel), source, verbGain, numSamples);
            sendsActive = true;
        }
    }
}

void FxProcessor::addMasterSends (const juce::AudioBuffer<float>& mainBus, int numChannels, int numSamples)
{
    numChannels = juce::jmin (numChannels, mainBus.getNumChannels());
    numSamples = juce::jmin (numSamples, mainBus.getNumSamples(), delaySendBus.getNumSamples());

    if (numSamples <= 0 || numChannels < 1)
        return;

    const auto delayLevel = read (values.masterDelaySend);
    const auto verbLevel = read (values.masterVerbSend);

    // When both master sends are off, the bus is not read at all.
    if (delayLevel <= sendThreshold && verbLevel <= sendThreshold)
        return;

    for (int channel = 0; channel < 2; ++channel)
    {
        // A mono bus feeds both send channels.
        const auto* source = mainBus.getReadPointer (juce::jmin (channel, numChannels - 1));

        if (delayLevel > sendThreshold)
        {
            juce::FloatVectorOperations::addWithMultiply (delaySendBus.getWritePointer (channel), source, delayLevel, numSamples);
            sendsActive = true;
        }

        if (verbLevel > sendThreshold)
        {
            juce::FloatVectorOperations::addWithMultiply (reverbSendBus.getWritePointer (channel), source, verbLevel, numSamples);
            sendsActive = true;
        }
    }
}

void FxProcessor::processLaneDrive (juce::AudioBuffer<float>& laneBuffer, int lane, int numSamples)
{
    if (! juce::isPositiveAndBelow (lane, numLanes))
        return;

    numSamples = juce::jmin (numSamples, laneBuffer.getNumSamples());
    // The lane's drive amount is its own parameter times driveScale, so the section's mute and
    // overall amount apply to every lane.
    drive.process (laneBuffer, read (values.laneDrive[(size_t) lane]) * driveScale, lane, numSamples, true);
}

void FxProcessor::processMasterDrive (juce::AudioBuffer<float>& mainBus, int numChannels, int numSamples)
{
    numChannels = juce::jmin (numChannels, mainBus.getNumChannels());
    numSamples = juce::jmin (numSamples, mainBus.getNumSamples());

    // Master drive uses slot masterDriveSlot, which is one past the last lane slot.
    if (numChannels >= 1)
        drive.process (mainBus, read (values.masterDrive) * driveScale, masterDriveSlot, numSamples, numChannels > 1);

    // Every drive use of the block added to the energy, so the meter shows them all.
    if (numSamples > 0)
        raiseMeter (driveMeter, (float) std::sqrt (drive.getEnergy() / (2.0 * numSamples)));
}

void FxProcessor::processMasterCompressor (juce::AudioBuffer<float>& mainBus, int numChannels, int numSamples)
{
    MasterCompressor::Settings settings;
    settings.amount = read (values.compAmount);
    settings.attackMs = read (values.compAttack);
    settings.releaseMs = read (values.compRelease);
    settings.ratio = read (values.compRatio);
    settings.mix = read (values.compMix);
    settings.muted = isMuted (compressorSection);

    // The meter holds the largest gain reduction in dB reported since the FX page last read it.
    raiseMeter (compMeter, compressor.process (mainBus, numChannels, numSamples, settings));
}

void FxProcessor::processEffects (juce::AudioBuffer<float>& mainBus, int numChannels, int numSamples,
                                  double bpm, bool audioOut, const juce::AudioBuffer<float>& duckKey)
{
    numChannels = juce::jmin (numChannels, mainBus.getNumChannels());
    numSamples = juce::jmin (numSamples, mainBus.getNumSamples());

    if (numSamples <= 0)
        return;

    // Both send buses are always grown together, so checking one covers both.
    jassert (delaySendBus.getNumSamples() >= numSamples); // grown by prepareBlock

    DelayEffect::Settings delaySettings;
    delaySettings.mode = (int) read (values.delayMode);
    delaySettings.divisionIndex = (int) read (values.delayTime);
    delaySettings.feedback = read (values.delayFeedback);
    delaySettings.tone = read (values.delayTone);
    delaySettings.freeMs = read (values.delayFree);
    delaySettings.bpm = bpm;
    delaySettings.numOutputChannels = numChannels;
    // The delay's time in samples feeds the tail length; delay.process replaces the send bus with
    // its wet output.
    const auto delayTime = delay.process (delaySendBus, numSamples, delaySettings);

    ReverbEffect::Settings verbSettings;
    verbSettings.mode = (int) read (values.verbMode);
    verbSettings.size = read (values.verbSize);
    verbSettings.decay = read (values.verbDecay);
    verbSettings.width = read (values.verbWidth);
    verbSettings.shimmer = read (values.verbShimmer);
    verbSettings.duck = read (values.verbDuck);
    verbSettings.gateMs = read (values.verbGate);
    verbSettings.preDelayMs = read (values.verbPreDelay);
    reverb.process (reverbSendBus, numSamples, verbSettings);

    // The returns are mixed before updateTail, which measures these same wet buses.
    mixReturns (mainBus, numChannels, numSamples, audioOut, duckKey);
    updateTail (numSamples, delayTime);
}

void FxProcessor::mixReturns (juce::AudioBuffer<float>& mainBus, int numChannels, int numSamples,
                              bool audioOut, const juce::AudioBuffer<float>& duckKey)
{
    const auto delayLevel = read (values.delayLevel);
    const auto verbLevel = read (values.verbLevel);
    const auto outputs = juce::jmin (numChannels, 2);

    const auto sr = sampleRate;
    // One-pole coefficients with 5 ms attack and 150 ms release. At 48 kHz these are exp(-1/240) ≈
    // 0.9958 and exp(-1/7200) ≈ 0.99986.
    const auto duckAttack = (float) std::exp (-1.0 / (0.005 * sr));
    const auto duckRelease = (float) std::exp (-1.0 / (0.15 * sr));

    // Targets change once per block while the ramps advance per sample below, so a toggle fades
    // over 10 ms.
    delayReturnGain.setTargetValue (isMuted (delaySection) ? 0.0f : 1.0f);
    reverbReturnGain.setTargetValue (isMuted (reverbSection) ? 0.0f : 1.0f);
    audioOutGain.setTargetValue (audioOut ? 1.0f : 0.0f);

    // Ducking takes precedence; the gate gains apply only when the reverb is not ducked.
    const auto ducked = reverb.isDucked();
    const auto gated = reverb.isGated();
    const auto duckAmount = reverb.getDuckAmount();
    const auto* gateGains = reverb.getGateGains();
    const auto keyChannels = juce::jmin (outputs, duckKey.getNumChannels());
    // Samples past the key's length read as a zero key, so the envelope releases.
    const auto keySamples = duckKey.getNumSamples();

    const auto* delayLeft = delaySendBus.getReadPointer (0);
    const auto* delayRight = delaySendBus.getReadPointer (1);
    const auto* verbLeft = reverbSendBus.getReadPointer (0);
    const auto* verbRight = reverbSendBus.getReadPointer (1);
    auto* outLeft = outputs >= 1 ? mainBus.getWritePointer (0) : nullptr;
    auto* outRight = outputs >= 2 ? mainBus.getWritePointer (1) : nullptr;

    double delaySumLeft = 0.0, delaySumRight = 0.0, verbSumLeft = 0.0, verbSumRight = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        auto verbGain = 1.0f;

        if (ducked)
        {
            float key = 0.0f;

            if (i < keySamples)
                for (int channel = 0; channel < keyChannels; ++channel)
                    key = juce::jmax (key, std::abs (duckKey.getReadPointer (channel)[i]));

            // The attack coefficient applies while the key rises above the envelope, and the
            // release coefficient while it falls.
            const auto w = key > duckEnvelope ? duckAttack : duckRelease;
            duckEnvelope = (1.0f - w) * key + w * duckEnvelope;
            // Full duckAmount is reached once the envelope reaches 0.25. For example, an envelope
            // of 0.1 with duckAmount 0.5 gives 1 - 0.5 × 0.4 = 0.8.
            verbGain = 1.0f - duckAmount * juce::jlimit (0.0f, 1.0f, 4.0f * duckEnvelope);
        }
        else if (gated)
        {
            verbGain = gateGains[i];
        }

        // All four ramps advance every sample, even with no output channels, so their timing stays
        // tied to elapsed samples.
        const auto fade = resetFade.getNextValue();
        const auto output = audioOutGain.getNextValue();
        const auto delayGain = delayReturnGain.getNextValue() * delayLevel * output * fade;
        // resetFade scales both returns, so a requested clear fades out both effects together.
        const auto verbReturn = reverbReturnGain.getNextValue() * verbLevel * verbGain * output * fade;

        const auto dl = delayGain * delayLeft[i];
        const auto dr = delayGain * delayRight[i];
        const auto rl = verbReturn * verbLeft[i];
        const auto rr = verbReturn * verbRight[i];

        if (outLeft != nullptr)
            outLeft[i] += rl + dl;

        if (outRight != nullptr)
            outRight[i] += rr + dr;

        // Sums are kept in double so long blocks of small squares keep their precision.
        delaySumLeft += (double) (dl * dl);
        delaySumRight += (double) (dr * dr);
        verbSumLeft += (double) (rl * rl);
        verbSumRight += (double) (rr * rr);
    }

    // Each meter reports the RMS of the louder channel. For example, a sum of 2.56 over 256
    // samples gives sqrt(0.01) = 0.1.
    raiseMeter (delayMeter, (float) std::sqrt (juce::jmax (delaySumLeft, delaySumRight) / numSamples));
    raiseMeter (reverbMeter, (float) std::sqrt (juce::jmax (verbSumLeft, verbSumRight) / numSamples));
}

void FxProcessor::updateTail (int numSamples, float delayTimeSamples)
{
    const auto peak = juce::jmax (peakOf (delaySendBus, numSamples), peakOf (reverbSendBus, numSamples));

    // Any send this block, or still audible wet output, restarts the tail. For example, 48000 +
    // 12000 samples at 48 kHz with a 250 ms delay gives 60000.
    if (sendsActive || peak > sendThreshold)
    {
        tailSamples = (int) sampleRate + (int) delayTimeSamples; // one second plus the delay time
    }
    else if (tailSamples > 0)
    {
        // The count falls by whole blocks and stops at 0.
        tailSamples = juce::jmax (0, tailSamples - numSamples);

        // The reverb core's rounding keeps a faint limit cycle alive at large
        // sizes (and the shimmer loop feeds it): once the tail has run out,
        // clear what is left so the effects end in true silence instead of
        // freezing a residue that would resume with the next block.
        if (tailSamples == 0)
            reset();
    }
}
