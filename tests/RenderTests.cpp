/*
 * Renders the drum engine through a simulated host and compares the output sample by sample with
 * signals built separately. The areas covered are step timing across block boundaries, swing,
 * polymeter and the arranger, the gain laws, voice envelopes, retrigger tails, slot changes racing
 * a hit, mute and solo ramps, the sample lock, readers running alongside the render, reads near
 * the ends of samples, and non-finite or subnormal output. Reference signals come either from a
 * slot's own data through slotChannel and expectedVoice, scaled by gains worked out by hand, or
 * from one isolated kick that is added in at each expected onset. Table-driven tests build a fresh
 * processor for every case, so no hit, voice or position carries over between cases.
 */
#include "EngineTestSupport.h"
#include "RenderWorkloads.h"

#include "plugin/ParameterLayout.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <thread>

using namespace engine_test;

namespace
{
// At 48 kHz and 140.625 BPM a beat is 20,480 samples and a 1/16 step 5,120.
constexpr double exactRate = 48000.0;
constexpr double exactBpm = 140.625;
constexpr int samplesPerBeat = 20480;
constexpr int samplesPer16th = 5120;

// Lane volume 0.7 (gain 0.7), centre pan and master volume 0.71 (gain 0.5011872).
constexpr float defaultKickGain = 0.3508310f;

// 5 ms at 44.1 kHz.
constexpr float rampSteps441 = 220.5f;

// The main output of a single hit of the default kick, from the hit on.
std::vector<std::vector<float>> isolatedKick (double rate, int slot = 0, int length = 16384)
{
    auto processor = makeProcessor (false);
    HostSession session (*processor, rate, length);
    // The slot is chosen before the hit, so the reference is that slot's sound. No play() call is
    // made, so the pattern does not run and only the pending hit sounds during the single block of
    // length samples.
    processor->drumProcessor.setLaneSlot (0, slot);
    processor->drumProcessor.pendingHits[0] = 1.0f;
    session.render (length);
    return session.output;
}

bool isDenormal (float x)
{
    // The render checks treat any subnormal sample as a failure.
    return std::fpclassify (x) == FP_SUBNORMAL;
}

// Counts the framework's assertion reports while it lives. Builds that log
// assertions (JUCE_LOG_ASSERTIONS, as the ThreadSanitizer build) report them
// here; elsewhere the count stays 0.
struct AssertionCounter : juce::Logger
{
    // Installs itself as the global logger for as long as it lives and then restores whichever
    // logger was current before, so counters must be destroyed in the reverse order of their
    // creation.
    AssertionCounter() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~AssertionCounter() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        // Only messages that start with the framework's assertion prefix are counted. No message
        // is passed on to the previous logger.
        if (message.startsWith ("JUCE Assertion failure"))
            ++count;
    }

    juce::Logger* previous;
    int count = 0;
};
} // namespace

// A step that falls inside a block must sound from the start of the next block, at every block
// size, including sizes that do not divide a step.
TEST (Render, StepsStartOnTheFirstBlockAtOrAfterTheirBoundary)
{
    // This single kick, rendered at the exact rate, is added in at every expected onset below.
    const auto reference = isolatedKick (exactRate);

    struct Case
    {
        const char* name;
        std::function<void (BrindleAudioProcessor&)> setUp;
        std::vector<int> boundaries; // sample positions of the kick's steps
        int length;
    };

    // Returns a set-up step that clears the pattern and puts the kick on the given steps in the
    // first scene.
    const auto onSteps = [] (std::vector<int> steps)
    {
        return [steps] (BrindleAudioProcessor& processor)
        {
            clearPattern (processor.drumProcessor);
            for (const auto step : steps)
                processor.drumProcessor.pattern[0][0][(size_t) step] = 1;
        };
    };

    // The default pattern has a kick on every beat. Its case runs one step past the bar to catch
    // the first hit of the next bar.
    const int bar = 4 * samplesPerBeat;
    // Swing 0.5 moves step 1 from 5120 to 5120 + 1280 = 6400. At rate 2 a step is 10240 samples,
    // so swing 1 moves step 1 to 10240 + 5120 = 15360 and step 5 to 51200 + 5120 = 56320.
    const Case cases[] {
        { "the default pattern", [] (BrindleAudioProcessor&) {},
          { 0, 20480, 40960, 61440, bar }, bar + samplesPer16th },
        { "swing 0.5 moves the second step of each pair by a quarter step",
          [&] (BrindleAudioProcessor& p) { onSteps ({ 1, 5, 9, 13 }) (p); setParameter (p, "drumswing", 0.5f); },
          { 6400, 26880, 47360, 67840, bar + 6400 }, bar + 2 * samplesPer16th },
        { "swing 1 at 1/8 moves it by half a step",
          [&] (BrindleAudioProcessor& p) { onSteps ({ 1, 5 }) (p); setParameter (p, "drumswing", 1.0f); setParameter (p, "drumrate", 2.0f); },
          { 15360, 56320 }, 70000 },
        { "polyrhythm: 3 steps over 6 units",
          [&] (BrindleAudioProcessor& p)
          {
              // Three steps spread over six 1/16 units make each step 6 × 5120 / 3 = 10240 samples
              // long. Step 1 sounds at 10240, and the lane repeats every 30720 samples, which
              // gives 40960 and 71680.
              onSteps ({ 1 }) (p);
              p.drumProcessor.laneSteps[0][0] = 3;
              p.drumProcessor.laneLengths[0][0] = 6;
              p.drumProcessor.polymeterOn = true;
          },
          { 10240, 40960, 71680 }, bar },
        { "an arranger chain of scene 1 and scene 2",
          [&] (BrindleAudioProcessor& p)
          {
              // The second scene holds kicks on steps 2 and 10, which sound at bar + 10240 and bar
              // + 51200 once the arranger moves on. The boundary at two bars shows the chain back
              // on the first scene's pattern.
              p.drumProcessor.pattern[1][0][2] = 1;
              p.drumProcessor.pattern[1][0][10] = 1;
              p.drumProcessor.setArrangerEntry (0, 0, 1);
              p.drumProcessor.insertArrangerEntry (1, 1, 1);
              setParameter (p, "drumarrangeron", 1.0f);
          },
          { 0, 20480, 40960, 61440, bar + 2 * samplesPer16th, bar + 10 * samplesPer16th, 2 * bar }, 2 * bar + samplesPer16th },
    };

    for (const auto& c : cases)
    {
        for (const int blockSize : { 37, 64, 500, 512, 4096 })
        {
            // Each case and block size gets a new processor, so no hit or transport position
            // carries over.
            auto processor = makeProcessor (false);
            c.setUp (*processor);
            HostSession session (*processor, exactRate, 4096);
            session.play (exactBpm);
            session.renderSamples (c.length, blockSize);

            std::vector<float> expectedLeft ((size_t) c.length), expectedRight ((size_t) c.length);
            for (const auto boundary : c.boundaries)
            {
                // Rounds the boundary up to the next multiple of the block size. In blocks of 512,
                // 6400 becomes 13 × 512 = 6656, while 20480 stays 20480 because it already falls
                // on a boundary.
                const auto onset = (size_t) ((boundary + blockSize - 1) / blockSize * blockSize);
                // Overlapping hits add together, and any part of the reference past the rendered
                // length is dropped.
                for (size_t i = 0; i < reference[0].size() && onset + i < (size_t) c.length; ++i)
                {
                    expectedLeft[onset + i] += reference[0][i];
                    expectedRight[onset + i] += reference[1][i];
                }
            }

            EXPECT_LT (largestDifference (session.output[0], expectedLeft), 1.0e-6f) << c.name << ", blocks of " << blockSize;
            EXPECT_LT (largestDifference (session.output[1], expectedRight), 1.0e-6f) << c.name << ", blocks of " << blockSize;
            // Each expected boundary must trigger the kick exactly once, whatever the block size.
            EXPECT_EQ (processor->drumProcessor.triggerCounts[0].load(), (int) c.boundaries.size()) << c.name;
        }
    }
}

TEST (Render, TheKickReachesTheMainOutputThroughTheGainLaws)
{
    struct Case
    {
        float volume, pan, masterVolume, velocity, slotDecibels;
        float left, right; // expected gains on each side
    };

    // Expected gains worked out by hand from the volume, pan and master laws.
    const Case cases[] {
        { 0.7f, 0.0f, 0.71f, 1.0f, 0.0f, defaultKickGain, defaultKickGain },
        { 1.0f, -1.0f, 1.0f, 1.0f, 0.0f, 2.8284271f, 0.0f },
        { 0.5f, 1.0f, 2.0f, 1.0f, 0.0f, 0.0f, 0.7354208f },
        { 0.7f, 0.5f, 0.5f, 1.0f, 0.0f, 0.0936050f, 0.2259826f },
        { 0.7f, 0.0f, 0.71f, 0.5f, -6.0f, defaultKickGain * 0.2505936f, defaultKickGain * 0.2505936f },
        { 0.0f, 0.0f, 0.71f, 1.0f, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (false);
        setParameter (*processor, "drumkickvol", c.volume);
        setParameter (*processor, "drumkickpan", c.pan);
        setParameter (*processor, "drummastervol", c.masterVolume);
        // Slot volume is in decibels and multiplies with velocity. For velocity 0.5 at -6 dB the
        // factor is 0.5 × 10^(-6/20) ≈ 0.2505936 of the default gain. A lane volume of 0 gives
        // silence on both sides.
        processor->drumProcessor.slots[0][0].volume = c.slotDecibels;

        HostSession session (*processor, 44100.0, 16384);
        // The velocity goes straight into the pending hit before the single block that plays it.
        processor->drumProcessor.pendingHits[0] = c.velocity;
        session.render (16384);

        // At the slot's own rate every read falls on a sample; the 0 dB EQ and
        // the drive at amount 0 pass it untouched.
        const auto identity = [] (int j) { return (double) j; };
        // With no envelope settings the voice lasts 12348 output samples and fades out over its
        // last 88.2 samples, which is 2 ms at 44.1 kHz.
        const auto envelope = envelopeInSamples (0.0, 12348.0, 88.2);
        const auto left = expectedVoice (slotChannel (*processor, 0, 0, 0), c.left, 16384, identity, envelope);
        const auto right = expectedVoice (slotChannel (*processor, 0, 0, 1), c.right, 16384, identity, envelope);

        EXPECT_LT (largestDifference (session.output[0], left), 1.0e-4f) << "volume " << c.volume << ", pan " << c.pan;
        EXPECT_LT (largestDifference (session.output[1], right), 1.0e-4f) << "volume " << c.volume << ", pan " << c.pan;
    }
}

TEST (Render, VoiceEnvelopesFollowTheSlotSettings)
{
    struct Case
    {
        const char* name;
        float start, attack, length, decay, pitch;
        double sourceStart, sourceStep;   // read position for output sample j
        double fadeIn, duration, fadeOut; // output samples at 44.1 kHz
    };

    // Start 10 ms drops 441 of the 12348 samples, leaving 11907. Length 50 % leaves 6174. Decay 50
    // % fades over the last 6174 samples, so an attack of 200 ms (8820 samples) is cut to the 6174
    // undecayed samples.
    const Case cases[] {
        { "no settings: a 2 ms fade at the end", 0, 0, 100, 0, 0, 0, 1, 0, 12348, 88.2 },
        { "start 10 ms fades in over 2 ms", 10, 0, 100, 0, 0, 441, 1, 88.2, 11907, 88.2 },
        { "attack 10 ms", 0, 10, 100, 0, 0, 0, 1, 441, 12348, 88.2 },
        { "an attack longer than the undecayed part is cut to it", 0, 200, 100, 50, 0, 0, 1, 6174, 12348, 6174 },
        { "length 50 % and decay 100 %", 0, 0, 50, 100, 0, 0, 1, 0, 6174, 6174 },
        { "length 50 % and decay 0 still fades over 2 ms", 0, 0, 50, 0, 0, 0, 1, 0, 6174, 88.2 },
        { "pitch +12 halves the duration", 0, 0, 100, 0, 12, 0, 2, 0, 6174, 88.2 },
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (false);
        auto& slot = processor->drumProcessor.slots[0][0];
        slot.start = c.start;
        slot.attack = c.attack;
        slot.length = c.length;
        slot.decay = c.decay;
        slot.pitch = c.pitch;

        HostSession session (*processor, 44100.0, 16384);
        processor->drumProcessor.pendingHits[0] = 1.0f;
        session.render (16384);

        // Output sample j reads the source at sourceStart + sourceStep × j. With pitch +12 it
        // reads two source samples per output sample, which halves the duration.
        const auto source = [&] (int j) { return c.sourceStart + c.sourceStep * j; };
        const auto envelope = envelopeInSamples (c.fadeIn, c.duration, c.fadeOut);
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto expected = expectedVoice (slotChannel (*processor, 0, 0, channel), defaultKickGain, 16384, source, envelope);
            EXPECT_LT (largestDifference (session.output[(size_t) channel], expected), 1.0e-4f) << c.name;
        }
    }
}

TEST (Render, ARetriggerHandsTheOldVoiceToAFiveMillisecondTail)
{
    // A lane hit, a Kit-page audition and the Sample-page preview hand over
    // the same way; the preview skips the lane and master gains.
    struct Trigger
    {
        const char* name;
        std::function<void (BrindleAudioProcessor&)> start;
        float gain;
    };

    const Trigger triggers[] {
        { "lane hit", [] (BrindleAudioProcessor& p) { p.drumProcessor.pendingHits[0] = 1.0f; }, defaultKickGain },
        { "audition", [] (BrindleAudioProcessor& p) { p.drumProcessor.requestAudition (0, 0); }, defaultKickGain },
        { "preview", [] (BrindleAudioProcessor& p) { p.drumProcessor.requestPreview (0, 0); }, 1.0f },
    };

    // Each trigger fires twice, 1000 samples apart, so the second block holds the first voice's
    // tail and the new voice together.
    for (const auto& [name, trigger, gain] : triggers)
    {
        auto processor = makeProcessor (false);
        HostSession session (*processor, 44100.0, 1000);
        trigger (*processor);
        session.render (1000);
        trigger (*processor);
        session.render (1000);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto kick = slotChannel (*processor, 0, 0, channel);
            std::vector<float> expected (1000);
            for (size_t j = 0; j < expected.size(); ++j)
            {
                // The old voice reads on from sample 1000 + j while its gain falls linearly to 0
                // over 220.5 samples. The new voice starts from sample 0 with a fade-in of 88.2
                // samples. At j = 44, for example, the tail gain is about 0.80 and the fade-in
                // gain about 0.50.
                const auto tailGain = std::max (0.0f, 1.0f - (float) j / rampSteps441);
                const auto fadeIn = std::min (1.0f, (float) j / 88.2f);
                expected[j] = gain * (kick[1000 + j] * tailGain + kick[j] * fadeIn);
            }
            // Only the second block is compared; output sample 1000 + j is matched against
            // expected[j].
            EXPECT_LT (largestDifference (session.output[(size_t) channel], expected, 1000), 1.0e-4f) << name;
        }
    }
}

// setLaneSlot publishes the slot and then asks the audio thread to cut the
// lane. A block that runs between the two starts its hit on the new slot; the
// cut that arrives after it must leave that hit whole, as it is the new sound.
TEST (Render, ASlotChangeRacingAHitLeavesTheNewHitWhole)
{
    // One beat is 40 blocks of 512 samples, or 20480, so step 4 falls exactly on a block boundary.
    constexpr int blockSize = 512, length = 24576;
    // The reference is slot 1 heard alone, which is what the new hit must sound like from start to
    // end.
    const auto reference = isolatedKick (exactRate, 1, length);

    struct Case
    {
        const char* name;
        bool playing;
        int onset;
    };

    const Case cases[] { { "a step", true, 40 * blockSize }, { "a direct hit", false, 0 } };

    for (const auto& [name, playing, onset] : cases)
    {
        auto processor = makeProcessor (false);
        auto& drum = processor->drumProcessor;
        clearPattern (drum);
        drum.pattern[0][0][4] = 1; // at sample 40 × 512
        HostSession session (*processor, exactRate, blockSize);
        if (playing)
            session.play (exactBpm);

        // The steps run in this order: render up to the onset, publish the new slot without a cut,
        // let one block start the hit on it, and only then deliver the cut request. This order
        // reproduces the interleaving described above.
        session.renderSamples (onset, blockSize);
        drum.laneSlot[0] = 1;
        if (! playing)
            drum.pendingHits[0] = 1.0f;
        session.render (blockSize);
        drum.slotCutRequests[0] = 1;
        session.renderSamples (length - blockSize, blockSize);

        for (size_t channel = 0; channel < 2; ++channel)
        {
            // The expected output is silence up to the onset, then the whole of slot 1's sound.
            std::vector<float> expected ((size_t) onset);
            expected.insert (expected.end(), reference[channel].begin(), reference[channel].end());
            EXPECT_LT (largestDifference (session.output[channel], expected), 1.0e-6f) << name << ", channel " << channel;
        }
    }

    // A hit that sounded when the slot changed is still cut at the next block.
    auto processor = makeProcessor (false);
    // Here setLaneSlot comes after the hit has already sounded for a block, so its cut reaches a
    // voice that is playing the old slot.
    HostSession session (*processor, exactRate, blockSize);
    processor->drumProcessor.pendingHits[0] = 1.0f;
    session.render (blockSize);
    processor->drumProcessor.setLaneSlot (0, 1);
    session.render (blockSize);
    // The first block has sound. From sample 512 on the output is exactly zero and the voice is
    // inactive.
    EXPECT_GT (largestDifference (session.output[0], {}), 0.01f);
    EXPECT_EQ (largestDifference (session.output[0], {}, blockSize), 0.0f);
    EXPECT_FALSE (processor->drumProcessor.laneVoices[0].active);
}

TEST (Render, ASlotIsReadAtItsOwnRate)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brindle-saw-48k.wav");
    // The file is written at 48 kHz and played into a 44.1 kHz session, so it must be resampled.
    ASSERT_TRUE (writeWav (file, 2, 4800, 16, 48000.0));

    auto processor = makeProcessor (false);
    ASSERT_TRUE (processor->drumProcessor.loadSampleIntoSlot (0, 0, file));
    file.deleteFile();

    HostSession session (*processor, 44100.0, 8192);
    processor->drumProcessor.pendingHits[0] = 1.0f;
    session.render (8192);

    // 4,800 samples at 48 kHz last 4,410 samples at 44.1 kHz. The written
    // saw is linear between its jumps, where the cubic read is exact.
    const auto& left = session.output[0];
    // The last 89 samples fall in the 88.2-sample fade-out and are left out. Output sample j reads
    // the file at j × 48000 / 44100; for example, j = 441 reads position 480.
    for (int j = 0; j < 4410 - 89; ++j)
    {
        const auto position = j * 48000.0 / 44100.0;
        const auto phase = std::fmod (position, 200.0);
        // Reads close to the jump in each 200-sample period are skipped, because there the cubic
        // read mixes samples from both sides of the jump.
        if (phase < 1.0 || phase > 197.0)
            continue;

        ASSERT_NEAR (left[(size_t) j], (float) (phase - 100.0) / 128.0f * defaultKickGain, 1.0e-4f) << "output sample " << j;
    }

    // Sample 4405 is inside the final fade and must still sound, which shows the voice runs to its
    // full length.
    EXPECT_NE (left[4405], 0.0f);
    // After the voice only the 0 dB EQ's rounding rings on, far below 1e-6.
    EXPECT_LT (largestDifference (left, {}, 4411), 1.0e-6f);
}

TEST (Render, MuteSoloAndSoundOutRampOverFiveMilliseconds)
{
    enum Fade { fadesOut, staysOn };

    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> change; // undone for the third block
        Fade fade;
    };

    const Case cases[] {
        { "mute", { { "drumkickmute", 1.0f } }, fadesOut },
        { "solo on another lane", { { "drumsnaresolo", 1.0f } }, fadesOut },
        { "sound output off", { { "drumsoundout", 0.0f } }, fadesOut },
        { "solo wins over mute", { { "drumkicksolo", 1.0f }, { "drumkickmute", 1.0f } }, staysOn },
        { "another lane muted", { { "drumsnaremute", 1.0f } }, staysOn },
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (false);
        HostSession session (*processor, 44100.0, 512);
        processor->drumProcessor.pendingHits[0] = 1.0f;
        // In the first block the hit plays at full gain.
        session.render (512);

        for (const auto& [id, value] : c.change)
            setParameter (*processor, id, value);
        // In the second block the change either ramps the kick out or leaves it untouched.
        session.render (512);

        for (const auto& [id, value] : c.change)
            processor->parameters.getParameter (id)->setValueNotifyingHost (processor->parameters.getParameter (id)->getDefaultValue());
        session.render (512);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto kick = slotChannel (*processor, 0, 0, channel);
            std::vector<float> expected (1024);
            for (size_t i = 0; i < 512; ++i)
            {
                // The ramp moves already on the first sample of a block: at i = 0 the gain is 1 -
                // 1/220.5, and it reaches 0 from i = 220 on. The expected signal is offset by 512
                // because the comparison starts at the second block, which plays kick samples 512
                // onward.
                const auto step = (float) (i + 1) / rampSteps441;
                const bool fades = c.fade == fadesOut;
                expected[i] = kick[512 + i] * defaultKickGain * (fades ? std::max (0.0f, 1.0f - step) : 1.0f);
                expected[512 + i] = kick[1024 + i] * defaultKickGain * (fades ? std::min (1.0f, step) : 1.0f);
            }
            EXPECT_LT (largestDifference (session.output[(size_t) channel], expected, 512), 1.0e-4f) << c.name;
        }
    }
}

TEST (Render, ALaneMutedWhileIdleIsSilentFromItsNextHit)
{
    auto processor = makeProcessor (false);
    HostSession session (*processor, 48000.0, 512);
    processor->drumProcessor.pendingHits[0] = 1.0f;
    session.render (512, 30); // the hit ends; then the blocks are idle

    // The mute is set while no voice is playing, so no ramp is in progress when the next hit
    // arrives.
    setParameter (*processor, "drumkickmute", 1.0f);
    session.render (512);

    // Only output from the new hit onward is checked, because the earlier output holds the first
    // hit.
    const auto start = (size_t) session.position;
    processor->drumProcessor.pendingHits[0] = 1.0f;
    session.render (512, 4);
    EXPECT_EQ (largestDifference (session.output[0], {}, start), 0.0f);
    EXPECT_EQ (largestDifference (session.output[1], {}, start), 0.0f);
}

TEST (Render, ABusySampleLockSilencesAndFreezesTheBlock)
{
    const auto reference = isolatedKick (exactRate);
    auto processor = makeProcessor (false);
    HostSession session (*processor, exactRate, 512);
    session.play (exactBpm);

    {
        // The lock is held on this thread while the block runs on another. juce::CriticalSection
        // is re-entrant, so rendering on the thread that holds it would simply take it again.
        const juce::ScopedLock loading (processor->drumProcessor.sampleLock);
        std::thread audio ([&] { session.render (512); });
        audio.join();
    }

    // A block that cannot take the lock writes silence and leaves the meters at zero, but its step
    // is still triggered.
    EXPECT_EQ (largestDifference (session.output[0], {}), 0.0f);
    EXPECT_EQ (processor->laneMeters[0].load(), 0.0f);
    EXPECT_EQ (processor->masterMeter.load(), 0.0f);
    EXPECT_EQ (processor->drumProcessor.triggerCounts[0].load(), 1) << "the step still played";

    // The frozen voice sounds from its first sample in the next block.
    session.render (512);
    // The next block starts the voice from its first sample, so the output from sample 512 matches
    // the isolated kick from its sample 0.
    EXPECT_LT (largestDifference (session.output[0], reference[0], 512), 1.0e-6f);
    EXPECT_GT (processor->laneMeters[0].load(), 0.0f);
    EXPECT_GT (processor->masterMeter.load(), 0.0f);
}

// A host saves its state from a thread of its own, back to back (a project
// save, an autosave, undo points), and the Kit page reads the slot names for
// its labels: neither may leave a block of the render silent. The bound is
// many times what it took to catch skipped blocks while the reads took the
// sample lock.
TEST (Render, ReadingTheSlotNamesAndPathsNeverSilencesABlock)
{
    // The loop runs until it has rendered at least 5000 blocks and seen at least 12 reads
    // overlapping them.
    constexpr int blockSize = 64, minBlocks = 5000, minReads = 12;

    struct Reader
    {
        const char* name;
        std::function<void (BrindleAudioProcessor&)> read;
    };

    const Reader readers[] {
        { "a host saving its state", [] (BrindleAudioProcessor& p)
          {
              juce::MemoryBlock state;
              p.getStateInformation (state);
          } },
        { "the Kit page reading its labels", [] (BrindleAudioProcessor& p)
          {
              for (int lane = 0; lane < numLanes; ++lane)
                  for (int slot = 0; slot < DrumProcessor::numSlots; ++slot)
                      p.drumProcessor.getSlotName (lane, slot);
          } },
    };

    for (const auto& [name, read] : readers)
    {
        auto processor = makeProcessor (false);
        render_workload::fillEveryStep (*processor);
        TestPlayHead playHead;
        playHead.playing = true;
        processor->setPlayHead (&playHead);
        BlockRunner blocks (*processor, blockSize, exactRate);

        // The reader repeats until stop(). Waiting for its first completed run makes sure reading
        // is under way before any blocks are counted.
        RepeatedCheck reader ([&] { read (*processor); return true; });
        while (reader.runs.load() == 0)
            std::this_thread::yield();
        const auto readsBefore = reader.runs.load();

        // Every lane sounds in every block: a silent one was skipped.
        int rendered = 0, silent = 0;
        for (; rendered < minBlocks || reader.runs.load() < readsBefore + minReads; ++rendered)
        {
            blocks.run();
            // The play head moves forward one block: 64 samples at 48 kHz are 64 × bpm / (60 ×
            // 48000) beats.
            playHead.ppq += blockSize * playHead.bpm / (60.0 * exactRate);
            // The test negates a comparison, so a NaN magnitude also counts as a silent block.
            if (! (blocks.buffer.getMagnitude (0, blockSize) > 0.0f))
                ++silent;
        }

        reader.stop();
        // The play head is a local object, so it is detached before it goes out of scope.
        processor->setPlayHead (nullptr);
        EXPECT_EQ (silent, 0) << name << ": of " << rendered << " blocks, alongside "
                              << reader.runs.load() - readsBefore << " reads";
    }
}

TEST (Render, SamplesAreNeverReadPastTheirEnds)
{
    struct Case
    {
        int frames;
        double slotRate, outputRate;
        float pitch, fine;
        int blockSize;
    };

    // Tiny samples at odd pitch and rate ratios drift the read position. The
    // 22 frames at 1/24 of the output rate are due to end in the 17th sample
    // of the preview's second block, where the summed read position already
    // reaches the end. The last sample is read so slowly that its remaining
    // output overflows an int.
    const Case cases[] {
        { 1, 7919.0, 44100.0, 0.0f, 0.0f, 64 },      { 2, 96000.0, 48000.0, 7.0f, 33.0f, 64 },
        { 3, 44100.0, 96000.0, -24.0f, -71.0f, 64 }, { 7, 7919.0, 44100.0, 24.0f, 99.0f, 64 },
        { 7, 96000.0, 44100.0, -5.0f, 13.0f, 64 },   { 3, 48000.0, 44100.0, 12.0f, 0.0f, 64 },
        { 2, 22050.0, 96000.0, 0.0f, -1.0f, 64 },    { 22, 8000.0, 48000.0, -24.0f, 0.0f, 512 },
        { 4000, 1.0, 192000.0, -24.0f, -100.0f, 64 },
    };

    for (const auto& c : cases)
    {
        // The audio sits between NaN guards: any read outside it turns the output into NaN.
        constexpr int guard = 8;
        std::vector<float> memory ((size_t) (c.frames + 2 * guard), std::numeric_limits<float>::quiet_NaN());
        for (int i = 0; i < c.frames; ++i)
            memory[(size_t) (guard + i)] = 0.5f - 0.25f * (float) (i % 4);

        auto processor = makeProcessor (false);
        auto& drum = processor->drumProcessor;
        float* channels[] { memory.data() + guard };

        for (const int slotIndex : { 0, 1 })
        {
            auto& slot = drum.slots[0][(size_t) slotIndex];
            slot.buffer = juce::AudioBuffer<float> (channels, 1, c.frames); // refers to the guarded memory
            slot.sampleRate = c.slotRate;
            slot.pitch = c.pitch;
            slot.fine = c.fine;
            // Slot 1 starts a little way into the sample, so the alternating auditions also read
            // from an offset start.
            slot.start = slotIndex == 1 ? 0.05f : 0.0f;
        }

        HostSession session (*processor, c.outputRate, 512);
        for (int round = 0; round < 3; ++round)
        {
            // Hits and auditions hand over to their tails; the preview plays alongside.
            drum.pendingHits[0] = 1.0f;
            drum.requestAudition (0, round % 2);
            drum.requestPreview (0, 0);
            // Rounds 0 and 2 render two blocks of 3 samples and round 1 two blocks of 1 sample, so
            // each new trigger arrives while earlier voices are partway through the sample.
            session.render (round == 1 ? 1 : 3, 2);
        }

        // A last preview runs on alone for four blocks of the case's size.
        drum.requestPreview (0, 0);
        session.render (c.blockSize, 4);

        const auto name = juce::String (c.frames) + " frames at " + juce::String (c.slotRate) + " Hz";
        for (const auto& channel : session.output)
            for (const auto x : channel)
                ASSERT_TRUE (std::isfinite (x)) << name;

        const auto shown = drum.preview.displayPosition.load();
        // The preview's display position is -1 when nothing plays; otherwise it is a fraction in
        // 0..1.
        EXPECT_TRUE (juce::exactlyEqual (shown, -1.0f) || (shown >= 0.0f && shown <= 1.0f)) << name << ": " << shown;

        // The 4000-frame sample at 1 Hz, pitched two octaves down, lasts far longer than the
        // render, so its preview must still show as playing.
        if (c.frames > 1000)
        {
            EXPECT_GE (shown, 0.0f) << "the slow preview still plays";
        }

        // The slot buffers refer to memory that is freed at the end of this iteration, so they are
        // reset first.
        for (auto& slot : drum.slots[0])
            slot.buffer = {};
    }
}

// Runs every lane with every effect on for one second of playing, then while stopped until the
// output is silent.
TEST (Render, StaysCleanAtEveryRateAndBlockSize)
{
    // Block sizes change within each run, as some hosts do.
    constexpr int blockSizes[] { 1, 17, 4096, 64, 333, 512, 0, 2048, 1000, 3 };

    // Each rate gets a different effect variant.
    int variant = 0;
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto processor = makeProcessor (false);
        render_workload::fillEveryStep (*processor);
        render_workload::switchEveryEffectOn (*processor, variant++);
        HostSession session (*processor, rate, 4096);

        const auto check = [&]
        {
            for (const auto& channel : session.output)
                for (size_t i = 0; i < channel.size(); ++i)
                    if (! std::isfinite (channel[i]) || isDenormal (channel[i]) || std::abs (channel[i]) > 20.0f)
                        return ::testing::AssertionFailure() << "sample " << i << " is " << channel[i] << " at " << rate << " Hz";
            return ::testing::AssertionSuccess();
        };

        session.play (133.0);
        // One second of playing is rendered, cycling through the block sizes, including 0.
        for (size_t block = 0; session.position < (juce::int64) rate; ++block)
            session.render (blockSizes[block % std::size (blockSizes)]);
        ASSERT_TRUE (check());
        EXPECT_GT (largestDifference (session.output[0], {}), 0.01f);

        // Stopped: the tails ring out, then the processor stays exactly silent.
        session.stop();
        juce::int64 lastSound = session.position;
        // Rendering goes on until a full second passes with no non-zero sample on the main pair,
        // capped at 20 s. lastSound is the position after the last block that had any sound.
        for (size_t block = 0; session.position < lastSound + (juce::int64) rate && session.position < 20 * (juce::int64) rate; ++block)
        {
            const auto start = (size_t) session.position;
            session.render (blockSizes[block % std::size (blockSizes)]);
            if (largestDifference (session.output[0], {}, start) > 0.0f || largestDifference (session.output[1], {}, start) > 0.0f)
                lastSound = session.position;
        }
        ASSERT_TRUE (check());
        // The tails must have died out before 12 s.
        EXPECT_LT (lastSound, 12 * (juce::int64) rate) << "the tails never ended at " << rate << " Hz";
    }
}

TEST (Render, NonFiniteSamplesNeverReachTheOutput)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* file;
        std::vector<float> values; // repeated through the file
    };

    const Case cases[] {
        { "NaN.wav", { 0.5f, nan, -0.5f, 0.25f, nan, nan, 0.75f } },
        { "Infinity.wav", { 0.5f, inf, -0.5f, -inf, 0.25f, inf, -0.75f } },
    };

    // createTempFile only picks an unused name in the temp folder; the directory is created from
    // that name.
    const auto folder = juce::File::createTempFile ("brindle-poisoned");
    ASSERT_TRUE (folder.createDirectory());

    int variant = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        std::vector<float> samples (4800 * 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = c.values[i % c.values.size()];

        RawWav wav;
        // Format 3 is IEEE float WAV. Integer PCM cannot hold NaN or infinity.
        wav.format = 3;
        wav.channels = 2;
        wav.bits = 32;
        wav.rate = 48000;
        wav.data = RawWav::floats (samples);
        const auto file = folder.getChildFile (c.file);
        ASSERT_TRUE (wav.write (file));

        auto processor = makeProcessor (false);
        render_workload::fillEveryStep (*processor);
        render_workload::switchEveryEffectOn (*processor, variant++);
        // Every lane plays the poisoned file from slot 0.
        for (int lane = 0; lane < numLanes; ++lane)
            ASSERT_TRUE (processor->drumProcessor.loadSampleIntoSlot (lane, 0, file));

        HostSession session (*processor, exactRate, 512);
        session.play (exactBpm);
        session.renderSamples (2 * (int) exactRate, 512);

        size_t nonFinite = 0;
        for (const auto& channel : session.output)
            nonFinite += (size_t) std::count_if (channel.begin(), channel.end(), [] (float x) { return ! std::isfinite (x); });

        EXPECT_EQ (nonFinite, 0u);
        EXPECT_GT (largestDifference (session.output[0], {}), 0.01f) << "the finite samples still sound";
    }

    folder.deleteRecursively();
}

TEST (Render, AnEmptyBlockProcessesNoAudio)
{
    // The framework asserts when a filter or an effect runs on no samples; in
    // the builds that log assertions (the ThreadSanitizer build) they count here.
    const AssertionCounter assertions;
    // Every lane is on every step and every effect is switched on, so an empty block reaches all
    // filters and effects.
    auto processor = makeProcessor (false);
    render_workload::fillEveryStep (*processor);
    render_workload::switchEveryEffectOn (*processor);
    HostSession session (*processor, exactRate, 512);
    session.play (exactBpm);
    session.render (512, 4);
    ASSERT_GT (largestDifference (session.output[0], {}), 0.01f) << "every lane and effect is at work";
    // Three empty blocks run between normal ones while every lane is sounding.
    session.render (0, 3);
    session.render (512);

    // What an empty block carries besides audio is still taken in: a note-on
    // starts its lane, which sounds from the next block on.
    auto& drum = processor->drumProcessor;
    // With the pattern cleared and two blocks rendered, only the note-on below can trigger lane 5
    // again.
    clearPattern (drum);
    session.render (512, 2);
    const auto hitsBefore = drum.triggerCounts[5].load();
    session.addNoteOn (10, (int) processor->parameters.getRawParameterValue ("drumtommidinote")->load(), 1.0f);
    // The note-on arrives with an empty block, and two more empty blocks follow.
    session.render (0);
    session.render (0, 2);

    EXPECT_EQ (assertions.count, 0) << "the framework asserted on an empty block";
    // The note triggers lane 5 exactly once. Its voice is active but has not advanced, because no
    // samples have been processed.
    EXPECT_EQ (drum.triggerCounts[5].load(), hitsBefore + 1);
    EXPECT_TRUE (drum.laneVoices[5].active);
    EXPECT_EQ (drum.laneVoices[5].elapsed, 0.0) << "the voice has not played yet";

    // One full block moves the voice forward, and every output sample must be finite.
    session.render (512);
    EXPECT_GT (drum.laneVoices[5].elapsed, 0.0);
    for (const auto& channel : session.output)
        EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float x) { return std::isfinite (x); }));
}
