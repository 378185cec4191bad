#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fxtest;

namespace
{
// Amount 1 (threshold -20 dB), ratio 4, 10 ms attack, 100 ms release, fully wet.
struct CompressorRig : FxRig
{
    CompressorRig() : FxRig (48000.0, 512)
    {
        set ("drummastercomp", 1.0f);
        set ("drummastercompratio", 4.0f);
        set ("drummastercompatk", 10.0f);
        set ("drummastercomprel", 100.0f);
        set ("drummastercompmix", 1.0f);
    }
};

// At amount 1 and ratio 4: 14.5 dB of eased headroom * 0.75 + 1 dB.
constexpr float makeUpDb = 11.875f;

float toDb (float gain)
{
    return 20.0f * std::log10 (gain);
}

Stereo level (size_t length, float magnitude, bool alternate = false, bool opposite = false)
{
    Stereo signal (length);

    for (size_t i = 0; i < length; ++i)
    {
        const auto x = alternate && (i / 48) % 2 == 1 ? -magnitude : magnitude;
        signal.left[i] = x;
        signal.right[i] = opposite ? -x : x;
    }

    return signal;
}
} // namespace

// A steady -8 dB detector level is 12 dB over the threshold: 9 dB of reduction
// at ratio 4. The per-sample detector needs a constant magnitude (DC or a
// square) to sit there; a sine settles lower.
TEST (Compressor, ConstantMagnitudeAtMinus8DbSettlesAtNineDbOfReduction)
{
    const auto x = std::pow (10.0f, -8.0f / 20.0f);

    for (const auto square : { false, true })
    {
        CompressorRig rig;
        const auto out = rig.renderMaster (level (48000, x, square));

        EXPECT_NEAR (toDb (std::abs (out.left.back()) / x), makeUpDb - 9.0f, 0.001f) << "square " << square;
        EXPECT_NEAR (toDb (std::abs (out.right.back()) / x), makeUpDb - 9.0f, 0.001f) << "square " << square;
        EXPECT_NEAR (rig.fx.compMeter.load(), 9.0f, 0.001f);
    }
}

TEST (Compressor, AttackAndReleaseFollowTheirTimeConstants)
{
    const auto loud = std::pow (10.0f, -8.0f / 20.0f);
    const auto quiet = 0.001f; // -60 dB: below the knee, no reduction wanted

    Stereo input (48000 * 2);
    for (size_t i = 0; i < input.size(); ++i)
        input.left[i] = input.right[i] = i >= 4800 && i < 52800 ? loud : quiet;

    CompressorRig rig;
    const auto out = rig.renderMaster (input);
    const auto reductionAt = [&] (size_t i) { return makeUpDb - toDb (out.left[i] / input.left[i]); };

    EXPECT_NEAR (reductionAt (4799), 0.0f, 1.0e-4f);
    // One time constant (480 samples) after the step: 1 - 1/e of the 9 dB.
    EXPECT_NEAR (reductionAt (4800 + 479), 9.0f * (1.0f - std::exp (-1.0f)), 0.01f);
    EXPECT_NEAR (reductionAt (52799), 9.0f, 0.001f);
    // 100 ms after the drop: 1/e of it is left.
    EXPECT_NEAR (reductionAt (52800 + 4799), 9.0f * std::exp (-1.0f), 0.01f);
}

TEST (Compressor, AmountZeroLeavesTheBusUntouchedAndRestartsFromNoReduction)
{
    const auto input = noise (4096, 0.9f);

    CompressorRig rig;
    rig.set ("drummastercomp", 0.0f);
    EXPECT_EQ (rig.renderMaster (input).left, input.left);

    // Compress hard, switch off for a block, switch on: as if it were new.
    const auto loud = level (4096, 0.9f);
    rig.set ("drummastercomp", 1.0f);
    rig.renderMaster (loud);
    rig.set ("drummastercomp", 0.0f);
    rig.renderMaster (level (512, 0.9f));
    rig.set ("drummastercomp", 1.0f);

    CompressorRig fresh;
    EXPECT_EQ (rig.renderMaster (loud).left, fresh.renderMaster (loud).left);
}

TEST (Compressor, OppositeSidesAndRatioOneGetOnlyTheMakeUp)
{
    const auto x = 0.9f;

    CompressorRig rig;
    const auto opposite = rig.renderMaster (level (4096, x, false, true));
    EXPECT_NEAR (toDb (opposite.left.back() / x), makeUpDb, 0.001f);
    EXPECT_NEAR (toDb (-opposite.right.back() / x), makeUpDb, 0.001f);

    CompressorRig linear;
    linear.set ("drummastercompratio", 1.0f);
    const auto out = linear.renderMaster (level (4096, x));
    for (size_t i = 0; i < out.size(); i += 511)
        EXPECT_NEAR (toDb (out.left[i] / x), 1.0f, 0.001f) << i;
}

TEST (Compressor, MixZeroAndMutingLeaveTheInput)
{
    const auto input = noise (4096, 0.9f);

    CompressorRig dry;
    dry.set ("drummastercompmix", 0.0f);
    EXPECT_EQ (dry.renderMaster (input).left, input.left);
    EXPECT_EQ (dry.fx.compMeter.load(), 0.0f);

    // Muting fades the wet share out over 10 ms (480 samples).
    CompressorRig rig;
    const auto loud = level (4096, 0.9f);
    const auto wet = rig.renderMaster (loud).left.back();
    rig.fx.sectionMuted[FxProcessor::compressorSection] = true;
    const auto out = rig.renderMaster (loud);

    EXPECT_NEAR (out.left[239], 0.5f * wet + 0.5f * 0.9f, 0.01f);
    for (size_t i = 480; i < out.size(); ++i)
        ASSERT_EQ (out.left[i], 0.9f) << i;
}
