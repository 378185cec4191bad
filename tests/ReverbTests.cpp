#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fxtest;

namespace
{
// The kick lane sends everything into the reverb; nothing goes to the delay.
struct ReverbRig : FxRig
{
    explicit ReverbRig (double rate = 48000.0, int block = 512) : FxRig (rate, block)
    {
        set ("drumkickverbsend", 1.0f);
        set ("drumverblevel", 1.0f);
        set ("drumverbmode", ReverbEffect::hall);
    }
};

size_t firstNonZero (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (! juce::exactlyEqual (x[i], 0.0f))
            return i;

    return x.size();
}

// Seconds from the loudest 20 ms window until the level stays 60 dB below it.
double decayTime (const Stereo& out, double rate)
{
    const auto window = (size_t) (0.02 * rate);
    std::vector<float> levels;

    for (size_t start = 0; start + window <= out.size(); start += window)
        levels.push_back (rms (out.left, start, start + window));

    const auto loudest = (size_t) std::distance (levels.begin(), std::max_element (levels.begin(), levels.end()));
    const auto floorLevel = levels[loudest] * 0.001f;
    auto last = loudest;

    for (size_t i = loudest; i < levels.size(); ++i)
        if (levels[i] > floorLevel)
            last = i;

    return (double) (last + 1 - loudest) * 0.02;
}
} // namespace

TEST (Reverb, PreDelayShiftsTheOnsetAndStopsAt200MsMinusFourSamples)
{
    // The core's shortest comb answers 1116 samples after its input at 44.1 kHz.
    const std::pair<float, size_t> cases[] { { 0.0f, 1116 }, { 100.0f, 1116 + 4410 }, { 200.0f, 1116 + 8816 } };

    for (const auto& [preDelayMs, onset] : cases)
    {
        ReverbRig rig (44100.0);
        rig.set ("drumverbpre", preDelayMs);
        const auto out = rig.renderSends (impulse (12000));

        EXPECT_EQ (firstNonZero (out.left), onset) << preDelayMs << " ms";
    }
}

TEST (Reverb, TailGrowsWithSizeAndDecayAndTheModesShapeIt)
{
    const auto tailOf = [] (int mode, float size, float decay)
    {
        ReverbRig rig;
        rig.set ("drumverbmode", (float) mode);
        rig.set ("drumverbsize", size);
        rig.set ("drumverbdecay", decay);
        return decayTime (rig.renderSends (impulse (8 * 48000)), 48000.0);
    };

    const auto smallHall = tailOf (ReverbEffect::hall, 0.2f, 0.5f);
    const auto largeHall = tailOf (ReverbEffect::hall, 0.9f, 0.5f);
    const auto darkHall = tailOf (ReverbEffect::hall, 0.9f, 0.0f);
    const auto largeRoom = tailOf (ReverbEffect::room, 1.0f, 1.0f);
    const auto smallPlate = tailOf (ReverbEffect::plate, 0.0f, 0.5f);

    EXPECT_GT (smallHall, 0.3);
    EXPECT_LT (smallHall, 1.2);
    EXPECT_GT (largeHall, 2.5);
    EXPECT_LT (largeHall, 6.0);
    EXPECT_LT (darkHall, largeHall);
    // Room at its largest (core size 0.55, damping 0.4) stays shorter than a large hall.
    EXPECT_LT (largeRoom, largeHall);
    // Plate never drops below core size 0.3.
    EXPECT_GT (smallPlate, tailOf (ReverbEffect::hall, 0.0f, 0.5f));
}

TEST (Reverb, MutingFadesOnlyTheReturnWhileTheReverbKeepsRinging)
{
    const int muteAt = 24064, unmuteAt = 48128; // block boundaries
    const auto input = impulse (72000);

    ReverbRig reference;
    const auto ringing = reference.renderSends (input);

    ReverbRig rig;
    const auto out = rig.renderSends (input, [&rig] (int start)
    {
        if (start == muteAt)
            rig.fx.sectionMuted[FxProcessor::reverbSection] = true;
        if (start == unmuteAt)
            rig.fx.sectionMuted[FxProcessor::reverbSection] = false;
    });

    // 10 ms at 48 kHz: a linear 480-sample fade.
    EXPECT_EQ (out.left[(size_t) muteAt - 1], ringing.left[(size_t) muteAt - 1]);
    EXPECT_NEAR (out.left[(size_t) muteAt + 239], ringing.left[(size_t) muteAt + 239] * 0.5f, 1.0e-6f);
    EXPECT_EQ (peak (out, (size_t) muteAt + 480, (size_t) unmuteAt), 0.0f);

    // Unmuted, the tail comes back where an unmuted reverb would be.
    EXPECT_NEAR (out.left[(size_t) unmuteAt + 239], ringing.left[(size_t) unmuteAt + 239] * 0.5f, 1.0e-6f);
    for (size_t i = (size_t) unmuteAt + 480; i < out.size(); ++i)
        ASSERT_EQ (out.left[i], ringing.left[i]) << i;
}

TEST (Reverb, BrightTakesTheLowsOutOfTheWetSignal)
{
    const auto lowLevel = [] (int mode)
    {
        ReverbRig rig;
        rig.set ("drumverbmode", (float) mode);
        const auto out = rig.renderSends (sine (48000, 60.0, 48000.0, 0.5f));
        return rms (out.left, 24000, 48000);
    };

    EXPECT_LT (lowLevel (ReverbEffect::bright), 0.25f * lowLevel (ReverbEffect::hall));
}

TEST (Reverb, GateClosesAfterItsHoldAndReopensWithinAMillisecond)
{
    ReverbRig rig;
    rig.set ("drumverbmode", ReverbEffect::gated);
    rig.set ("drumverbgate", 150.0f);

    // 100 ms of noise, silence, then a second burst at 600 ms.
    auto input = noise (48000, 0.5f);
    for (size_t i = 4800; i < 28800; ++i)
        input.left[i] = input.right[i] = 0.0f;

    const auto out = rig.renderSends (input);
    const auto lastLoud = [&input]
    {
        size_t last = 0;
        for (size_t i = 0; i < 4800; ++i)
            if (std::max (std::abs (input.left[i]), std::abs (input.right[i])) > 0.01f)
                last = i;
        return last;
    }();

    // Open through the 150 ms hold (7200 samples), then a 15 ms fall, applied
    // to the core's input and again to the return.
    const auto closing = lastLoud + 7200;
    const auto before = rms (out.left, closing - 480, closing);
    EXPECT_GT (before, 0.01f);
    EXPECT_LT (rms (out.left, closing + 4320, closing + 4800), before * 0.01f) << "90 ms into the fall";
    EXPECT_LT (peak (out, closing + 9600, 28800), 1.0e-5f);

    const auto reopened = rms (out.left, 28800 + 96, 28800 + 576);
    EXPECT_GT (reopened, 1.0e-4f);
    EXPECT_GT (reopened, 1000.0f * rms (out.left, 28800 - 480, 28800));
}

TEST (Reverb, DuckedReturnFollowsTheDrySignal)
{
    const auto input = impulse (48000);

    ReverbRig hall;
    const auto open = hall.renderSends (input);

    const auto duckedBy = [&input] (float key)
    {
        ReverbRig rig;
        rig.set ("drumverbmode", ReverbEffect::ducked);
        rig.set ("drumverbduck", 1.0f);
        rig.duckKey.clear();
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (rig.duckKey.getWritePointer (channel), key, rig.blockSize);
        return rig.renderSends (input);
    };

    // No dry signal: the return is the plain hall (same core, full width).
    EXPECT_EQ (duckedBy (0.0f).left, open.left);

    // A follower past 0.25 silences it; at 0.125 it halves it.
    EXPECT_EQ (peak (duckedBy (0.3f)), 0.0f);

    const auto half = duckedBy (0.125f);
    for (size_t i = 2000; i < 48000; i += 997)
        EXPECT_NEAR (half.left[i], 0.5f * open.left[i], 1.0e-3f * std::abs (open.left[i]) + 1.0e-9f) << i;
}

TEST (Reverb, ShimmerBufferHoldsAnEvenTwelveHundredthsOfASecond)
{
    const std::pair<double, int> cases[] { { 44100.0, 5292 }, { 48000.0, 5760 }, { 96000.0, 11520 }, { 22050.0, 2646 } };

    for (const auto& [rate, size] : cases)
    {
        ShimmerShifter shifter;
        shifter.prepare (rate);
        EXPECT_EQ (shifter.getSize(), size) << rate;
    }
}

// At size 1 and decay 1 the core loses only 2 % per comb pass and the shifter
// feeds its output back in: the loop must still die away, to exact zeros. At
// 44.1 kHz the loop once rang for ever at a third of the sample rate, loudest
// at size 0.
TEST (Reverb, ShimmerAtItsLongestDiesAwayToExactSilenceWithin30Seconds)
{
    juce::ScopedNoDenormals noDenormals; // as the render runs

    struct Case
    {
        double rate;
        float size;
        int seconds;
    };

    for (const auto& c : { Case { 44100.0, 1.0f, 30 }, Case { 48000.0, 1.0f, 30 }, Case { 44100.0, 0.0f, 5 } })
    {
        ReverbRig rig (c.rate);
        rig.set ("drumverbmode", ReverbEffect::shimmerMode);
        rig.set ("drumverbsize", c.size);
        rig.set ("drumverbdecay", 1.0f);
        rig.set ("drumverbshimmer", 1.0f);

        const auto second = (size_t) c.rate;
        const auto out = rig.renderSends (impulse (second * (size_t) c.seconds));

        size_t lastSound = 0;
        for (size_t i = 0; i < out.size(); ++i)
            if (! juce::exactlyEqual (out.left[i], 0.0f) || ! juce::exactlyEqual (out.right[i], 0.0f))
                lastSound = i;

        EXPECT_GT (peak (out, second / 2, second), 1.0e-3f) << c.rate << " Hz, size " << c.size << ": it rings";
        EXPECT_LT (lastSound, out.size() - second) << c.rate << " Hz, size " << c.size << ": last sound at "
                                                   << (double) lastSound / c.rate << " s";
    }
}
