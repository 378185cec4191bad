/*
 * Tests the delay effect. DelayEffect is driven directly to check how targetDelaySamples turns
 * mode, division, tempo and free milliseconds into samples, with its limits. Through an FxRig,
 * whose kick-lane send feeds the delay, the tests check where echoes land, the feedback loss and
 * tone, ping pong sides and its mono fallback, the glide on a time change, and the tape wobble and
 * saturation. A ramp input makes each output sample tell the read position, and window sums
 * compare the repeats.
 */
#include "FxTestSupport.h"

#include <gtest/gtest.h>

using namespace fxtest;

namespace
{
// The kick lane sends everything into the delay; nothing goes to the reverb.
struct DelayRig : FxRig
{
    // Full send and level, tone 1, no feedback, normal mode and division 6 (1/4). At 120 BPM and
    // 48 kHz that is an echo 24000 samples later.
    explicit DelayRig (double rate = 48000.0, int block = 512) : FxRig (rate, block)
    {
        set ("drumkickdelaysend", 1.0f);
        set ("drumdelaylevel", 1.0f);
        set ("drumdelaytone", 1.0f);
        set ("drumdelayfb", 0.0f);
        set ("drumdelaymode", DelayEffect::normal);
        set ("drumdelaytime", 6); // 1/4
    }
};

// Input whose value is its own sample index: the output then tells the read
// position, output(t) = t - delay(t).
Stereo ramp (size_t length)
{
    // Left and right both hold the sample index, so output(t) = t - delay(t) when the delay reads
    // between whole samples.
    Stereo signal (length);

    for (size_t i = 0; i < length; ++i)
        signal.left[i] = signal.right[i] = (float) i;

    return signal;
}

// Sums the samples in [centre - radius, centre + radius), 2 * radius of them; centre must be at
// least radius.
double windowSum (const std::vector<float>& x, size_t centre, size_t radius)
{
    double sum = 0.0;

    for (size_t i = centre - radius; i < centre + radius; ++i)
        sum += x[i];

    return sum;
}

// The same window as windowSum, but it sums squares, so it is zero only when every sample in it is
// zero.
double windowEnergy (const std::vector<float>& x, size_t centre, size_t radius)
{
    double sum = 0.0;

    for (size_t i = centre - radius; i < centre + radius; ++i)
        sum += (double) x[i] * x[i];

    return sum;
}
} // namespace

TEST (Delay, TargetTimeFollowsDivisionTempoAndFreeTime)
{
    struct Case
    {
        double rate;
        int mode;
        int division;
        double bpm;
        float freeMs;
        float expected;
    };

    // 1/4 at 120 BPM is 0.5 s (24000 samples); 1/16T is 0.125 * 2/3 s (4000); dotted 1/8 is 0.375
    // s (18000). A tempo of 0 or 5 BPM is treated as 20 BPM, where 1/16 is 0.75 s (36000), and
    // 1200 BPM as 999. Division -3 takes the first entry and 40 the last, 2 s at 120 BPM. 0.001 ms
    // at 96 kHz, 0.096 samples, is raised to 1.
    const Case cases[] {
        { 48000.0, DelayEffect::normal, 6, 120.0, 0.0f, 24000.0f },               // 1/4
        { 48000.0, DelayEffect::tape, 2, 120.0, 0.0f, 4000.0f },                  // 1/16T
        { 48000.0, DelayEffect::pingPong, 4, 120.0, 0.0f, 18000.0f },             // 1/8.
        { 44100.0, DelayEffect::free, 6, 120.0, 2000.0f, 88200.0f },
        { 44100.0, DelayEffect::free, 6, 120.0, 5.0f, 220.5f },
        { 48000.0, DelayEffect::normal, 11, 20.0, 0.0f, 4.0f * 48000.0f - 8.0f }, // 12 s, limited
        { 48000.0, DelayEffect::normal, 0, 0.0, 0.0f, 36000.0f },                 // 20 BPM
        { 48000.0, DelayEffect::normal, 0, 5.0, 0.0f, 36000.0f },                 // 20 BPM
        { 48000.0, DelayEffect::normal, 6, 1200.0, 0.0f, (float) (60.0 / 999.0 * 48000.0) },
        { 48000.0, DelayEffect::normal, -3, 120.0, 0.0f, 6000.0f },               // first entry
        { 48000.0, DelayEffect::normal, 40, 120.0, 0.0f, 96000.0f },              // last entry
        { 96000.0, DelayEffect::free, 0, 120.0, 0.001f, 1.0f },                   // at least 1 sample
    };

    for (const auto& c : cases)
    {
        DelayEffect delay;
        delay.prepare (c.rate);

        DelayEffect::Settings settings;
        settings.mode = c.mode;
        settings.divisionIndex = c.division;
        settings.bpm = c.bpm;
        settings.freeMs = c.freeMs;

        // EXPECT_FLOAT_EQ allows 4 ulps, so even the capped and tempo-limited values must come out
        // almost exactly.
        EXPECT_FLOAT_EQ (delay.targetDelaySamples (settings), c.expected)
            << "mode " << c.mode << ", division " << c.division << ", " << c.bpm << " BPM, " << c.rate << " Hz";
    }
}

TEST (Delay, EchoLandsOnTheTargetSampleOnceWithoutFeedback)
{
    DelayRig rig;
    // Without feedback, exactly one echo lands at sample 24000, at the input's own 0.5 on both
    // sides.
    auto out = rig.renderSends (impulse (60000, 0.5f));

    EXPECT_FLOAT_EQ (out.left[24000], 0.5f);
    EXPECT_FLOAT_EQ (out.right[24000], 0.5f);
    out.left[24000] = out.right[24000] = 0.0f;
    EXPECT_EQ (peak (out), 0.0f) << "one echo and nothing else";

    // A fractional time splits the echo between its two neighbours.
    DelayRig free (44100.0);
    // 5 ms at 44.1 kHz is 220.5 samples, halfway between 220 and 221, so each neighbour gets half
    // the impulse.
    free.set ("drumdelaymode", DelayEffect::free);
    free.set ("drumdelayfree", 5.0f);
    const auto split = free.renderSends (impulse (1024, 1.0f));

    EXPECT_FLOAT_EQ (split.left[220], 0.5f);
    EXPECT_FLOAT_EQ (split.left[221], 0.5f);
    EXPECT_EQ (peak (split, 0, 220), 0.0f);
    EXPECT_EQ (peak (split, 222), 0.0f);
}

TEST (Delay, RepeatsLoseTenPercentAtFullFeedbackAndTheToneDarkensThem)
{
    for (const auto tone : { 1.0f, 0.0f })
    {
        DelayRig rig;
        rig.set ("drumdelayfb", 1.0f);
        rig.set ("drumdelaytone", tone);
        const auto out = rig.renderSends (impulse (100000, 0.01f));

        // The loop filter keeps the area of each repeat; only the loop gain of 0.9 takes from it.
        const auto first = windowSum (out.left, 24000, 2000);
        // 100000 samples hold echoes at 24000, 48000 and 72000; each 4000-sample window catches a
        // whole repeat even after the tone filter spreads it.
        EXPECT_NEAR (first, 0.01, 1.0e-7);
        // Each pass through the loop keeps 0.9 of the area: 0.9 for the second repeat, 0.81 for
        // the third.
        EXPECT_NEAR (windowSum (out.left, 48000, 2000) / first, 0.9, 1.0e-4) << "tone " << tone;
        EXPECT_NEAR (windowSum (out.left, 72000, 2000) / first, 0.81, 1.0e-4) << "tone " << tone;

        const auto secondPeak = peak (out, 47000, 49000);

        // At tone 1 the second repeat stays sharp; at tone 0 the same area is spread so thin that
        // its peak stays under 0.001.
        if (tone > 0.5f)
            EXPECT_GT (secondPeak, 0.005f);
        else
            EXPECT_LT (secondPeak, 0.001f) << "a 400 Hz loop filter smears the repeat";
    }
}

TEST (Delay, PingPongAlternatesSidesAndFallsBackToNormalOnAMonoOutput)
{
    DelayRig rig;
    rig.set ("drumdelaymode", DelayEffect::pingPong);
    rig.set ("drumdelayfb", 1.0f);

    auto input = impulse (100000, 0.5f);
    // The mono sum of 0.5 and 0 enters the delay, so the first echo is 0.25, on the left only.
    input.right[0] = 0.0f; // one side only: it still enters as a mono sum
    const auto out = rig.renderSends (input);

    EXPECT_FLOAT_EQ (out.left[24000], 0.25f);
    EXPECT_EQ (out.right[24000], 0.0f);

    // The repeats then alternate: the second only on the right, the third only on the left.
    const auto second = windowEnergy (out.right, 48000, 2000);
    EXPECT_GT (second, 0.0);
    EXPECT_EQ (windowEnergy (out.left, 48000, 2000), 0.0);

    EXPECT_GT (windowEnergy (out.left, 72000, 2000), 0.0);
    EXPECT_EQ (windowEnergy (out.right, 72000, 2000), 0.0);

    // On a one-channel output Ping Pong behaves exactly like Normal.
    const auto monoRun = [&input] (int mode)
    {
        // The rig renders the delay with a single main output channel.
        DelayRig mono;
        mono.mainChannels = 1;
        mono.set ("drumdelaymode", mode);
        mono.set ("drumdelayfb", 1.0f);
        return mono.renderSends (input).left;
    };

    // The two modes must match sample for sample.
    EXPECT_EQ (monoRun (DelayEffect::pingPong), monoRun (DelayEffect::normal));
}

TEST (Delay, StartsAtItsTimeAndGlidesOver80MsOnAChange)
{
    DelayRig rig;
    // 48128 = 94 * 512, so the change falls between two blocks.
    const int change = 48128; // a block boundary
    const auto out = rig.renderSends (ramp (72000), [&rig, change] (int start)
    {
        // The callback runs before each block with that block's first sample index.
        if (start == change)
            rig.set ("drumdelaytime", 3); // 1/8: 24000 -> 12000 samples
    });

    // With the ramp input, t minus the output at t is the delay at t.
    const auto delayAt = [&out] (int t) { return (float) t - out.left[(size_t) t]; };

    // The first block after a reset begins at the target, without a glide from 0.
    EXPECT_NEAR (delayAt (24000), 24000.0f, 0.02f);
    EXPECT_NEAR (delayAt (change - 1), 24000.0f, 0.02f);

    // 80 ms = 3840 steps at 48 kHz.
    EXPECT_NEAR (delayAt (change + 1919), 18000.0f, 0.05f);
    // 1919 samples after the change, half of the 3840 steps, the delay must be at 18000, midway
    // between 24000 and 12000, so the glide is linear. From step 3840 on it holds 12000.
    EXPECT_NEAR (delayAt (change + 3839), 12000.0f, 0.05f);
    EXPECT_NEAR (delayAt (change + 10000), 12000.0f, 0.05f);
}

TEST (Delay, TapeWobblesTheTimeByTwoTenthsOfAPercentAtHalfAHertz)
{
    DelayRig rig;
    rig.set ("drumdelaymode", DelayEffect::tape);
    rig.set ("drumdelaytime", 3); // 1/8 at 120 BPM: 12000 samples
    const auto out = rig.renderSends (ramp (96000));

    const auto delayAt = [&out] (int t) { return (float) t - out.left[(size_t) t]; };

    // 0.2% of 12000 samples is 24. At 0.5 Hz one cycle takes 2 s: the peak comes at 0.5 s, the
    // zero crossing at 1 s and the trough at 1.5 s.
    EXPECT_NEAR (delayAt (24000), 12024.0f, 0.1f);  // 0.5 s: wobble at +1
    EXPECT_NEAR (delayAt (48000), 12000.0f, 0.1f);  // 1 s: through 0
    EXPECT_NEAR (delayAt (72000), 11976.0f, 0.1f);  // 1.5 s: wobble at -1
}

TEST (Delay, TapeFeedbackSaturatesBelowOneOverOnePointThree)
{
    DelayRig rig;
    rig.set ("drumdelaymode", DelayEffect::tape);
    rig.set ("drumdelaytime", 0); // 1/16: many repeats
    rig.set ("drumdelayfb", 1.0f);

    const auto out = rig.renderSends (noise (96000, 1.0f));

    // The bound 1 + 1/1.3 is about 1.769. A peak above 0.9 shows the noise does pass through the
    // delay.
    EXPECT_LE (peak (out), 1.0f + 1.0f / 1.3f);
    EXPECT_GT (peak (out), 0.9f);
}
