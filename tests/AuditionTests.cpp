/*
 * Tests the drum processor's auditions and previews, which the message thread requests and a later
 * block plays. The audition tests check which lane stages an audition passes through, and how
 * switching the sound output off ramps it away. The preview tests check that a preview plays at
 * the slot's own level after the master stage, reports its position and obeys the last request.
 * They also cover an unplayable slot, a held sample lock and the main output layout. Each test
 * builds a processor with makeProcessor, renders blocks through a HostSession and compares the
 * output with expectedVoice, which is built from the slot's own channel data with a gain, a start
 * index and an envelope. An empty expected vector stands for silence.
 */
#include "EngineTestSupport.h"

#include <thread>

using namespace engine_test;

namespace
{
// Master volume 0.71 is -6 dB, the gain masterVolumeGain gives for it.
constexpr float masterGain = 0.5011872f; // master volume 0.71
// 5 ms * 44100 Hz = 220.5 ramp steps.
constexpr float rampSteps441 = 220.5f;   // 5 ms at 44.1 kHz

// Output sample j reads the slot at start + j: from (4410) starts 4410 samples into the sample.
std::function<double (int)> from (double start)
{
    return [start] (int j) { return start + j; };
}

// A constant envelope of 1: no fade over the compared samples.
std::function<double (int)> fullLevel()
{
    return [] (int) { return 1.0; };
}
} // namespace

TEST (Audition, PlaysThroughTheLaneVolumeAndPanButNotItsSwitchesEqOrDrive)
{
    // With the kick lane muted, or another lane soloed, the audition must still be heard.
    for (const char* lanesSwitch : { "drumkickmute", "drumsnaresolo" })
    {
        auto processor = makeProcessor (false);
        setParameter (*processor, lanesSwitch, 1.0f);
        setParameter (*processor, "drumkickvol", 1.0f);  // gain 2
        setParameter (*processor, "drumkickpan", -1.0f); // left √2, right 0
        setParameter (*processor, "drumkickeqlow", 12.0f);
        setParameter (*processor, "drumkickdrive", 1.0f);
        HostSession session (*processor, 44100.0, 4096);

        processor->drumProcessor.requestAudition (0, 0);
        session.render (4096);

        // Expected left gain: lane volume 1 gives 2, pan -1 gives √2, master 0.5011872, so about
        // 1.4176. The EQ and drive settings play no part in it, so an exact match shows they are
        // bypassed.
        const auto left = expectedVoice (slotChannel (*processor, 0, 0, 0), 2.0f * 1.4142136f * masterGain, 4096, from (0), fullLevel());
        EXPECT_LT (largestDifference (session.output[0], left), 1.0e-4f) << lanesSwitch;
        EXPECT_LT (largestDifference (session.output[1], {}), 1.0e-4f) << lanesSwitch;
        // The audition also drives the lane's meter.
        EXPECT_GT (processor->laneMeters[0].load(), 0.1f);
    }
}

TEST (Audition, SoundOutputOffRampsItToSilence)
{
    auto processor = makeProcessor (false);
    HostSession session (*processor, 44100.0, 512);
    // Lane 0, slot 1, read below as kick2. The first block plays its samples 0 to 511.
    processor->drumProcessor.requestAudition (0, 1);
    session.render (512);
    setParameter (*processor, "drumsoundout", 0.0f);
    session.render (512, 2);

    const auto kick2 = slotChannel (*processor, 0, 1, 0);
    std::vector<float> expected (1024);
    // Expected sample i after the switch: kick2 from sample 512 on, times 0.7 (the default lane
    // gain) and the master gain, times a ramp clamped at 0. At i = 219 the ramp is 1 - 220/220.5 ≈
    // 0.002; from i = 220 on it is 0, so the rest stays silent.
    for (size_t i = 0; i < 512; ++i)
        expected[i] = kick2[512 + i] * 0.7f * masterGain * std::max (0.0f, 1.0f - (float) (i + 1) / rampSteps441);

    EXPECT_LT (largestDifference (session.output[0], expected, 512), 1.0e-4f);
}

TEST (Audition, RequestsOutsideTheLanesOrSlotsAreIgnored)
{
    auto processor = makeProcessor (false);
    auto& drum = processor->drumProcessor;
    HostSession session (*processor, 48000.0, 512);

    // Lanes -1 and 8 and slots 4 and -1 fall outside the lanes and slots, so none may set a
    // request flag.
    for (const auto& [lane, slot] : { std::pair { -1, 0 }, std::pair { 8, 0 }, std::pair { 0, 4 }, std::pair { 0, -1 } })
        drum.requestAudition (lane, slot);

    for (const auto& audition : drum.auditions)
        EXPECT_FALSE (audition.requested.load());

    session.render (512);
    // Exactly zero, not merely small: nothing may be rendered.
    EXPECT_EQ (largestDifference (session.output[0], {}), 0.0f);
}

TEST (Preview, PlaysFromTheSlotStartAfterTheMasterStage)
{
    // Idle, and playing with the master volume at 0 and the sound output off:
    // the preview is heard at the slot's own level either way.
    for (const bool playing : { false, true })
    {
        // In the playing case the pattern is empty, the master volume is 0 and the sound output is
        // off. Anything heard can then only come from the preview, past the master stage.
        auto processor = makeProcessor (false);
        auto& drum = processor->drumProcessor;
        drum.slots[0][0].start = 100.0f; // 4,410 samples
        if (playing)
        {
            clearPattern (drum);
            setParameter (*processor, "drummastervol", 0.0f);
            setParameter (*processor, "drumsoundout", 0.0f);
        }

        HostSession session (*processor, 44100.0, 512);
        if (playing)
            session.play (120.0);

        drum.requestPreview (0, 0);
        std::vector<float> shown;
        // 17 blocks of 512 give the 8704 samples compared below. The position is sampled after
        // each block.
        for (int block = 0; block < 17; ++block)
        {
            session.render (512);
            shown.push_back (drum.preview.displayPosition.load());
        }

        // 12,348 - 4,410 samples remain: a 2 ms fade in from inside the sample, a 2 ms fade out.
        const auto envelope = envelopeInSamples (88.2, 7938.0, 88.2);
        // Each channel is expected to start at slot sample 4410, at unity gain, with the 2 ms
        // fades.
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto expected = expectedVoice (slotChannel (*processor, 0, 0, channel), 1.0f, 8704, from (4410), envelope);
            EXPECT_LT (largestDifference (session.output[(size_t) channel], expected), 1.0e-4f) << (playing ? "playing" : "idle");
        }

        // The position is the fraction of the 12348-sample slot played: (4410 + 512) / 12348 ≈
        // 0.3986 after the first block.
        EXPECT_FLOAT_EQ (shown[0], (4410.0f + 512.0f) / 12348.0f);
        for (size_t block = 1; block < 15; ++block)
            EXPECT_GT (shown[block], shown[block - 1]);
        EXPECT_LE (shown[14], 1.0f);
        // The 7938 remaining samples take 15.5 blocks of 512, so the end falls in block index 15;
        // from then on -1 marks that no preview plays.
        EXPECT_FLOAT_EQ (shown[15], -1.0f) << "the end is reached in the 16th block";
        EXPECT_FLOAT_EQ (shown[16], -1.0f);
    }
}

TEST (Preview, StopSilencesItAtOnce)
{
    auto processor = makeProcessor (false);
    auto& drum = processor->drumProcessor;
    HostSession session (*processor, 44100.0, 512);

    drum.requestPreview (0, 0);
    session.render (512);
    drum.requestPreview (0, 0); // the first play becomes a tail
    session.render (64);
    // A non-negative position shows a preview is still playing before the stop.
    EXPECT_GE (drum.preview.displayPosition.load(), 0.0f);

    drum.stopPreview();
    session.render (512);
    EXPECT_EQ (largestDifference (session.output[0], {}, 576), 0.0f);
    EXPECT_EQ (largestDifference (session.output[1], {}, 576), 0.0f);
    // -1 after the stop: no preview is playing and none is shown.
    EXPECT_FLOAT_EQ (drum.preview.displayPosition.load(), -1.0f);
}

// The page's requests reach the render between two blocks in the order they
// were made: the last one decides what is heard.
TEST (Preview, TheLastRequestBeforeABlockDecides)
{
    struct Case
    {
        const char* name;
        std::function<void (BrindleAudioProcessor&)> requests;
        int slot; // heard from its first sample, -1 for silence
    };

    // The requests in each case are made back to back with no block between them, so only the last
    // decides. A state load counts as a stop.
    const Case cases[] {
        { "play, then Stop", [] (auto& p) { p.drumProcessor.requestPreview (0, 1); p.drumProcessor.stopPreview(); }, -1 },
        { "play, then a state load", [] (auto& p) { p.drumProcessor.requestPreview (0, 1); p.applyStateObject (juce::JSON::parse ("{}")); }, -1 },
        { "Stop, then play", [] (auto& p) { p.drumProcessor.stopPreview(); p.drumProcessor.requestPreview (0, 1); }, 1 },
        { "play, Stop, play", [] (auto& p) { p.drumProcessor.requestPreview (0, 0); p.drumProcessor.stopPreview(); p.drumProcessor.requestPreview (0, 1); }, 1 },
        { "two plays", [] (auto& p) { p.drumProcessor.requestPreview (0, 0); p.drumProcessor.requestPreview (0, 1); }, 1 },
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (false);
        auto& drum = processor->drumProcessor;
        HostSession session (*processor, 44100.0, 512);

        c.requests (*processor);
        session.render (512);

        // The expected output is silence for slot -1; otherwise it is the slot's first 512 samples
        // at unity gain.
        const auto expected = c.slot < 0 ? std::vector<float> {}
                                         : expectedVoice (slotChannel (*processor, 0, c.slot, 0), 1.0f, 512, from (0), fullLevel());
        EXPECT_LT (largestDifference (session.output[0], expected), 1.0e-6f) << c.name;
        // The position is negative exactly when nothing is heard.
        EXPECT_EQ (drum.preview.displayPosition.load() < 0.0f, c.slot < 0) << c.name;
    }
}

TEST (Preview, AnUnplayableRequestEndsAtOnce)
{
    // Pair 2/3 lies inside the lanes and slots, but its buffer is emptied below, so the request
    // still cannot play.
    for (const auto& [lane, slot] : { std::pair { -1, 0 }, std::pair { 8, 0 }, std::pair { 0, 4 }, std::pair { 2, 3 } })
    {
        auto processor = makeProcessor (false);
        auto& drum = processor->drumProcessor;
        drum.slots[2][3].buffer = {}; // an empty slot
        HostSession session (*processor, 44100.0, 512);

        drum.requestPreview (lane, slot);
        session.render (512, 2);
        EXPECT_FLOAT_EQ (drum.preview.displayPosition.load(), -1.0f) << lane << "/" << slot;
        EXPECT_EQ (largestDifference (session.output[0], {}), 0.0f) << lane << "/" << slot;
        // The request record keeps the lane it was given, even though nothing plays.
        EXPECT_EQ (drum.preview.requested.load().lane, lane) << "the request stays for the page to compare";
    }
}

TEST (Preview, WaitsWhileASampleLoadHoldsTheLock)
{
    auto processor = makeProcessor (false);
    auto& drum = processor->drumProcessor;
    HostSession session (*processor, 44100.0, 512);
    drum.requestPreview (0, 0);

    {
        // The lock is held on this thread while a second thread renders and is joined. The render
        // must therefore finish without waiting for the lock, leaving silence and position -1 for
        // that block.
        const juce::ScopedLock loading (drum.sampleLock);
        std::thread audio ([&] { session.render (512); });
        audio.join();
    }

    EXPECT_EQ (largestDifference (session.output[0], {}), 0.0f);
    EXPECT_FLOAT_EQ (drum.preview.displayPosition.load(), -1.0f);

    // The next free block plays it from its first sample.
    session.render (512);
    const auto expected = expectedVoice (slotChannel (*processor, 0, 0, 0), 1.0f, 512, from (0), fullLevel());
    EXPECT_LT (largestDifference (session.output[0], expected, 512), 1.0e-6f);
}

TEST (Preview, FillsTheMainOutputsChannels)
{
    struct Case
    {
        const char* name;
        juce::AudioChannelSet main;
        int slot; // Kick 1 is stereo, Kick 3 mono
        std::vector<int> sourceChannels;
    };

    // sourceChannels gives the slot channel each output channel must carry. A mono main output
    // takes channel 0 of a stereo sample; a mono sample is copied to both sides.
    const Case cases[] {
        { "stereo sample, mono main output", juce::AudioChannelSet::mono(), 0, { 0 } },
        { "mono sample, stereo main output", juce::AudioChannelSet::stereo(), 2, { 0, 0 } },
        { "stereo sample, stereo main output", juce::AudioChannelSet::stereo(), 0, { 0, 1 } },
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (false);
        auto layout = processor->getBusesLayout();
        layout.getChannelSet (false, 0) = c.main;
        ASSERT_TRUE (processor->setBusesLayout (layout));
        HostSession session (*processor, 44100.0, 1024);
        // The session has one output vector per main-bus channel, matching the cases' channel
        // counts.
        ASSERT_EQ (session.output.size(), c.sourceChannels.size());

        processor->drumProcessor.requestPreview (0, c.slot);
        session.render (1024);

        for (size_t channel = 0; channel < c.sourceChannels.size(); ++channel)
        {
            const auto expected = expectedVoice (slotChannel (*processor, 0, c.slot, c.sourceChannels[channel]), 1.0f, 1024, from (0), fullLevel());
            EXPECT_LT (largestDifference (session.output[channel], expected), 1.0e-6f) << c.name << ", channel " << channel;
        }
    }
}
