#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fxtest;

namespace
{
// Fully wet, no tone filter, no crush, the global amount at 1.
struct DriveRig : FxRig
{
    explicit DriveRig (int shape = DriveStage::soft, double rate = 48000.0, int block = 512) : FxRig (rate, block)
    {
        set ("drumsatchar", (float) shape);
        set ("drumsatmix", 1.0f);
        set ("drumsattone", 1.0f);
        set ("drumsatcrush", 0.0f);
        set ("drumsatamt", 1.0f);
    }
};

Stereo constant (size_t length, float value)
{
    Stereo signal (length);
    std::fill (signal.left.begin(), signal.left.end(), value);
    std::fill (signal.right.begin(), signal.right.end(), value);
    return signal;
}

double mean (const std::vector<float>& x, size_t start, size_t end)
{
    double sum = 0.0;
    for (size_t i = start; i < end; ++i)
        sum += x[i];
    return sum / (double) (end - start);
}

// Energy of the one-sided spectrum without DC and the given bins, over one
// transform of a signal that is periodic in the window.
double spectrumEnergy (const std::vector<float>& x, size_t start, int order, const std::vector<int>& excluded)
{
    const auto size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data ((size_t) size * 2, 0.0f);
    std::copy (x.begin() + (long) start, x.begin() + (long) start + size, data.begin());
    fft.performFrequencyOnlyForwardTransform (data.data(), true);

    double energy = 0.0;

    for (int bin = 1; bin < size / 2; ++bin)
        if (std::find (excluded.begin(), excluded.end(), bin) == excluded.end())
            energy += (double) data[(size_t) bin] * data[(size_t) bin];

    return energy;
}
} // namespace

TEST (Drive, AmountAtOrBelowAThousandthLeavesTheBufferBitForBit)
{
    const auto input = noise (4096, 0.8f);

    DriveRig rig (DriveStage::hard);
    rig.set ("drumkickdrive", 0.001f);
    EXPECT_EQ (rig.renderLaneDrive (input, 0).left, input.left);

    // Just above, the curve is nearly linear but the oversampler's filters apply.
    rig.set ("drumkickdrive", 0.0011f);
    const auto processed = rig.renderLaneDrive (input, 0);
    EXPECT_NE (processed.left, input.left);
    EXPECT_LT (rms (processed.left) / rms (input.left), 1.01f);
}

TEST (Drive, MixZeroPassesTheDrySignalWithoutLatency)
{
    const auto input = noise (4096, 0.8f);

    DriveRig rig (DriveStage::fuzz);
    rig.set ("drumsatmix", 0.0f);
    rig.set ("drumsatcrush", 1.0f);
    rig.set ("drumsattone", 0.2f);
    rig.set ("drumsnaredrive", 1.0f);

    const auto out = rig.renderLaneDrive (input, 1);
    EXPECT_EQ (out.left, input.left);
    EXPECT_EQ (out.right, input.right);
}

TEST (Drive, CurvesMapSteadyInputs)
{
    struct Case
    {
        int shape;
        float amount;
        float input;
        float expected;
    };

    // At amount 1 the drive is 8: Hard clips above 1/9, Fold turns at 1/9 and 3/9.
    const Case cases[] {
        { DriveStage::hard, 1.0f, 0.2f, 1.0f },
        { DriveStage::hard, 1.0f, -0.2f, -1.0f },
        { DriveStage::hard, 1.0f, 0.05f, 0.45f },
        { DriveStage::hard, 0.5f, 0.2f, 0.6f },
        { DriveStage::soft, 1.0f, 0.5f, 0.9f },
        { DriveStage::soft, 1.0f, -0.25f, -0.75f },
        { DriveStage::fold, 1.0f, 1.0f / 9.0f, 1.0f },
        { DriveStage::fold, 1.0f, 2.0f / 9.0f, 0.0f },
        { DriveStage::fold, 1.0f, 3.0f / 9.0f, -1.0f },
        { DriveStage::fold, 1.0f, 5.0f / 9.0f, 1.0f },
        { 7, 1.0f, 0.5f, 0.9f }, // an unknown shape is Soft
    };

    for (const auto& c : cases)
    {
        DriveRig rig (c.shape);
        rig.set ("drumtomdrive", c.amount);
        const auto out = rig.renderLaneDrive (constant (4096, c.input), 5);

        EXPECT_NEAR (out.left.back(), c.expected, 1.0e-4f) << "shape " << c.shape << ", input " << c.input;
        EXPECT_NEAR (out.right.back(), c.expected, 1.0e-4f) << "shape " << c.shape << ", input " << c.input;
    }
}

TEST (Drive, FuzzAndDistortionRemoveTheirOffset)
{
    for (const auto shape : { DriveStage::fuzz, DriveStage::distortion })
    {
        DriveRig rig (shape);
        rig.set ("drumkickdrive", 1.0f);

        const auto out = rig.renderLaneDrive (sine (96000, 100.0, 48000.0, 0.9f), 0);
        EXPECT_NEAR (mean (out.left, 48000, 96000), 0.0, 0.01) << "shape " << shape;
        EXPECT_LT (peak (out), 2.5f) << "shape " << shape;
        EXPECT_GT (rms (out.left, 48000, 96000), 0.15f) << "shape " << shape;
    }

    // Distortion rectifies silence to -a, which must never reach the output:
    // not when the slot starts from a freshly reset oversampler, nor when the
    // shape switches over at full amount.
    DriveRig rig (DriveStage::soft);
    rig.set ("drumkickdrive", 1.0f);
    EXPECT_EQ (peak (rig.renderLaneDrive (Stereo (4096), 0)), 0.0f);
    rig.set ("drumsatchar", DriveStage::distortion);
    EXPECT_EQ (peak (rig.renderLaneDrive (Stereo (4096), 0)), 0.0f);

    DriveRig fresh (DriveStage::distortion);
    fresh.set ("drumkickdrive", 1.0f);
    EXPECT_EQ (peak (fresh.renderLaneDrive (Stereo (4096), 0)), 0.0f);
}

// Several lanes and the returns easily push the master past full scale; the
// Fuzz drive falls with the level but must not fall below linear.
TEST (Drive, FuzzStaysFiniteOnInputFarAboveFullScale)
{
    DriveRig rig (DriveStage::fuzz);
    rig.set ("drummasterdrive", 1.0f);

    const auto out = rig.renderMaster (sine (48000, 100.0, 48000.0, 4.0f));
    EXPECT_TRUE (allNormal (out));
    EXPECT_LT (peak (out), 2.5f);
    EXPECT_GT (rms (out.left, 24000), 0.3f);
}

TEST (Drive, FullCrushHoldsQuarterStepsForTwentyFourSamples)
{
    DriveRig rig;
    rig.set ("drumsatcrush", 1.0f);
    rig.set ("drumkickdrive", 1.0f);

    const auto out = rig.renderLaneDrive (sine (9600, 50.0, 48000.0, 0.3f), 0);
    std::vector<size_t> changes;

    for (size_t i = 0; i < out.size(); ++i)
    {
        ASSERT_EQ (out.left[i] * 4.0f, std::round (out.left[i] * 4.0f)) << i;

        if (i > 0 && ! juce::exactlyEqual (out.left[i], out.left[i - 1]))
            changes.push_back (i);
    }

    // The phase adds 1/24 in single precision, so a hold now and then comes a sample early.
    for (size_t c = 1; c < changes.size(); ++c)
    {
        const auto gap = changes[c] - changes[c - 1];
        EXPECT_GE (gap, 23u);
        EXPECT_LE (juce::jmin (gap % 24, 24 - gap % 24), 1u) << gap;
    }

    EXPECT_GT (changes.size(), 8u);
}

TEST (Drive, ToneIsALowPassFrom800HzUnlessAtTheTop)
{
    const auto levelAt = [] (float tone)
    {
        DriveRig rig;
        rig.set ("drumsattone", tone);
        rig.set ("drumkickdrive", 0.1f);
        return rig.renderLaneDrive (sine (9600, 10000.0, 48000.0, 0.01f), 0).left;
    };

    const auto open = levelAt (1.0f);
    EXPECT_EQ (levelAt (0.99f), open);

    // A 10 kHz tone under cut-offs of 800 Hz, 4 kHz and 10.5 kHz.
    const auto closed = rms (levelAt (0.0f), 4800);
    const auto half = rms (levelAt (0.5f), 4800);
    const auto most = rms (levelAt (0.8f), 4800);
    EXPECT_LT (closed, 0.15f * rms (open, 4800));
    EXPECT_LT (closed, half);
    EXPECT_LT (half, most);
    EXPECT_LT (most, rms (open, 4800));
}

TEST (Drive, OversamplingKeepsAliasesFarBelowNaiveShaping)
{
    // 5004 Hz sits on bin 427 of a 4096-point transform: the signal is periodic
    // in the window, so below 20 kHz every bin but the fundamental and the
    // 15 kHz third harmonic holds only aliases of the higher harmonics.
    constexpr int order = 12;
    constexpr int bin = 427;
    const auto input = sine (16384, bin * 48000.0 / 4096.0, 48000.0, 0.5f);

    DriveRig rig (DriveStage::soft);
    rig.set ("drumkickdrive", 0.5f); // drive 2
    const auto out = rig.renderLaneDrive (input, 0);

    std::vector<float> naive (input.size());
    for (size_t i = 0; i < naive.size(); ++i)
        naive[i] = 3.0f * input.left[i] / (1.0f + 2.0f * std::abs (input.left[i]));

    const auto aliasDb = [] (const std::vector<float>& x)
    {
        std::vector<int> excluded { bin, 3 * bin };
        for (int above20k = 1707; above20k < 2048; ++above20k)
            excluded.push_back (above20k);

        return 10.0 * std::log10 (spectrumEnergy (x, 8192, order, excluded) / spectrumEnergy (x, 8192, order, {}));
    };

    const auto oversampled = aliasDb (out.left);
    const auto direct = aliasDb (naive);
    EXPECT_LT (oversampled, -55.0);
    EXPECT_LT (oversampled, direct - 15.0) << "naive " << direct << " dB";
}

TEST (Drive, MutingTheSectionRampsTheAmountToZeroAndThenBypasses)
{
    DriveRig rig (DriveStage::hard, 48000.0, 64);
    rig.set ("drumkickdrive", 1.0f);

    const auto input = noise (64 * 20, 0.5f);
    const auto out = rig.renderLaneDrive (input, 0);
    EXPECT_NE (out.left, input.left);

    rig.fx.sectionMuted[FxProcessor::driveSection] = true;
    const auto muted = rig.renderLaneDrive (input, 0);

    // 480 samples of ramp in 64-sample steps: processed for 7 blocks, then untouched.
    const auto firstUntouched = (size_t) 64 * 7;
    EXPECT_NE (std::vector<float> (muted.left.begin() + 64 * 6, muted.left.begin() + 64 * 7),
               std::vector<float> (input.left.begin() + 64 * 6, input.left.begin() + 64 * 7));
    EXPECT_EQ (std::vector<float> (muted.left.begin() + (long) firstUntouched, muted.left.end()),
               std::vector<float> (input.left.begin() + (long) firstUntouched, input.left.end()));
}

TEST (Drive, MonoMasterIsDrivenAsOneSideAndMetersCountEveryUse)
{
    const auto input = sine (4096, 440.0, 48000.0, 0.7f);

    DriveRig stereo (DriveStage::soft);
    stereo.set ("drumsatmix", 0.5f);
    stereo.set ("drummasterdrive", 0.7f);
    const auto both = stereo.renderMaster (input, 2);

    DriveRig mono (DriveStage::soft);
    mono.set ("drumsatmix", 0.5f);
    mono.set ("drummasterdrive", 0.7f);
    const auto single = mono.renderMaster (input, 1);

    EXPECT_EQ (single.left, both.left);
    EXPECT_NE (single.left, input.left);

    // Wet energy of every slot lands in the drive meter; the page takes it with an exchange.
    const auto level = mono.fx.driveMeter.exchange (0.0f);
    EXPECT_GT (level, 0.1f);
    EXPECT_EQ (mono.fx.driveMeter.load(), 0.0f);
}
