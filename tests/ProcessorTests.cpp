/*
 * Checks the processor from a host's point of view: its fixed answers to host queries, its nine
 * output buses and which layouts it accepts, the bit mask of enabled outputs, how the scene and
 * lane-output parameters reach the drum engine, the standalone transport, and silent output when
 * no lane plays. Helpers build output-only bus layouts and set parameters in their own units. A
 * wrapper constructs a processor flagged as standalone; the flag is static, so it is set only
 * around the constructor.
 */
#include "plugin/BrindleAudioProcessor.h"
#include "plugin/ParameterLayout.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Builds a layout with no input buses and one output bus per given set, in order; an empty list
// gives a layout with no buses at all.
juce::AudioProcessor::BusesLayout outputs (std::initializer_list<Set> sets)
{
    juce::AudioProcessor::BusesLayout layout;
    for (const auto& set : sets)
        layout.outputBuses.add (set);
    return layout;
}

// Takes the value in the parameter's own range, such as scene 16, and maps it to 0..1 before
// notifying, so listeners see the same change host automation would make. On an unknown id,
// ASSERT_NE returns only from this helper, and the calling test goes on.
void setParameter (BrindleAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

struct StandaloneProcessor
{
    StandaloneProcessor()
    {
        // The wrapper type is read while the processor is constructed, so it is set just before
        // make_unique and cleared right after; otherwise every later processor in the test binary
        // would also be created as standalone.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<BrindleAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    std::unique_ptr<BrindleAudioProcessor> processor;
};
} // namespace

TEST (Processor, AnswersTheHostsQuestions)
{
    BrindleAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Brindle");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 4.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

TEST (Processor, DeclaresNineStereoOutputs)
{
    BrindleAudioProcessor processor;
    // There are no input buses, one enabled stereo main output, and eight disabled stereo outputs
    // numbered from 2.
    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 9);

    EXPECT_EQ (processor.getBus (false, 0)->getName(), "1 (Main)");
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabled());
    EXPECT_EQ (processor.getBus (false, 0)->getLastEnabledLayout(), Set::stereo());

    for (int bus = 1; bus < 9; ++bus)
    {
        EXPECT_EQ (processor.getBus (false, bus)->getName(), "Output " + juce::String (bus + 1));
        EXPECT_FALSE (processor.getBus (false, bus)->isEnabled());
        EXPECT_EQ (processor.getBus (false, bus)->getDefaultLayout(), Set::stereo());
    }

    // Only the main output is enabled by default, so only bit 0 of the mask is set.
    EXPECT_EQ (processor.updateActiveBusMask(), 1);
}

TEST (Processor, AcceptsOnlyTheSupportedLayouts)
{
    BrindleAudioProcessor processor;
    const auto off = Set::disabled();
    const auto stereo = Set::stereo();
    const auto mono = Set::mono();

    auto withInput = outputs ({ stereo });
    withInput.inputBuses.add (stereo);

    auto disabledInput = outputs ({ stereo });
    disabledInput.inputBuses.add (off);

    // The main output may be stereo or mono, but not off or LCR. Any input bus is refused, even a
    // disabled one. Further outputs may be stereo or off but not mono. A tenth output bus is
    // refused.
    const std::pair<juce::AudioProcessor::BusesLayout, bool> cases[] {
        { outputs ({ stereo }), true },
        { outputs ({ mono }), true },
        { outputs ({ off }), false },
        { outputs ({ Set::createLCR() }), false },
        { outputs ({}), false },
        { withInput, false },
        { disabledInput, false },
        { outputs ({ stereo, off, stereo }), true },
        { outputs ({ stereo, stereo, mono }), false },
        { outputs ({ mono, stereo, stereo, stereo, stereo, stereo, stereo, stereo, stereo }), true },
        { outputs ({ stereo, off, off, off, off, off, off, off, off, off }), false },
    };

    // The index in the failure message names the case that failed.
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (processor.isBusesLayoutSupported (cases[i].first), cases[i].second) << "case " << i;
}

TEST (Processor, ActiveBusMaskFollowsEnabledStereoOutputs)
{
    const auto stereo = Set::stereo();
    const auto off = Set::disabled();
    // Buses 0, 1 and 4 are enabled, so the mask is 1 + 2 + 16 = 19.
    const auto layout = outputs ({ stereo, stereo, off, off, stereo, off, off, off, off });

    BrindleAudioProcessor plugin;
    ASSERT_TRUE (plugin.setBusesLayout (layout));
    EXPECT_EQ (plugin.updateActiveBusMask(), 19);
    EXPECT_EQ (plugin.activeBusMask.load(), 19);

    // The mask is still 19 after prepareToPlay with the same layout.
    plugin.prepareToPlay (48000.0, 256);
    EXPECT_EQ (plugin.activeBusMask.load(), 19);

    StandaloneProcessor standalone;
    ASSERT_TRUE (standalone.processor->setBusesLayout (layout));
    // A standalone processor counts only the main output, whatever the layout, so its mask is 1.
    EXPECT_EQ (standalone.processor->updateActiveBusMask(), 1);
}

TEST (Processor, SceneParameterForcesTheEngineScene)
{
    BrindleAudioProcessor processor;
    auto& forced = processor.drumProcessor.pendingHostScene;
    // -1 means that no scene is forced.
    EXPECT_EQ (forced.load(), -1);

    // The parameter counts scenes from 1 and the engine counts from 0, so 16 becomes 15 and 1
    // becomes 0.
    setParameter (processor, "drumscene", 16.0f);
    EXPECT_EQ (forced.load(), 15);

    setParameter (processor, "drumscene", 1.0f);
    EXPECT_EQ (forced.load(), 0);

    // While restoring is set, a scene change is not passed to the engine, so it keeps scene 0
    // instead of moving to 6.
    processor.restoring = true;
    setParameter (processor, "drumscene", 7.0f);
    processor.restoring = false;
    EXPECT_EQ (forced.load(), 0);
}

TEST (Processor, LaneOutputBusFromItsParameter)
{
    BrindleAudioProcessor processor;
    // The default for lane 3, whose parameter id is built from "chat", is bus 0, the main output.
    EXPECT_EQ (processor.laneOutputBus (3), 0);

    setParameter (processor, laneParamId ("chat", "audioout"), 8.0f);
    EXPECT_EQ (processor.laneOutputBus (3), 8);
    // Changing one lane's output leaves every other lane at its own value.
    EXPECT_EQ (processor.laneOutputBus (0), 0);

    setParameter (processor, laneParamId ("kick", "audioout"), 2.0f);
    EXPECT_EQ (processor.laneOutputBus (0), 2);
}

TEST (Processor, StandaloneTransportAdvancesAndRewindsOnStop)
{
    StandaloneProcessor standalone;
    auto& processor = *standalone.processor;
    // 480 samples at 48 kHz make each block 10 ms long.
    processor.prepareToPlay (48000.0, 480);

    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    const auto renderBlocks = [&] (int count)
    {
        for (int block = 0; block < count; ++block)
            processor.processBlock (buffer, midi);
    };

    renderBlocks (1);
    EXPECT_DOUBLE_EQ (processor.transportPosition, 0.0) << "a stopped transport stays put";

    processor.setStandalonePlaying (true);
    processor.tempoBpm = 150.0;
    // 100 blocks of 10 ms are 1 s, which is 2.5 beats at 150 BPM.
    renderBlocks (100);
    EXPECT_NEAR (processor.transportPosition, 2.5, 1.0e-9) << "100 blocks of 10 ms at 150 BPM";

    processor.setStandalonePlaying (true);
    renderBlocks (100);
    EXPECT_NEAR (processor.transportPosition, 5.0, 1.0e-9) << "a second start changes nothing";

    processor.setStandalonePlaying (false);
    renderBlocks (1);
    EXPECT_DOUBLE_EQ (processor.transportPosition, 0.0);

    // Stop and start again before the next block: the rewind is not lost.
    processor.setStandalonePlaying (true);
    // Ten blocks reach 0.25 beats. A stop followed by a start before the next block still rewinds
    // to 0, and then one block adds 0.025 beats.
    renderBlocks (10);
    processor.setStandalonePlaying (false);
    processor.setStandalonePlaying (true);
    renderBlocks (1);
    EXPECT_NEAR (processor.transportPosition, 0.025, 1.0e-12);

    processor.setStandalonePlaying (false);
    renderBlocks (1);
    // The position is set by hand while stopped, to show that a second stop does not rewind again.
    processor.transportPosition = 3.0;
    processor.setStandalonePlaying (false);
    renderBlocks (1);
    EXPECT_DOUBLE_EQ (processor.transportPosition, 3.0) << "stopping while stopped does not rewind";
}

TEST (Processor, RendersSilenceOnEveryOutput)
{
    BrindleAudioProcessor processor;
    const auto stereo = Set::stereo();
    ASSERT_TRUE (processor.setBusesLayout (outputs ({ stereo, stereo, stereo, stereo, stereo, stereo, stereo, stereo, stereo })));

    // The same processor is prepared again for each pair of rate and block size, including
    // one-sample blocks.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int blockSize : { 1, 64, 511, 4096 })
        {
            processor.prepareToPlay (rate, blockSize);
            // The 18 channels are the nine stereo buses. Filling them with 0.5 checks that the
            // processor overwrites what the host left in the buffer rather than adding to it.
            juce::AudioBuffer<float> buffer (18, blockSize);
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, blockSize);

            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 100, 1.0f), 0); // no lane plays note 100
            processor.processBlock (buffer, midi);

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                EXPECT_EQ (buffer.getMagnitude (channel, 0, blockSize), 0.0f);
            EXPECT_TRUE (midi.isEmpty()) << "MIDI input must not echo to the output";
        }
    }
}
