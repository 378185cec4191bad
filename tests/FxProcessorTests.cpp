#include "FxTestSupport.h"

#include <gtest/gtest.h>

using namespace fxtest;

namespace
{
// Delay (1/4 at 120 BPM: 24000 samples at 48 kHz, no feedback) and reverb,
// both fed by the kick lane.
struct SendRig : FxRig
{
    explicit SendRig (double rate = 48000.0, int block = 512) : FxRig (rate, block)
    {
        set ("drumkickdelaysend", 1.0f);
        set ("drumkickverbsend", 1.0f);
        set ("drumdelayfb", 0.0f);
        set ("drumdelaytime", 6);
        set ("drumdelaylevel", 1.0f);
        set ("drumverblevel", 1.0f);
    }
};

// Every effect on, as hard as it goes.
void turnEverythingOn (FxRig& rig)
{
    for (const auto* id : { "drumkickdelaysend", "drumkickverbsend", "drumkickdrive", "drummasterdrive",
                            "drummasterdelaysend", "drummasterverbsend", "drumdelayfb", "drumverbsize",
                            "drumverbdecay", "drumverbshimmer", "drumsatcrush", "drummastercomp" })
        rig.set (id, 1.0f);

    rig.set ("drumdelaymode", DelayEffect::tape);
    rig.set ("drumverbmode", ReverbEffect::shimmerMode);
    rig.set ("drumsatchar", DriveStage::fuzz);
    rig.set ("drumsattone", 0.5f);
}

// Sets every parameter to the start or the end of its range.
void setAllTo (FxRig& rig, bool rangeEnd)
{
    for (auto* parameter : rig.host.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            rig.set (ranged->getParameterID(), rangeEnd ? ranged->getNormalisableRange().end
                                                        : ranged->getNormalisableRange().start);
}
} // namespace

TEST (FxProcessor, TailCountsOneSecondPlusTheDelayFromTheLastSoundingBlock)
{
    SendRig rig;
    rig.set ("drumkickverbsend", 0.0f);
    auto& fx = rig.fx;
    juce::AudioBuffer<float> main (2, 512);
    // The render adds a lane's sends only while the lane sounds.
    const auto runBlock = [&] (float laneGain)
    {
        fx.prepareBlock (512);
        if (laneGain > 0.0f)
            fx.addLaneSends (rig.laneBuffer, 0, laneGain, 512);
        main.clear();
        fx.processEffects (main, 2, 512, 120.0, true, rig.duckKey);
    };

    rig.laneBuffer.clear();
    rig.laneBuffer.setSample (0, 0, 1.0f);
    rig.laneBuffer.setSample (1, 0, 1.0f);

    // A send product of exactly 0.0001 adds nothing and keeps nothing alive.
    runBlock (0.0001f);
    EXPECT_EQ (fx.tailSamples, 0);
    EXPECT_EQ (main.getMagnitude (0, 512), 0.0f);

    runBlock (1.0f);
    EXPECT_EQ (fx.tailSamples, 48000 + 24000);

    runBlock (0.0f);
    EXPECT_EQ (fx.tailSamples, 72000 - 512);

    // The echo at sample 24000 (block 46) still rings on the delay's bus.
    for (int block = 2; block < 46; ++block)
        runBlock (0.0f);
    EXPECT_EQ (fx.tailSamples, 72000 - 45 * 512);
    runBlock (0.0f);
    EXPECT_EQ (fx.tailSamples, 72000);
    EXPECT_GT (main.getMagnitude (0, 512), 0.5f);

    for (int block = 0; block < 140; ++block)
        runBlock (0.0f);
    EXPECT_EQ (fx.tailSamples, 72000 - 140 * 512);

    for (int block = 0; block < 5; ++block)
        runBlock (0.0f);
    EXPECT_EQ (fx.tailSamples, 0);
}

TEST (FxProcessor, SectionMutesAndSoundOutFadeTheirReturnsIn10Ms)
{
    const auto input = noise (48000, 0.5f);
    const int muteAt = 24064;

    SendRig reverbOnly;
    reverbOnly.set ("drumkickdelaysend", 0.0f);
    const auto verb = reverbOnly.renderSends (input);

    SendRig rig;
    const auto out = rig.renderSends (input, [&rig] (int start)
    {
        if (start == muteAt)
            rig.fx.sectionMuted[FxProcessor::delaySection] = true;
    });

    EXPECT_NE (out.left[(size_t) muteAt + 100], verb.left[(size_t) muteAt + 100]);
    for (size_t i = (size_t) muteAt + 480; i < out.size(); ++i)
        ASSERT_EQ (out.left[i], verb.left[i]) << "only the reverb is left, " << i;

    // Sound off fades both returns, though the effects keep running.
    SendRig silent;
    const auto faded = silent.renderSends (input, [&silent] (int start) { silent.audioOut = start < muteAt; });
    EXPECT_GT (peak (faded, (size_t) muteAt - 480, (size_t) muteAt), 0.01f);
    EXPECT_EQ (peak (faded, (size_t) muteAt + 480), 0.0f);

    // The meters hold their maxima until the page takes them; a state load
    // turns every section back on.
    EXPECT_GT (rig.fx.delayMeter.exchange (0.0f), 0.01f);
    EXPECT_GT (rig.fx.reverbMeter.exchange (0.0f), 0.01f);
    EXPECT_EQ (rig.fx.delayMeter.load(), 0.0f);

    rig.fx.sectionMuted[FxProcessor::compressorSection] = true;
    rig.fx.clearSectionMutes();
    for (const auto& muted : rig.fx.sectionMuted)
        EXPECT_FALSE (muted.load());
}

TEST (FxProcessor, AResetRequestWhileRingingFadesTheReturnsThenClearsTheEffects)
{
    const int requestAt = 24576; // the first echo sounds from 24000 on
    SendRig reference;
    reference.set ("drumdelayfb", 1.0f);
    const auto input = impulse (96000, 0.5f);
    const auto ringing = reference.renderSends (input);

    SendRig rig;
    rig.set ("drumdelayfb", 1.0f);
    const auto out = rig.renderSends (input, [&rig] (int start)
    {
        if (start == requestAt)
            rig.fx.resetRequested = true;
    });

    EXPECT_EQ (out.left[(size_t) requestAt - 1], ringing.left[(size_t) requestAt - 1]);
    EXPECT_NEAR (out.left[(size_t) requestAt + 239], 0.5f * ringing.left[(size_t) requestAt + 239], 1.0e-7f);
    EXPECT_GT (peak (ringing, (size_t) requestAt + 480), 0.01f);
    EXPECT_EQ (peak (out, (size_t) requestAt + 480), 0.0f) << "delay and reverb cleared";

    // The returns are back at full gain: a new hit sounds as on fresh effects.
    SendRig fresh;
    fresh.set ("drumdelayfb", 1.0f);
    const auto hit = impulse (30000, 0.5f);
    EXPECT_EQ (rig.renderSends (hit).left, fresh.renderSends (hit).left);
}

TEST (FxProcessor, AMonoMainBusFeedsBothSendsAndTakesTheLeftReturns)
{
    const auto returnsOf = [] (int channels)
    {
        FxRig rig;
        rig.set ("drummasterverbsend", 1.0f);
        rig.set ("drummasterdelaysend", 1.0f);
        rig.set ("drumdelaymode", DelayEffect::pingPong);
        juce::AudioBuffer<float> main (channels, 512);
        std::vector<float> left;

        for (int block = 0; block < 100; ++block)
        {
            rig.fx.prepareBlock (512);
            main.clear();
            if (block == 0)
                for (int channel = 0; channel < channels; ++channel)
                    main.setSample (channel, 0, 0.5f);

            rig.fx.addMasterSends (main, channels, 512);
            rig.fx.processEffects (main, channels, 512, 120.0, true, rig.duckKey);
            left.insert (left.end(), main.getReadPointer (0), main.getReadPointer (0) + 512);
        }

        return left;
    };

    // A mono bus sums both sends into the reverb like a centred stereo bus, and
    // Ping Pong cannot run on it: only the stereo run sends echoes right.
    const auto mono = returnsOf (1);
    const auto stereo = returnsOf (2);
    EXPECT_NEAR (rms (mono, 1, 18000), rms (stereo, 1, 18000), 1.0e-6f);
    EXPECT_GT (rms (mono, 18000), rms (stereo, 18000));
}

TEST (FxProcessor, ZeroLengthAndLongerBlocksAreHandled)
{
    const auto input = noise (8192, 0.8f);

    FxRig plain (48000.0, 1024);
    turnEverythingOn (plain);
    const auto expected = plain.renderChain (input);

    // Prepared for 256 but driven with 1024: the buffers grow at the first block.
    FxRig grown (48000.0, 256);
    turnEverythingOn (grown);
    grown.laneBuffer.setSize (2, 1024);
    grown.blockSize = 1024;
    EXPECT_EQ (grown.renderChain (input).left, expected.left);

    // Empty blocks between the blocks change nothing.
    FxRig gaps (48000.0, 1024);
    turnEverythingOn (gaps);
    juce::AudioBuffer<float> empty (2, 1024);
    const auto tail = gaps.fx.tailSamples;
    gaps.fx.prepareBlock (0);
    gaps.fx.addLaneSends (empty, 0, 1.0f, 0);
    gaps.fx.processLaneDrive (empty, 0, 0);
    gaps.fx.addMasterSends (empty, 2, 0);
    gaps.fx.processEffects (empty, 2, 0, 120.0, true, empty);
    gaps.fx.processMasterDrive (empty, 2, 0);
    gaps.fx.processMasterCompressor (empty, 2, 0);
    EXPECT_EQ (gaps.fx.tailSamples, tail);
    EXPECT_EQ (gaps.renderChain (input).left, expected.left);
}

TEST (FxProcessor, TheAudioPathDoesNotAllocate)
{
    FxRig rig (48000.0, 512);
    turnEverythingOn (rig);

    const auto input = noise (512, 0.9f);
    juce::AudioBuffer<float> main (2, 512), lanes (2, 512);
    lanes.copyFrom (0, 0, input.left.data(), 512);
    lanes.copyFrom (1, 0, input.right.data(), 512);

    auto* delayMode = rig.host.parameters.getRawParameterValue ("drumdelaymode");
    auto* verbMode = rig.host.parameters.getRawParameterValue ("drumverbmode");
    auto* driveShape = rig.host.parameters.getRawParameterValue ("drumsatchar");

    AllocationCounter allocations;

    for (int block = 0; block < 64; ++block)
    {
        // Walk through every mode on the way.
        delayMode->store ((float) (block % 4));
        verbMode->store ((float) (block % 7));
        driveShape->store ((float) (block % 5));
        rig.fx.sectionMuted[(size_t) (block / 8) % 4] = block % 16 < 8;
        if (block == 40)
            rig.fx.resetRequested = true;

        const auto n = block % 3 == 0 ? 512 : 64 + block;
        rig.fx.prepareBlock (n);
        for (int lane = 0; lane < numLanes; ++lane)
        {
            rig.fx.processLaneDrive (lanes, lane, n);
            rig.fx.addLaneSends (lanes, lane, 0.5f, n);
        }
        main.makeCopyOf (lanes, true);
        rig.fx.addMasterSends (main, 2, n);
        rig.fx.processEffects (main, 2, n, 120.0, true, lanes);
        rig.fx.processMasterDrive (main, 2, n);
        rig.fx.processMasterCompressor (main, 2, n);
    }

    EXPECT_EQ (allocations.count(), 0);
}

// Silence, full-scale noise and every parameter at either end of its range,
// at the usual rates: nothing may turn into NaN, infinity or a subnormal.
// Silence and noise run without flush-to-zero; decaying tails run as the
// render runs them, with denormals flushed.
TEST (FxProcessor, OutputStaysFiniteAndNormalAtTheExtremes)
{
    const auto loud = noise (48000, 1.0f);

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int setting = 0; setting < 4; ++setting)
        {
            FxRig rig (rate, 512);

            if (setting == 0)
                turnEverythingOn (rig);
            else if (setting == 3)
            {
                turnEverythingOn (rig);
                rig.set ("drumdelaymode", 9.0f);
                rig.set ("drumverbmode", -2.0f);
                rig.set ("drumsatchar", 12.0f);
                rig.set ("drumdelaytime", 99.0f);
                rig.bpm = 0.0;
            }
            else
                setAllTo (rig, setting == 1);

            const auto what = juce::String (rate) + " Hz, setting " + juce::String (setting);
            EXPECT_EQ (peak (rig.renderChain (Stereo (4800))), 0.0f) << what << ", silence first";
            EXPECT_TRUE (allNormal (rig.renderChain (loud))) << what << ", noise";

            juce::ScopedNoDenormals noDenormals;
            EXPECT_TRUE (allNormal (rig.renderChain (Stereo ((size_t) rate * 2)))) << what << ", tail";
        }
    }
}
