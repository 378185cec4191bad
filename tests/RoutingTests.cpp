/*
 * Checks where a lane's sound leaves the processor when its audio output parameter picks a further
 * output bus: the five-millisecond crossfade when the choice changes, silence while the chosen bus
 * is disabled, the left channel on a mono main output, and the standalone build keeping everything
 * on the main output. Each test sets the bus layout before opening a HostSession, or calls
 * matchBusLayout after changing it, queues a kick hit, renders whole blocks and builds the
 * expected signal from the kick slot's own samples scaled by the known gains. Only the main output
 * carries the master gain; further outputs get the lane gain alone.
 */
#include "EngineTestSupport.h"

#include "plugin/ParameterLayout.h"

using namespace engine_test;

namespace
{
using Set = juce::AudioChannelSet;

// Lane volume 0.7; the main output adds the master volume's 0.5011872.
constexpr float laneGain = 0.7f;
constexpr float masterGain = 0.5011872f;
// 0.005 s × 44,100 Hz = 220.5 samples.
constexpr float rampSteps441 = 220.5f; // 5 ms at 44.1 kHz

// The main output (stereo unless given) and the listed further outputs enabled.
juce::AudioProcessor::BusesLayout layoutWith (std::initializer_list<int> enabledOutputs, Set main = Set::stereo())
{
    // Bus 0 is the main output; every further bus up to numOutputBuses is stereo if listed and
    // disabled otherwise. For example layoutWith ({ 2 }) gives a stereo main, a disabled bus 1 and
    // a stereo bus 2.
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (main);
    for (int bus = 1; bus < BrindleAudioProcessor::numOutputBuses; ++bus)
        layout.outputBuses.add (std::find (enabledOutputs.begin(), enabledOutputs.end(), bus) != enabledOutputs.end() ? Set::stereo() : Set::disabled());
    return layout;
}

// Output 3 (bus index 2) follows the main output's two channels in the process buffer.
constexpr int output3 = 2;
} // namespace

// makeProcessor (false) here and in the next tests, true in the standalone test.
TEST (Routing, AChangedOutputCrossfadesOverFiveMilliseconds)
{
    auto processor = makeProcessor (false);
    ASSERT_TRUE (processor->setBusesLayout (layoutWith ({ output3 })));
    HostSession session (*processor, 44100.0, 512);
    // Four channels: the main pair, then Output 3's pair; the disabled Output 2 takes none.
    ASSERT_EQ (session.output.size(), 4u);

    // Queues a hit on lane 0 with value 1 before the first block.
    processor->drumProcessor.pendingHits[0] = 1.0f;
    session.render (512);
    // The output changes between blocks, so the crossfade starts at sample 512; the next two
    // blocks cover 1,024 samples.
    setParameter (*processor, "drumkickaudioout", 2.0f);
    session.render (512, 2);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto kick = slotChannel (*processor, 0, 0, channel);
        std::vector<float> main (1024), aux (1024);
        for (size_t i = 0; i < 1024; ++i)
        {
            // The routing gain moves after the sample it was applied to.
            const auto moved = std::min (1.0f, (float) i / rampSteps441);
            // The main share carries the master gain; the Output 3 share does not.
            main[i] = kick[512 + i] * laneGain * masterGain * (1.0f - moved);
            aux[i] = kick[512 + i] * laneGain * moved;
        }

        // Compared from sample 512, where the crossfade begins.
        EXPECT_LT (largestDifference (session.output[(size_t) channel], main, 512), 1.0e-4f);
        EXPECT_LT (largestDifference (session.output[(size_t) (2 + channel)], aux, 512), 1.0e-4f) << "no master stage on Output 3";
    }
}

// Run with no reverb send and with a full one, so that the send's path is checked apart from the
// lane's own output.
TEST (Routing, ALaneOnADisabledOutputIsSilentUntilTheHostEnablesIt)
{
    for (const float reverbSend : { 0.0f, 1.0f })
    {
        auto processor = makeProcessor (false);
        // Only Output 2 (bus 1) is enabled, while the kick is sent to Output 3, which the layout
        // disables.
        ASSERT_TRUE (processor->setBusesLayout (layoutWith ({ 1 })));
        setParameter (*processor, "drumkickaudioout", 2.0f);
        setParameter (*processor, "drumkickverbsend", reverbSend);
        HostSession session (*processor, 44100.0, 512);

        processor->drumProcessor.pendingHits[0] = 1.0f;
        session.render (512, 4);

        // The largest magnitude on either main channel, measured against silence.
        const float mainLevel = std::max (largestDifference (session.output[0], {}), largestDifference (session.output[1], {}));
        // session.output[2] is the left channel of Output 2, the only enabled further bus.
        EXPECT_EQ (largestDifference (session.output[2], {}), 0.0f) << "never folded onto Output 2";
        if (reverbSend > 0.0f)
        {
            EXPECT_GT (mainLevel, 0.001f) << "the lane's reverb send still returns on the main output";
        }
        else
        {
            EXPECT_EQ (mainLevel, 0.0f);
        }

        // Enabling Output 3 between blocks, without a new prepare: the lane is
        // there at full gain from the first sample of the next block.
        ASSERT_TRUE (processor->setBusesLayout (layoutWith ({ 1, output3 })));
        // Brings the session's channel buffers in line with the new layout, so session.output[4]
        // and [5] become Output 3.
        session.matchBusLayout();
        // The next block's first sample in the kick's own timeline.
        const auto start = (size_t) session.position;
        session.render (512);

        for (int channel = 0; channel < 2; ++channel)
        {
            std::vector<float> expected (512);
            const auto kick = slotChannel (*processor, 0, 0, channel);
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i] = kick[start + i] * laneGain;

            EXPECT_LT (largestDifference (session.output[(size_t) (4 + channel)], expected, start), 1.0e-4f);
        }
    }
}

// With √2 scaling, pan -1 gives cos 0 × √2 = 1.4142136 on the left, pan 0 gives cos (π/4) × √2 =
// 1, and pan 1 gives cos (π/2) × √2 = 0.
TEST (Routing, AMonoMainOutputTakesTheLeftChannel)
{
    // Pan gains cos and sin of (pan + 1) π/4, times √2.
    for (const auto& [pan, leftGain] : { std::pair { -1.0f, 1.4142136f }, std::pair { 0.0f, 1.0f }, std::pair { 1.0f, 0.0f } })
    {
        auto processor = makeProcessor (false);
        // A mono main output and no further outputs, so the session has a single channel.
        ASSERT_TRUE (processor->setBusesLayout (layoutWith ({}, Set::mono())));
        setParameter (*processor, "drumkickpan", pan);
        HostSession session (*processor, 44100.0, 4096);
        ASSERT_EQ (session.output.size(), 1u);

        processor->drumProcessor.pendingHits[0] = 1.0f;
        session.render (4096);

        // The two lambdas give read position j and gain 1 for every sample j, so the expected
        // voice is the kick's left channel at the combined gain.
        const auto expected = expectedVoice (slotChannel (*processor, 0, 0, 0), laneGain * masterGain * leftGain, 4096,
                                             [] (int j) { return (double) j; }, [] (int) { return 1.0; });
        EXPECT_LT (largestDifference (session.output[0], expected), 1.0e-4f) << "pan " << pan;
    }
}

// Even with Output 3 enabled and the kick sent to it, the standalone build plays the kick on the
// main output at lane gain times master gain.
TEST (Routing, TheStandaloneBuildPlaysEveryLaneOnTheMainOutput)
{
    auto processor = makeProcessor (true);
    ASSERT_TRUE (processor->setBusesLayout (layoutWith ({ output3 })));
    setParameter (*processor, "drumkickaudioout", 2.0f);
    HostSession session (*processor, 44100.0, 512);

    processor->drumProcessor.pendingHits[0] = 1.0f;
    session.render (512);

    const auto expected = expectedVoice (slotChannel (*processor, 0, 0, 0), laneGain * masterGain, 512,
                                         [] (int j) { return (double) j; }, [] (int) { return 1.0; });
    EXPECT_LT (largestDifference (session.output[0], expected), 1.0e-4f);
    // session.output[2] is Output 3's left channel, which must stay silent.
    EXPECT_EQ (largestDifference (session.output[2], {}), 0.0f);
}
