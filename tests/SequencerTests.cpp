/*
 * Tests the drum sequencer: its step indices, triggers, voice-to-tail hand-overs and scene choice.
 * The first tests drive it directly through the Sequencer fixture. Each fixture block calls
 * chooseScene and then advanceSequencer at a beat position, and reads each lane's trigger count
 * and current step from the drum processor's atomics. The later tests go through whole processor
 * blocks with BlockRunner, HostSession or a raw audio thread. There, the processor's restoring
 * flag and stateGeneration counter mark the state loads that the sequencer must honour.
 */
#include "EngineTestSupport.h"
#include "RenderWorkloads.h"

#include <algorithm>
#include <atomic>
#include <thread>

using namespace engine_test;

namespace
{
// Rate indices passed to stepIndexForPosition. The cases below show that 0 gives 1/32-note units
// and 1 gives 1/16, and that out-of-range values clamp to the 1/32 and 1/4 ends.
constexpr int rate32nd = 0, rate16th = 1;

// Wraps a freshly built processor so that a test can run sequencer blocks at chosen beat positions
// without any audio buffers.
struct Sequencer
{
    // The drum reference binds to a member of the processor, so processor must be declared before
    // drum. Members initialise in declaration order, and swapping the two fields would bind drum
    // through a null pointer.
    Sequencer() : processor (makeProcessor (false)), drum (processor->drumProcessor) {}

    // One block at the given position, as the render runs it.
    void block (double beats, bool playing = true, bool reloaded = false, bool restoring = false)
    {
        // The scene is chosen before the step advance, so that the advance plays the cells of this
        // block's scene. The third argument stays false here, while the arranger test at the end
        // of the first group passes true for its own blocks.
        drum.chooseScene (playing, beats, false, false);
        drum.advanceSequencer (playing, beats, restoring, reloaded);
    }

    // triggerCounts only ever rises, so tests compare it before and after a block to tell whether
    // that block played the lane.
    int count (int lane) const { return drum.triggerCounts[(size_t) lane].load(); }
    // The 0-based step the lane's playhead stands on after the last block, including steps whose
    // cell is empty.
    int step (int lane) const { return drum.currentStep[(size_t) lane].load(); }

    // Zeroes every cell of every scene and lane, so only the cells a test sets can play. Without
    // this, the default pattern's kick on lane 0 (steps 0, 4 and 8 in the tests below) would add
    // triggers.
    void clearPattern()
    {
        for (auto& scene : drum.pattern)
            for (auto& lane : scene)
                for (auto& cell : lane)
                    cell = 0;
    }

    std::unique_ptr<BrindleAudioProcessor> processor;
    DrumProcessor& drum;
};
} // namespace

TEST (Sequencer, StepIndexFollowsRateSwingAndOddCounts)
{
    // One call's geometry: steps in the loop, loop length in rate units, the rate index, a beat
    // position, the swing amount, and the step expected.
    struct Case
    {
        int steps, length, rate;
        double position, swing;
        int expected;
    };

    // Worked through for 16 steps over 16 units at 1/16: the loop is 4 beats, so each step is 0.25
    // beat. 3.99 / 0.25 gives step 15, and 4.0 wraps to 0. -0.1 wraps to 3.9, which is step 15.
    // With swing 0.5 the odd step is delayed by 0.5 × 0.125, so step 1 starts at 0.3125. With 3
    // steps over 4 units the loop is 1 beat; with full swing step 1 starts at 1/3 + 1/6 = 0.5, so
    // 0.6 is still step 1.
    const Case cases[] {
        // 16 steps over 16 units at 1/16: a quarter beat per step.
        { 16, 16, rate16th, 0.0, 0.0, 0 },
        { 16, 16, rate16th, 0.25, 0.0, 1 },
        { 16, 16, rate16th, 3.99, 0.0, 15 },
        { 16, 16, rate16th, 4.0, 0.0, 0 },
        { 16, 16, rate16th, -0.1, 0.0, 15 },
        { 16, 16, rate16th, 1000000.25, 0.0, 1 },
        // Swing delays the second step of each pair by up to half a step.
        { 16, 16, rate16th, 0.3, 1.0, 0 },
        { 16, 16, rate16th, 0.375, 1.0, 1 },
        { 16, 16, rate16th, 0.3124, 0.5, 0 },
        { 16, 16, rate16th, 0.3125, 0.5, 1 },
        { 16, 16, rate16th, 0.5, 1.0, 2 },
        { 16, 16, rate16th, 0.3, 7.0, 0 },   // swing above 1 counts as 1
        { 16, 16, rate16th, 0.25, -1.0, 1 }, // below 0 as 0
        // 3 steps over 4 units: pairs give 0 and 1, the odd last step runs to the loop end.
        { 3, 4, rate16th, 0.0, 0.0, 0 },
        { 3, 4, rate16th, 0.34, 0.0, 1 },
        { 3, 4, rate16th, 0.67, 0.0, 2 },
        { 3, 4, rate16th, 0.99, 1.0, 2 },
        { 3, 4, rate16th, 0.6, 1.0, 1 },
        // Out-of-range geometry is clamped.
        { 0, 16, rate16th, 3.99, 0.0, 0 },   // steps 0 -> 1
        { 16, 0, rate16th, 0.249, 0.0, 15 },  // length 0 -> 1 unit
        { 40, 16, rate16th, 3.99, 0.0, 31 },  // steps 40 -> 32
        { 16, 40, rate16th, 7.9, 0.0, 15 },   // length 40 -> 16
        { 16, 16, 7, 15.9, 0.0, 15 },         // rate 7 -> 1/4
        { 16, 16, -2, 1.9, 0.0, 15 },         // rate -2 -> 1/32
        { 16, 16, rate32nd, 0.125, 0.0, 1 },
    };

    // The streamed fields name the failing case, because a bare index into cases would be hard to
    // trace.
    for (const auto& c : cases)
        EXPECT_EQ (DrumProcessor::stepIndexForPosition (c.steps, c.length, c.rate, c.position, c.swing), c.expected)
            << c.steps << " steps over " << c.length << " at rate " << c.rate << ", position " << c.position << ", swing " << c.swing;
}

TEST (Sequencer, ArrangerMapsThePositionToAnEntry)
{
    Sequencer s;
    auto& drum = s.drum;
    // The arguments read as entry index, scene and bars. Entry 0 plays scene 2 for 2 bars and the
    // inserted entry 1 plays scene 5 for 1 bar. Without polyrhythm a bar is 4 beats, so the
    // entries cover beats 0–8 and 8–12.
    drum.setArrangerEntry (0, 2, 2);
    drum.insertArrangerEntry (1, 5, 1);

    struct Case
    {
        // origin is the beat at which the arranger's timeline starts. position is taken relative
        // to it and wrapped modulo the 12-beat total.
        double position, origin;
        int entry, scene;
        float progress;
    };

    // 2 bars and 1 bar without polyrhythm: 12 beats in all.
    const Case cases[] {
        { 9.0, 0.0, 1, 5, 0.25f },
        { 0.0, 0.0, 0, 2, 0.0f },
        { 7.999, 0.0, 0, 2, 0.999875f },
        { 12.0, 0.0, 0, 2, 0.0f },
        { 21.0, 0.0, 1, 5, 0.25f },
        { -3.0, 0.0, 1, 5, 0.25f },
        { 13.0, 4.0, 1, 5, 0.25f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        // The origin is set before each follow, because followArranger measures the position from
        // it.
        drum.arrangerOrigin = c.origin;
        drum.followArranger (c.position, true);
        EXPECT_EQ (drum.arrangerIndex.load(), c.entry);
        EXPECT_EQ (drum.currentScene.load(), c.scene);
        EXPECT_NEAR (drum.arrangerProgress.load(), c.progress, 1.0e-6f);
    }

    // With the second argument false the arranger is treated as off: no entry is selected and the
    // progress resets to zero.
    drum.followArranger (9.0, false);
    EXPECT_EQ (drum.arrangerIndex.load(), -1);
    EXPECT_EQ (drum.arrangerProgress.load(), 0.0f);
}

TEST (Sequencer, PolyrhythmEntriesLastLoopsOfTheLongestLane)
{
    Sequencer s;
    auto& drum = s.drum;
    const double sixteenth = 0.25;

    // Scene 4, lane 6 gets a 12-unit loop while the other lanes keep 16 units. With polyrhythm, an
    // entry's length is set by the longest lane's loop: 16 × 0.25 gives 4 beats.
    drum.laneLengths[4][6] = 12;
    drum.setArrangerEntry (0, 4, 1);
    // sixteenth is the length of one rate unit in beats, passed in so the entry length can be
    // computed for that rate.
    EXPECT_DOUBLE_EQ (drum.arrangerEntryBeats (drum.chain[0].load(), true, sixteenth), 4.0) << "the other lanes have 16 units";

    for (auto& length : drum.laneLengths[4])
        length = 3;
    drum.laneLengths[4][6] = 12;
    // With every other lane at 3 units, lane 6's 12 units are the longest: 12 × 0.25 gives 3 beats
    // per loop. Without polyrhythm the same entry is one 4-beat bar.
    EXPECT_DOUBLE_EQ (drum.arrangerEntryBeats (drum.chain[0].load(), true, sixteenth), 3.0);
    EXPECT_DOUBLE_EQ (drum.arrangerEntryBeats (drum.chain[0].load(), false, sixteenth), 4.0);

    for (auto& length : drum.laneLengths[4])
        length = 1;
    drum.setArrangerEntry (0, 4, 2);
    // Every lane is 1 unit long, but the entry is held to a 3-unit minimum: 2 loops × 3 units ×
    // 0.25 gives 1.5 beats.
    EXPECT_DOUBLE_EQ (drum.arrangerEntryBeats (drum.chain[0].load(), true, sixteenth), 2 * 3 * sixteenth) << "an entry lasts at least 3 units";

    // Followed with polyrhythm on: entry 0 lasts 1.5 beats, entry 1 four.
    drum.insertArrangerEntry (1, 9, 1);
    // followArranger reads polymeterOn itself, unlike arrangerEntryBeats, which takes the flag as
    // an argument. It must therefore be set before the follow.
    drum.polymeterOn = true;
    drum.followArranger (2.0, true);
    // Entry 0 lasts 1.5 beats and entry 1 (scene 9, default 16 units) lasts 4 beats. Beat 2.0 is
    // 0.5 beat into entry 1, so progress is 0.5 / 4 = 0.125.
    EXPECT_EQ (drum.arrangerIndex.load(), 1);
    EXPECT_EQ (drum.currentScene.load(), 9);
    EXPECT_NEAR (drum.arrangerProgress.load(), 0.125f, 1.0e-6f);
}

TEST (Sequencer, TransportStartPlaysTheStepUnderThePositionOnce)
{
    Sequencer s;
    auto& drum = s.drum;
    // Pattern and velocity arrays are indexed [scene][lane][step]. The kick's cell at step 4 gets
    // an out-of-range velocity, and lane 2 gets one cell at step 5.
    drum.velocities[0][0][4] = 1.7f;
    drum.pattern[0][2][5] = 1;
    drum.velocities[0][2][5] = 0.4f;

    // A stopped block first, so that the next block is a transport start rather than a
    // continuation.
    s.block (0.0, false);
    EXPECT_EQ (s.count (0), 0) << "a stopped transport plays nothing";

    // 1.05 / 0.25 gives step 4.2, so the start lands in the middle of step 4 and still plays it at
    // once.
    s.block (1.05); // step 4: the kick's second cell
    EXPECT_EQ (s.count (0), 1);
    EXPECT_TRUE (drum.triggeredThisBlock[0]);
    EXPECT_EQ (s.step (0), 4);
    EXPECT_EQ (drum.laneVoices[0].velocity, 1.0f) << "step volumes are clamped to 1";
    EXPECT_EQ (s.count (2), 0);
    EXPECT_EQ (s.step (2), 4) << "an empty cell only moves the playhead";

    // 1.15 and 1.2499 are still inside step 4, which ends at 1.25. triggeredThisBlock is cleared
    // in each block that does not trigger.
    s.block (1.15);
    s.block (1.2499);
    EXPECT_EQ (s.count (0), 1) << "a step spanning several blocks plays once";
    EXPECT_FALSE (drum.triggeredThisBlock[0]);

    s.block (1.25);
    EXPECT_EQ (s.count (2), 1);
    EXPECT_FLOAT_EQ (drum.laneVoices[2].velocity, 0.4f);
    EXPECT_TRUE (drum.triggeredThisBlock[2]);
    EXPECT_FALSE (drum.triggeredThisBlock[0]);

    // Step 8 at beat 2.0 is the kick's next cell. Retriggering a sounding voice first moves it to
    // the lane's tail.
    s.block (2.0);
    EXPECT_EQ (s.count (0), 2);
    EXPECT_TRUE (drum.laneTails[0].active) << "the previous kick fades out as the tail";
    EXPECT_TRUE (drum.laneVoices[0].tailArmed);
}

TEST (Sequencer, StarModeCellsChooseTheSlot)
{
    Sequencer s;
    auto& drum = s.drum;
    // Slot 3 of lane 1 (index 2) gets a start of 10, which the test expects as 0.010 × sampleRate
    // samples of offset. setLaneSlot picks index 3 as the lane's slot when star mode is off.
    drum.slots[1][2].start = 10.0f;
    drum.setLaneSlot (1, 3);
    // In star mode the cell value picks the slot, counted from 1. A value of 3 gives slot index 2,
    // and 9 is clamped to the last slot, index 3.
    drum.pattern[0][1][0] = 3;
    drum.pattern[0][1][1] = 9;

    drum.setStarModeFlag (1, true);
    s.block (0.0);
    EXPECT_EQ (drum.laneVoices[1].slot, 2);
    EXPECT_EQ (drum.lastTriggeredSlot[1].load(), 2);
    EXPECT_DOUBLE_EQ (drum.laneVoices[1].startPosition, 0.010 * drum.slots[1][2].sampleRate.load());
    EXPECT_DOUBLE_EQ (drum.laneVoices[1].position, drum.laneVoices[1].startPosition);

    s.block (0.25);
    EXPECT_EQ (drum.laneVoices[1].slot, 3) << "cell values beyond 4 play slot 4";

    drum.pattern[0][1][2] = std::numeric_limits<int>::min();
    s.block (0.5);
    EXPECT_EQ (drum.laneVoices[1].slot, 0) << "any value below 1 plays slot 1";

    drum.setStarModeFlag (1, false);
    // Stopping first makes the following block at 0.0 a transport start, so step 0's cell plays
    // again with star mode off.
    s.block (0.0, false);
    s.block (0.0);
    EXPECT_EQ (drum.laneVoices[1].slot, 3) << "without the mode the lane's slot plays";
}

TEST (Sequencer, PhaseSyncRestartsAllLanesAtTheNewScene)
{
    Sequencer s;
    auto& drum = s.drum;
    s.clearPattern();
    drum.polymeterOn = true;
    // Index [3][1] is scene 3, lane 1. Eight steps over the default 16 units make each step half a
    // beat, so only lane 1's geometry differs between scenes 0 and 3.
    drum.laneSteps[3][1] = 8; // lane 1 differs between scenes 0 and 3
    for (int lane = 0; lane < 2; ++lane)
        for (auto& cell : drum.pattern[3][(size_t) lane])
            cell = 1;

    // Scene 0 is empty after clearPattern, so these blocks only move the playheads: 1.1 / 0.25
    // gives step 4.
    s.block (0.0);
    s.block (1.1);
    ASSERT_EQ (s.step (0), 4);

    drum.setEditScene (3);
    // The scene change takes effect in this block. With polyrhythm and phase sync on, both lanes
    // restart at step 0 and play their cell.
    s.block (1.2);
    EXPECT_EQ (s.step (0), 0) << "sync restarts at step 1 from the block that changed the scene";
    EXPECT_EQ (s.step (1), 0);
    EXPECT_EQ (s.count (0), 1);
    EXPECT_EQ (s.count (1), 1);

    // From the restart at 1.2, lane 0 is 0.25 beat in, which is step 1. Lane 1 is still inside its
    // first half-beat step.
    s.block (1.45);
    EXPECT_EQ (s.step (0), 1);
    EXPECT_EQ (s.step (1), 0) << "8 steps over 16 units: half a beat each";

    // Drift: only the lane whose geometry differs restarts.
    drum.polyPhaseSync = false;
    drum.setEditScene (0);
    // Without sync, lane 0 is back on the absolute grid: step 9 at 2.4 is 2.4 / 0.25, counted from
    // beat 0 and not from the restart at 1.2. Lane 1's step 4 is 2.4 / 0.5.
    s.block (2.3);
    drum.setEditScene (3);
    const auto before0 = s.count (0);
    s.block (2.4);
    EXPECT_EQ (s.step (0), 9);
    EXPECT_EQ (s.count (0), before0) << "same geometry: the lane keeps its place and does not retrigger";
    EXPECT_EQ (s.step (1), 4);
    EXPECT_EQ (s.count (1), 2) << "different geometry: the lane restarts and plays its step";
}

TEST (Sequencer, ArrangerSceneChangeStartsAtTheEntryStart)
{
    Sequencer s;
    auto& drum = s.drum;
    s.clearPattern();
    drum.polymeterOn = true;
    // Two bars of scene 2, then one bar of scene 5. Only scene 5's lane 0 has cells, so a trigger
    // shows that scene 5 started.
    drum.setArrangerEntry (0, 2, 2);
    drum.insertArrangerEntry (1, 5, 1);
    for (auto& cell : drum.pattern[5][0])
        cell = 1;

    const auto arrangerBlock = [&] (double beats)
    {
        // The third argument is true here, unlike in the fixture's block, and the scene follows
        // the arranger entries set above.
        drum.chooseScene (true, beats, true, false);
        drum.advanceSequencer (true, beats, false, false);
    };

    arrangerBlock (7.9);
    EXPECT_EQ (drum.currentScene.load(), 2);
    arrangerBlock (8.3);
    EXPECT_EQ (drum.currentScene.load(), 5);
    // Entry 1 begins at beat 8, and 0.3 beat later is 0.3 / 0.25 gives step 1. A restart at the
    // block's own position would have given step 0.
    EXPECT_EQ (s.step (0), 1) << "the scene started at the entry start, beat 8, not at the block";
    EXPECT_EQ (s.count (0), 1);
}

TEST (Sequencer, AOneBlockSceneFlipDoesNotRetriggerWithoutPolyrhythm)
{
    Sequencer s;
    auto& drum = s.drum;
    for (auto& cell : drum.pattern[1][0])
        cell = 1;

    // The default kick plays step 0 in scene 0. Scene 1 is then shown for a single block at 0.1,
    // still inside step 0, before scene 0 returns.
    s.block (0.0);
    ASSERT_EQ (s.count (0), 1);
    drum.setEditScene (1);
    s.block (0.1);
    drum.setEditScene (0);
    s.block (0.2);
    EXPECT_EQ (s.count (0), 1);
    EXPECT_EQ (s.step (0), 0);
}

TEST (Sequencer, StoppingHandsTheVoicesToTheirTails)
{
    Sequencer s;
    auto& drum = s.drum;
    // A non-zero origin, so the stop below can be seen to reset it.
    drum.arrangerOrigin = 3.0;
    s.block (0.0);
    s.block (0.3);
    ASSERT_TRUE (drum.laneVoices[0].active);
    // A marker position, so the tail can be seen to take over the voice's playback point.
    drum.laneVoices[0].position = 1234.0;

    // A stopped block releases each sounding voice into its tail at full gain, clears the voice's
    // position, returns the step to 0 and sets arrangerOrigin back to 0.
    s.block (0.4, false);
    EXPECT_FALSE (drum.laneVoices[0].active);
    EXPECT_EQ (drum.laneVoices[0].position, 0.0);
    EXPECT_TRUE (drum.laneTails[0].active);
    EXPECT_EQ (drum.laneTails[0].position, 1234.0);
    EXPECT_EQ (drum.laneTails[0].gain, 1.0f);
    EXPECT_EQ (s.step (0), 0);
    EXPECT_EQ (drum.arrangerOrigin.load(), 0.0);

    // Beat 1.0 is step 4, a kick cell. Because this block restarts the transport, the kick plays
    // in this block, bringing the count to 2.
    s.block (1.0);
    EXPECT_EQ (s.count (0), 2) << "the next start plays the cell under the position at once";

    // false asks for no release, so the tails are cut together with the voices.
    drum.stopAllVoices (false);
    EXPECT_FALSE (drum.laneTails[0].active) << "without release the tails go too";
    EXPECT_FALSE (drum.laneVoices[0].active);
}

TEST (Sequencer, DirectTriggersPlayTheLaneSlotAndSendNoMidi)
{
    Sequencer s;
    auto& drum = s.drum;
    drum.setLaneSlot (5, 2);

    // A velocity of 3 is clamped to 1. A direct trigger raises triggerCounts but leaves
    // triggeredThisBlock false, unlike a sequenced step.
    drum.triggerLane (5, 3.0f);
    EXPECT_EQ (drum.laneVoices[5].slot, 2);
    EXPECT_EQ (drum.laneVoices[5].velocity, 1.0f);
    EXPECT_FALSE (drum.triggeredThisBlock[5]);
    EXPECT_EQ (s.count (5), 1);

    drum.setStarModeFlag (5, true);
    drum.triggerLane (5, 0.5f);
    EXPECT_EQ (drum.laneVoices[5].slot, 0) << "per-step-sample lanes play slot 1";
    EXPECT_EQ (drum.lastTriggeredSlot[5].load(), 0);
    EXPECT_EQ (s.count (5), 2);

    // Lane indices outside the lanes. The test only requires that these calls return.
    drum.triggerLane (8, 1.0f);
    drum.triggerLane (-1, 1.0f);
}

TEST (Sequencer, HandOverCopiesTheVoiceIntoItsTail)
{
    Sequencer s;
    auto& drum = s.drum;

    // Releasing a lane whose voice is idle neither starts a tail nor arms one.
    drum.releaseLaneVoice (3);
    EXPECT_FALSE (drum.laneTails[3].active);
    EXPECT_FALSE (drum.laneVoices[3].tailArmed);

    drum.triggerLane (3, 0.6f);
    auto& voice = drum.laneVoices[3];
    // Marker values, so the tail can be seen to copy the voice's playback state field by field.
    voice.position = 500.0;
    voice.elapsed = 0.25;
    drum.releaseLaneVoice (3);
    const auto& tail = drum.laneTails[3];
    EXPECT_TRUE (tail.active);
    EXPECT_EQ (tail.position, 500.0);
    EXPECT_EQ (tail.elapsed, 0.25);
    EXPECT_EQ (tail.lane, 3);
    EXPECT_FLOAT_EQ (tail.velocity, 0.6f);
    EXPECT_EQ (tail.gain, 1.0f);
    EXPECT_FALSE (tail.wasActive);
    EXPECT_TRUE (voice.active) << "the caller restarts the voice";
    EXPECT_TRUE (voice.tailArmed);

    // The voice is still active and armed from the first release, so the second hand-over marks
    // the tail wasActive.
    drum.releaseLaneVoice (3);
    EXPECT_TRUE (drum.laneTails[3].wasActive) << "the tail keeps the fade-in of a voice that started over a tail";

    // The preview is handed over only while it points at a real slot.
    drum.preview.active = true;
    // A lane of -1 does not count as a real slot, so the release leaves previewTail inactive. Lane
    // 7 with slot 3 does count.
    drum.preview.lane = -1;
    drum.preview.slot = 0;
    drum.releasePreviewVoice();
    EXPECT_FALSE (drum.previewTail.active);
    drum.preview.lane = 7;
    drum.preview.slot = 3;
    drum.releasePreviewVoice();
    EXPECT_TRUE (drum.previewTail.active);
    EXPECT_EQ (drum.previewTail.lane, 7);
    EXPECT_EQ (drum.previewTail.velocity, 1.0f);

    drum.auditions[2].active = true;
    drum.releaseAuditionVoice (2);
    EXPECT_TRUE (drum.auditions[2].tail.active);
    EXPECT_EQ (drum.auditions[2].tail.velocity, 1.0f);

    // silenceAllVoices stops the lane voices, their tails, and the auditions with their tails, but
    // not the preview or its tail.
    drum.silenceAllVoices();
    EXPECT_FALSE (drum.laneVoices[3].active);
    EXPECT_FALSE (drum.laneTails[3].active);
    EXPECT_FALSE (drum.auditions[2].active);
    EXPECT_FALSE (drum.auditions[2].tail.active);
    EXPECT_TRUE (drum.preview.active) << "the preview is left alone";
    EXPECT_TRUE (drum.previewTail.active);

    // The first call runs with no lane sounding. After lane 4 is triggered, the second call moves
    // that voice into its tail.
    drum.releaseAllLaneVoices();
    drum.triggerLane (4, 1.0f);
    drum.releaseAllLaneVoices();
    EXPECT_FALSE (drum.laneVoices[4].active);
    EXPECT_TRUE (drum.laneTails[4].active);
}

TEST (Sequencer, ARestoreReleasesOnceAndFreezesTheSteps)
{
    Sequencer s;
    auto& drum = s.drum;
    s.block (0.0);
    ASSERT_TRUE (drum.laneVoices[0].active);

    // The fourth argument marks the block as restoring. Beat 1.0 would be step 4 with a kick, but
    // the step stays at 0 and nothing plays.
    s.block (1.0, true, false, true);
    EXPECT_FALSE (drum.laneVoices[0].active);
    EXPECT_TRUE (drum.laneTails[0].active);
    EXPECT_EQ (s.count (0), 1) << "no step plays while restoring";
    EXPECT_EQ (s.step (0), 0);

    // A voice started between two restoring blocks survives the second one, because the release
    // happens only in the first block of a restore.
    drum.triggerLane (0, 1.0f);
    s.block (1.1, true, false, true);
    EXPECT_TRUE (drum.laneVoices[0].active) << "the voices are released once per restore";
}

TEST (Sequencer, AReloadWhilePlayingResynchronisesWithoutATrigger)
{
    Sequencer s;
    auto& drum = s.drum;
    s.block (0.0);
    // Beat 0.6 is step 2. played records the triggers so far, so later checks count only new ones.
    s.block (0.6);
    const auto played = s.count (0);

    drum.pattern[0][0][4] = 1;
    // The third argument marks a reload. The playhead realigns to step 4 (1.05 / 0.25) without
    // playing it, and any voices and tails are cleared.
    s.block (1.05, true, true);
    EXPECT_EQ (s.count (0), played) << "the loaded pattern starts at its next step";
    EXPECT_EQ (s.step (0), 4);
    EXPECT_FALSE (drum.laneVoices[0].active);
    EXPECT_FALSE (drum.laneTails[0].active);

    s.block (1.2);
    EXPECT_EQ (s.count (0), played);
    // Beat 2.0 is step 8, the first step reached after the reload, so it plays.
    s.block (2.0);
    EXPECT_EQ (s.count (0), played + 1);

    // With phase sync the lanes restart from step 1 at the reload.
    drum.polymeterOn = true;
    // With polyrhythm on, the reload at 2.6 restarts lanes at step 0 without a trigger. 2.7 is 0.1
    // beat later, still step 0. 2.85 is 0.25 beat later, step 1.
    s.block (2.6, true, true);
    EXPECT_EQ (s.step (0), 0);
    s.block (2.7);
    EXPECT_EQ (s.count (0), played + 1);
    s.block (2.85);
    EXPECT_EQ (s.step (0), 1);
}

TEST (Sequencer, AReloadInTheBlockThatStartsTheTransportKeepsTheFirstStep)
{
    Sequencer s;
    auto& drum = s.drum;

    // A reload in the block that starts the transport still plays the step under the position.
    s.block (0.0, true, true);
    EXPECT_EQ (s.count (0), 1) << "the downbeat of a render that starts with a fresh state";
    EXPECT_TRUE (drum.triggeredThisBlock[0]);
    EXPECT_EQ (s.step (0), 0);

    s.block (0.1);
    EXPECT_EQ (s.count (0), 1);

    // A reload seen while stopped is consumed and silences the voices.
    drum.triggerLane (0, 1.0f);
    drum.auditions[1].active = true;
    // The reload is taken while stopped, so the following start is not treated as a reload again
    // and plays its step.
    s.block (0.0, false, true);
    EXPECT_FALSE (drum.laneVoices[0].active);
    EXPECT_FALSE (drum.auditions[1].active);

    s.block (0.0);
    EXPECT_EQ (s.count (0), 3);
}

//==============================================================================
// Through the processor's blocks.

TEST (SequencerBlocks, TheHostTransportDrivesTheSteps)
{
    // false builds the processor without the standalone transport, so the host play head drives
    // the position.
    auto processor = makeProcessor (false);
    auto& drum = processor->drumProcessor;
    TestPlayHead head;
    processor->setPlayHead (&head);
    BlockRunner blocks (*processor);

    head.playing = true;
    // 2.0 / 0.25 gives step 8, a kick cell, played once at the start.
    head.ppq = 2.0;
    blocks.run();
    EXPECT_EQ (drum.currentStep[0].load(), 8);
    EXPECT_EQ (drum.triggerCounts[0].load(), 1);
    EXPECT_EQ (processor->playPositionBeats.load(), 2.0);

    head.hasPpq = false;
    // 3.1 / 0.25 gives step 12.4, so step 12.
    processor->transportPosition = 3.1;
    blocks.run();
    EXPECT_EQ (processor->playPositionBeats.load(), 3.1) << "without a host position the internal one stands in";
    EXPECT_EQ (drum.currentStep[0].load(), 12);

    // Without any position from the host the transport counts as stopped: the steps reset and the
    // voices are released. The internal position stays where it was set.
    head.hasPosition = false;
    blocks.run();
    EXPECT_EQ (drum.currentStep[0].load(), 0) << "no position from the host: the transport counts as stopped";
    EXPECT_FALSE (drum.laneVoices[0].active);
    EXPECT_DOUBLE_EQ (processor->transportPosition, 3.1) << "the plug-in build never moves the internal transport";

    processor->setPlayHead (nullptr);
    blocks.run();
    EXPECT_EQ (drum.triggerCounts[0].load(), 2);
}

TEST (SequencerBlocks, AHostRenderFromBarOneAfterAStateLoadKeepsItsDownbeat)
{
    auto processor = makeProcessor (false);
    auto& drum = processor->drumProcessor;
    TestPlayHead head;
    processor->setPlayHead (&head);
    BlockRunner blocks (*processor);

    // A state applied before the first block, as the constructor's preset is.
    processor->restoring = true;
    drum.pattern[0][1][0] = 1;
    processor->restoring = false;
    ++processor->stateGeneration;

    head.playing = true;
    head.ppq = 0.0;
    blocks.run();
    EXPECT_EQ (drum.triggerCounts[0].load(), 1);
    EXPECT_EQ (drum.triggerCounts[1].load(), 1);

    // A state applied while the host plays waits for the next step.
    head.ppq = 0.3;
    drum.pattern[0][1][1] = 1;
    ++processor->stateGeneration;
    blocks.run();
    EXPECT_EQ (drum.triggerCounts[1].load(), 1);
    head.ppq = 0.5;
    blocks.run();
    EXPECT_EQ (drum.currentStep[1].load(), 2);
    EXPECT_EQ (drum.triggerCounts[1].load(), 1);
}

// A host state load raises the generation at the end of the apply, then sets
// restoring again for the output routing and the host-only values. A block
// that falls in between sees the new generation while still restoring; it
// must leave the reload to the first block after the restore, so that the
// load ends exactly as when the block falls inside the apply.
TEST (SequencerBlocks, AReloadSeenWhileRestoringWaitsForTheRestoreToEnd)
{
    // At 48 kHz and 120 BPM, 64 samples is 64 / 48000 × 2 ≈ 0.00267 beat per block.
    constexpr int blockSize = 64;

    struct Order
    {
        const char* name;
        // true raises stateGeneration before the restoring block is rendered; false raises it only
        // after that block.
        bool generationBeforeTheBlock;
    };

    const Order orders[] {
        { "the block falls inside the apply", false },
        { "the block falls between the apply and the host-only steps", true },
    };

    std::vector<std::vector<float>> outputs;

    for (const auto& [name, generationBeforeTheBlock] : orders)
    {
        SCOPED_TRACE (name);
        auto processor = makeProcessor (false);
        auto& drum = processor->drumProcessor;
        // fillEveryStep sets cells on every step, so each lane has a sounding voice whenever a
        // load begins.
        render_workload::fillEveryStep (*processor);

        // A phase-synced polyrhythm: 5 to 12 steps over 7 units of 1/32.
        drum.polymeterOn = true;
        drum.polyPhaseSync = true;
        for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
        {
            drum.laneSteps[0][lane] = 5 + (int) lane;
            drum.laneLengths[0][lane] = 7;
        }

        HostSession session (*processor, 48000.0, blockSize);
        session.play (120.0);
        // 300 blocks × 0.00267 gives 0.8 beat.
        session.render (blockSize, 300); // 0.8 beat: the lanes stand inside their loops

        processor->restoring = true;
        // In the true order the restoring block already sees the new generation, but it must defer
        // the reload until restoring clears.
        if (generationBeforeTheBlock)
            ++processor->stateGeneration;
        session.render (blockSize);

        for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
        {
            EXPECT_FALSE (drum.laneVoices[lane].active) << "lane " << lane << ": released at the restore's start";
            EXPECT_TRUE (drum.laneTails[lane].active) << "lane " << lane;
        }

        if (! generationBeforeTheBlock)
            ++processor->stateGeneration;
        processor->restoring = false;
        // This is the first block after the restore in both orders: the reload is taken here.
        session.render (blockSize);

        for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
        {
            EXPECT_FALSE (drum.laneTails[lane].active) << "lane " << lane << ": the old tails end at the reload";
            EXPECT_FALSE (drum.laneVoices[lane].active) << "lane " << lane << ": nothing triggers at the reload";
            EXPECT_EQ (drum.currentStep[lane].load(), 0) << "lane " << lane << ": re-aligned to the load";
        }

        // The next load hands the voices that sound at its start to their tails.
        session.render (blockSize, 60);
        // Which lanes are sounding just before the next load. Only those must come back as active
        // tails.
        std::array<bool, numLanes> sounding {};
        for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
            sounding[lane] = drum.laneVoices[lane].active;
        ASSERT_TRUE (std::find (sounding.begin(), sounding.end(), true) != sounding.end());

        processor->restoring = true;
        session.render (blockSize);

        for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
        {
            EXPECT_FALSE (drum.laneVoices[lane].active) << "lane " << lane << ": released at the next restore's start";
            EXPECT_EQ (drum.laneTails[lane].active, sounding[lane]) << "lane " << lane;
        }

        ++processor->stateGeneration;
        processor->restoring = false;
        session.render (blockSize, 20);
        // Channel 0 of each order's render is kept, so the two runs can be compared sample by
        // sample.
        outputs.push_back (session.output[0]);
    }

    EXPECT_EQ (largestDifference (outputs[0], outputs[1]), 0.0f) << "both orders sound the same";
}

// A host loads its state from its own thread while the audio thread renders
// small blocks back to back: wherever the blocks fall, each load's first
// block releases the voices sounding at its start, so none is cut later.
TEST (SequencerBlocks, EveryHostStateLoadReleasesTheVoicesAtItsStart)
{
#if defined(__SANITIZE_THREAD__)
    // Fewer loads under ThreadSanitizer, where each one runs far slower.
    constexpr int loads = 100; // some 30 ms each: enough to look for races
#else
    constexpr int loads = 2000;
#endif
    auto processor = makeProcessor (false);
    auto& drum = processor->drumProcessor;

    // A kit of 50 ms samples: each load copies it into the slots, and the
    // loads come quickly.
    for (int lane = 0; lane < numLanes; ++lane)
    {
        for (auto& sample : drum.library[(size_t) lane])
            sample.buffer.setSize (sample.buffer.getNumChannels(), 2205, true);
        for (int slot = 0; slot < DrumProcessor::numSlots; ++slot)
            drum.resetSlot (lane, slot);
    }

    juce::MemoryBlock state;
    // The state is captured once and then applied again on every load.
    processor->getStateInformation (state);

    TestPlayHead playHead;
    playHead.playing = true;
    processor->setPlayHead (&playHead);
    processor->prepareToPlay (48000.0, 16);

    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 }, restores { 0 }, soundingAtStart { 0 }, faults { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), 16);
        juce::MidiBuffer midi;
        bool inRestore = false;
        // Whether any lane voice was active after the previous block. It tells whether a load
        // began over sounding voices.
        bool sounding = false; // after the block before

        while (! done.load())
        {
            // Restoring before and after the block: the block saw it.
            const bool before = processor->restoring.load();
            midi.clear();
            processor->processBlock (buffer, midi);
            const bool after = processor->restoring.load();
            // The play head advances by one 16-sample block, 16 × bpm / (60 × 48000) beats; at 120
            // BPM that is about 0.000667 beat.
            playHead.ppq += 16.0 * playHead.bpm / (60.0 * 48000.0);
            const bool soundingNow = std::any_of (drum.laneVoices.begin(), drum.laneVoices.end(),
                                                  [] (const auto& voice) { return voice.active; });

            // Only a block that sees restoring both before and after it ran wholly inside a load.
            // The first such block of each load counts as that load's start. A voice still
            // sounding after it counts as a fault.
            if (before && after && ! inRestore)
            {
                inRestore = true;
                ++restores;
                if (sounding)
                    ++soundingAtStart;
                if (soundingNow)
                    ++faults;
            }
            else if (! before && ! after)
            {
                inRestore = false;
            }
            sounding = soundingNow;
            ++blocks;
        }
    });

    for (int load = 0; load < loads; ++load)
    {
        // Pending hits make every lane sound. Waiting two audio blocks lets them play before the
        // load starts.
        for (auto& hit : drum.pendingHits)
            hit = 1.0f;
        for (const auto start = blocks.load(); blocks.load() < start + 2;)
            std::this_thread::yield();

        processor->setStateInformation (state.getData(), (int) state.getSize());
    }

    done = true;
    audio.join();
    processor->setPlayHead (nullptr);

    // However the threads are scheduled (on one core few loads span a whole
    // block), some loads must have begun over sounding voices for the check
    // to mean something.
    EXPECT_GT (soundingAtStart.load(), loads / 200) << "of " << restores.load() << " loads a block saw whole";
    EXPECT_EQ (faults.load(), 0) << "loads whose first block left voices sounding";
}

TEST (SequencerBlocks, TheStandaloneTransportDrivesTheSteps)
{
    auto processor = makeProcessor (true);
    auto& drum = processor->drumProcessor;
    // 480-sample blocks at 48 kHz last 10 ms, which is 0.02 beat at 120 BPM.
    BlockRunner blocks (*processor, 480, 48000.0);

    processor->setStandalonePlaying (true);
    blocks.run(); // beat 0
    EXPECT_EQ (drum.triggerCounts[0].load(), 1);

    // Block 100 starts at 99 × 0.02 = 1.98 beats. 1.98 / 0.25 gives step 7. The kicks at beats 0
    // and 1.0 give 2 triggers.
    blocks.run (99); // 120 BPM, 10 ms blocks: beat 1.98 at the last block's start
    EXPECT_EQ (drum.currentStep[0].load(), 7);
    EXPECT_EQ (drum.triggerCounts[0].load(), 2);
    EXPECT_NEAR (processor->playPositionBeats.load(), 1.98, 1.0e-9);

    processor->setStandalonePlaying (false);
    blocks.run();
    EXPECT_EQ (drum.currentStep[0].load(), 0);
    EXPECT_EQ (processor->playPositionBeats.load(), 0.0) << "a stop rewinds before the block reads the position";
}

TEST (SequencerBlocks, AForcedSceneHoldsUntilHandedBack)
{
    auto processor = makeProcessor (true);
    auto& drum = processor->drumProcessor;
    BlockRunner blocks (*processor);

    // Entry 0 plays scene 2, so the arranger puts scene 2 on before any scene is forced.
    drum.setArrangerEntry (0, 2, 1);
    setParameter (*processor, "drumarrangeron", 1.0f);
    processor->setStandalonePlaying (true);
    blocks.run();
    ASSERT_EQ (drum.currentScene.load(), 2);

    // The parameter is counted from 1, so 10 forces scene index 9 while the arranger stays on
    // entry 0.
    setParameter (*processor, "drumscene", 10.0f);
    blocks.run (3);
    EXPECT_EQ (drum.currentScene.load(), 9) << "the host's scene overrides the arranger";
    EXPECT_EQ (drum.arrangerIndex.load(), 0);

    drum.insertArrangerEntry (1, 4, 1);
    blocks.run();
    EXPECT_EQ (drum.currentScene.load(), 2) << "an arranger edit hands control back";

    setParameter (*processor, "drumscene", 12.0f);
    blocks.run();
    EXPECT_EQ (drum.currentScene.load(), 11);
    processor->setStandalonePlaying (false);
    blocks.run();
    // pendingHostScene holds the forced scene index, and -1 means none is forced.
    EXPECT_EQ (drum.pendingHostScene.load(), 11) << "stopping alone keeps the forced scene";
    processor->setStandalonePlaying (true);
    blocks.run();
    EXPECT_EQ (drum.pendingHostScene.load(), -1) << "a transport start hands it back";
    EXPECT_EQ (drum.currentScene.load(), 2);

    setParameter (*processor, "drumarrangeron", 0.0f);
    drum.setEditScene (6);
    // drumscene 3 forces scene index 2, which beats the edited scene 6 while the arranger is off.
    setParameter (*processor, "drumscene", 3.0f);
    blocks.run();
    EXPECT_EQ (drum.currentScene.load(), 2) << "the forced scene also overrides the edited scene";
    setParameter (*processor, "drumarrangeron", 1.0f);
    blocks.run();
    EXPECT_EQ (drum.pendingHostScene.load(), -1) << "switching the arranger on hands it back";

    // While a state loads, the scene choice stands still.
    setParameter (*processor, "drumarrangeron", 0.0f);
    // While restoring, the scene stays at 2. Once restoring clears, the edited scene 6 takes over,
    // since no scene is forced and the arranger is off.
    processor->restoring = true;
    blocks.run();
    EXPECT_EQ (drum.currentScene.load(), 2);
    processor->restoring = false;
    blocks.run();
    EXPECT_EQ (drum.currentScene.load(), 6);
}

TEST (SequencerBlocks, AnArrangerAlreadyOnAtTheFirstBlockKeepsTheForcedScene)
{
    auto processor = makeProcessor (false);
    auto& drum = processor->drumProcessor;
    BlockRunner blocks (*processor);

    // Both parameters are set before the first block. The arranger's switch-on at that block must
    // not clear the forced scene: 5 becomes index 4.
    setParameter (*processor, "drumarrangeron", 1.0f);
    setParameter (*processor, "drumscene", 5.0f);
    blocks.run();
    EXPECT_EQ (drum.pendingHostScene.load(), 4);
    EXPECT_EQ (drum.currentScene.load(), 4);
}
