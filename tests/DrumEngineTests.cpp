/*
 * Tests the drum processor's sequencer and arranger from its starting state through every edit,
 * then under threads. The first tests check the defaults, the clamping of scenes, slots and chain
 * entries, and star mode, all on one thread. The later tests edit the arranger chain, the patterns
 * and the sample slots on the test thread while another thread copies the chain, builds the saved
 * state or runs audio blocks. Each later test asserts on the run and fault counts of those checks.
 * The helpers keep every randomly edited chain strictly ascending by chainKey, so a torn copy
 * shows as a break in that order.
 */
#include "EngineTestSupport.h"

#include <functional>
#include <thread>

using namespace engine_test;

namespace
{
// A plain copy of one chain entry, so whole chains can be compared with EXPECT_EQ and printed when
// a comparison fails.
struct Entry
{
    int scene, bars;
};

// Loads each atomic entry on its own, so the result is only a consistent chain when no edit runs
// at the same time; the concurrent tests use copyChain or the saved state instead.
std::vector<Entry> chainOf (const DrumProcessor& drum)
{
    std::vector<Entry> entries;
    for (int i = 0; i < drum.chainSize.load(); ++i)
    {
        const auto entry = drum.chain[(size_t) i].load();
        entries.push_back ({ entry.scene, entry.bars });
    }
    return entries;
}

// Needed for EXPECT_EQ on vectors of Entry, as in comparisons against { { 0, 1 } }.
bool operator== (const Entry& a, const Entry& b)
{
    return a.scene == b.scene && a.bars == b.bars;
}

// Makes a failing comparison print each entry as {scene,bars} rather than as raw bytes.
std::ostream& operator<< (std::ostream& out, const Entry& e)
{
    return out << "{" << e.scene << "," << e.bars << "}";
}

// Every slot past chainSize, up to maxChainEntries, must hold the default scene 0 with 1 bar, so
// removals and resets have to clear the entries they free.
bool freedEntriesAreDefault (const DrumProcessor& drum)
{
    for (int i = drum.chainSize.load(); i < DrumProcessor::maxChainEntries; ++i)
    {
        const auto entry = drum.chain[(size_t) i].load();
        if (entry.scene != 0 || entry.bars != 1)
            return false;
    }
    return true;
}

// Bars run from 1 to 8, so each scene and bars pair gets its own key: scene 2 with 3 bars gives
// 18. The default entry {0,1} gives 0.
int chainKey (ArrangerEntry entry)
{
    return entry.scene * 8 + entry.bars - 1;
}

// Inserts and removes entries at random until enough() or the time is up.
// Every chain these edits leave holds distinct entries in ascending order of
// chainKey, so a copy taken halfway through a shift (an entry doubled, one
// missing) shows at once.
void editChainAtRandom (DrumProcessor& drum, juce::uint32 maxMs, const std::function<bool()>& enough)
{
    // The fixed seed repeats the same sequence of choices, though its timing against the other
    // thread still varies from run to run.
    juce::Random random (7);
    const auto deadline = juce::Time::getMillisecondCounter() + maxMs;
    while (! enough() && juce::Time::getMillisecondCounter() < deadline)
    {
        const int size = drum.chainSize.load();
        // With fewer than two entries the loop always inserts, and with a full chain it always
        // removes; in between it picks either way at random.
        if (size < 2 || (size < DrumProcessor::maxChainEntries && random.nextBool()))
        {
            // k runs from 1 to 127 and never lands on 0, the default entry's key. It maps back to
            // an entry with the same key: k = 27 gives scene 3 with 4 bars, and 3 * 8 + 3 = 27.
            const int k = 1 + random.nextInt (127);
            int position = 0;
            // A linear scan finds the first entry whose key is not below k, the place that keeps
            // the chain ascending.
            while (position < size && chainKey (drum.chain[(size_t) position].load()) < k)
                ++position;
            // Inserts only when that key is not already present, so the chain never holds a
            // duplicate.
            if (position == size || chainKey (drum.chain[(size_t) position].load()) != k)
                drum.insertArrangerEntry (position, k / 8, k % 8 + 1);
        }
        else
        {
            // Removing any index keeps the remaining entries in order, so the chain stays
            // ascending.
            drum.removeArrangerEntry (random.nextInt (size));
        }
    }
}
} // namespace

TEST (DrumEngine, StartsWithTheKickOnTheQuarterNotesOfSceneOne)
{
    auto processor = makeProcessor (false);
    const auto& drum = processor->drumProcessor;

    int setCells = 0;
    for (int scene = 0; scene < DrumProcessor::numScenes; ++scene)
        for (int lane = 0; lane < numLanes; ++lane)
        {
            // Every lane in every scene starts with 16 steps and a length of 16.
            EXPECT_EQ (drum.laneSteps[(size_t) scene][(size_t) lane].load(), 16);
            EXPECT_EQ (drum.laneLengths[(size_t) scene][(size_t) lane].load(), 16);

            for (int step = 0; step < DrumProcessor::numSteps; ++step)
            {
                EXPECT_EQ (drum.velocities[(size_t) scene][(size_t) lane][(size_t) step].load(), 1.0f);
                if (drum.pattern[(size_t) scene][(size_t) lane][(size_t) step].load() != 0)
                {
                    ++setCells;
                    // The only set cells are the kick lane's steps 0, 4, 8 and 12 in the first
                    // scene.
                    EXPECT_TRUE (scene == 0 && lane == 0 && step % 4 == 0 && step < 16)
                        << "scene " << scene << " lane " << lane << " step " << step;
                }
            }
        }
    EXPECT_EQ (setCells, 4);

    // The chain starts with a single entry of scene 0 for 1 bar. The -1 values below mean no scene
    // forced by the host and no arranger position yet.
    EXPECT_EQ (chainOf (drum), (std::vector<Entry> { { 0, 1 } }));
    EXPECT_TRUE (freedEntriesAreDefault (drum));
    EXPECT_EQ (drum.pendingHostScene.load(), -1);
    EXPECT_EQ (drum.arrangerIndex.load(), -1);
    EXPECT_FALSE (drum.polymeterOn.load());
    EXPECT_TRUE (drum.polyPhaseSync.load());
    EXPECT_EQ (drum.editScene.load(), 0);
    EXPECT_EQ (drum.currentScene.load(), 0);
}

TEST (DrumEngine, EditSceneAcceptsOnlyTheSixteenScenes)
{
    auto processor = makeProcessor (false);
    auto& drum = processor->drumProcessor;

    // A valid value first, so a value that is refused shows as an unchanged 15.
    drum.setEditScene (15);
    for (const int wrong : { 16, -1, 1000 })
    {
        drum.setEditScene (wrong);
        EXPECT_EQ (drum.editScene.load(), 15) << wrong;
    }
}

TEST (DrumEngine, LaneSlotIsClampedAndOnlyAChangeCutsTheLane)
{
    auto processor = makeProcessor (false);
    auto& drum = processor->drumProcessor;

    // Slot 7 clamps to 3, the highest of the four slots.
    drum.setLaneSlot (2, 7);
    EXPECT_EQ (drum.getLaneSlot (2), 3);
    // Lanes outside the range are ignored on set, and getLaneSlot reports 0 for them.
    drum.setLaneSlot (8, 1);
    drum.setLaneSlot (-1, 1);
    EXPECT_EQ (drum.getLaneSlot (8), 0);
    EXPECT_EQ (drum.getLaneSlot (-1), 0);

    // Two hits: the first sounds on as the lane's tail.
    drum.triggerLane (2, 1.0f);
    // The second hit moves the first voice into laneTails, so the lane holds both a voice and a
    // tail.
    drum.triggerLane (2, 1.0f);
    ASSERT_TRUE (drum.laneVoices[2].active);
    ASSERT_TRUE (drum.laneTails[2].active);

    // The lane already holds slot 3 after clamping, so this is not a change.
    drum.setLaneSlot (2, 3);
    // The slot change takes effect when the sequencer runs its next block, not inside setLaneSlot.
    drum.advanceSequencer (false, 0.0, false, false);
    EXPECT_TRUE (drum.laneVoices[2].active) << "the same slot again leaves the lane alone";
    EXPECT_TRUE (drum.laneTails[2].active);

    drum.setLaneSlot (2, 1);
    EXPECT_EQ (drum.getLaneSlot (2), 1);
    drum.advanceSequencer (false, 0.0, false, false);
    EXPECT_FALSE (drum.laneVoices[2].active) << "a new slot cuts the voice at the next block, without a tail";
    EXPECT_FALSE (drum.laneTails[2].active);

    // A hit in the block after the change starts clean on the new slot.
    drum.triggerLane (2, 1.0f);
    // A change between two hits within one block: the second hit already plays the new slot.
    drum.setLaneSlot (2, 0);
    drum.triggerLane (2, 0.5f);
    EXPECT_TRUE (drum.laneVoices[2].active);
    EXPECT_EQ (drum.laneVoices[2].slot, 0);
    EXPECT_FALSE (drum.laneTails[2].active) << "the old slot's voice was cut, not handed over";
    EXPECT_FALSE (drum.laneVoices[2].tailArmed);
}

TEST (DrumEngine, StarModeTurnsEveryStepIntoSlotOne)
{
    auto processor = makeProcessor (false);
    auto& drum = processor->drumProcessor;
    auto& cells = drum.pattern;

    const auto setCells = [&] (int scene)
    {
        // Cell values 0, 3 and 2 in lane 3 of two scenes show which cells star mode rewrites: only
        // the set ones.
        cells[(size_t) scene][3][0] = 0;
        cells[(size_t) scene][3][1] = 3;
        cells[(size_t) scene][3][2] = 2;
    };
    setCells (0);
    setCells (15);
    // A set cell in lane 4 must survive the switch on lane 3.
    cells[0][4][1] = 3; // another lane

    // setStarModeFlag only records the flag, as the state reader needs, and leaves the cells
    // alone.
    drum.setStarModeFlag (3, true);
    EXPECT_EQ (cells[0][3][1].load(), 3) << "the state reader's flag leaves the cells";
    drum.setStarModeFlag (3, false);

    // Switching on rewrites each set cell of lane 3 to 1 in every scene; empty cells stay 0.
    drum.setStarMode (3, true);
    for (const int scene : { 0, 15 })
    {
        EXPECT_EQ (cells[(size_t) scene][3][0].load(), 0);
        EXPECT_EQ (cells[(size_t) scene][3][1].load(), 1);
        EXPECT_EQ (cells[(size_t) scene][3][2].load(), 1);
    }
    EXPECT_EQ (cells[0][4][1].load(), 3);

    // After the rewrite a new value of 4 shows whether a second switch on rewrites the cells
    // again.
    cells[0][3][1] = 4;
    drum.setStarMode (3, true);
    EXPECT_EQ (cells[0][3][1].load(), 4) << "switching on again changes nothing";

    drum.setStarMode (3, false);
    EXPECT_FALSE (drum.starMode[3].load());
    EXPECT_EQ (cells[0][3][1].load(), 4) << "switching off keeps the cells";

    // Out-of-range lanes are only called here and must be ignored; nothing is expected of them.
    drum.setStarMode (8, true);
    drum.setStarMode (-1, true);
}

TEST (DrumEngine, ChainEditsClampShiftAndHandTheSceneBack)
{
    auto processor = makeProcessor (false);
    auto& drum = processor->drumProcessor;
    using Chain = std::vector<Entry>;

    struct Edit
    {
        const char* what;
        std::function<void()> apply;
        Chain expected;
        bool clearsForcedScene;
    };

    // The edits run in order on one chain, each starting from the chain the previous edit left.
    // The last field says whether the edit clears the forced host scene. The first edit clamps
    // position -5 to 0, scene 20 to 15 and bars 0 to 1.
    const Edit edits[] {
        { "insert (-5, 20, 0) clamps into the front", [&] { drum.insertArrangerEntry (-5, 20, 0); }, { { 15, 1 }, { 0, 1 } }, true },
        { "insert past the end appends", [&] { drum.insertArrangerEntry (99, 3, 4); }, { { 15, 1 }, { 0, 1 }, { 3, 4 } }, true },
        { "insert in the middle shifts up", [&] { drum.insertArrangerEntry (1, 7, 8); }, { { 15, 1 }, { 7, 8 }, { 0, 1 }, { 3, 4 } }, true },
        { "set clamps the values", [&] { drum.setArrangerEntry (0, -3, 9); }, { { 0, 8 }, { 7, 8 }, { 0, 1 }, { 3, 4 } }, true },
        { "set outside 0..31 is ignored", [&] { drum.setArrangerEntry (32, 5, 5); }, { { 0, 8 }, { 7, 8 }, { 0, 1 }, { 3, 4 } }, false },
        { "remove shifts down", [&] { drum.removeArrangerEntry (1); }, { { 0, 8 }, { 0, 1 }, { 3, 4 } }, true },
        { "remove past the chain is ignored", [&] { drum.removeArrangerEntry (3); }, { { 0, 8 }, { 0, 1 }, { 3, 4 } }, false },
        { "remove the last entry", [&] { drum.removeArrangerEntry (2); }, { { 0, 8 }, { 0, 1 } }, true },
        { "remove the first of two", [&] { drum.removeArrangerEntry (0); }, { { 0, 1 } }, true },
        { "the chain never empties", [&] { drum.removeArrangerEntry (0); }, { { 0, 1 } }, false },
    };

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.what);
        // A forced scene is set before each edit, so an edit that changes the chain shows it by
        // clearing the scene to -1, and an ignored edit leaves it at 6.
        drum.pendingHostScene = 6;
        drum.arrangerIndex = 2;
        edit.apply();
        EXPECT_EQ (chainOf (drum), edit.expected);
        EXPECT_TRUE (freedEntriesAreDefault (drum));
        EXPECT_EQ (drum.pendingHostScene.load(), edit.clearsForcedScene ? -1 : 6);
    }

    // Index 31 is past the one-entry chain, yet the entry is still written with bars clamped from
    // 9 to 8, and chainSize stays 1.
    drum.setArrangerEntry (31, 3, 9);
    EXPECT_EQ (drum.chainSize.load(), 1);
    EXPECT_EQ (drum.chain[31].load().scene, 3) << "set writes beyond the chain's end";
    EXPECT_EQ (drum.chain[31].load().bars, 8);
}

TEST (DrumEngine, AFullChainTakesNoMoreAndResetLeavesOneEntry)
{
    auto processor = makeProcessor (false);
    auto& drum = processor->drumProcessor;

    // 31 inserts after the starting entry fill all 32 places.
    for (int i = 1; i < DrumProcessor::maxChainEntries; ++i)
        drum.insertArrangerEntry (i, i % 16, 1 + i % 8);
    ASSERT_EQ (drum.chainSize.load(), 32);
    const auto full = chainOf (drum);

    drum.pendingHostScene = 4;
    // An insert into a full chain is refused and must not clear the forced scene either.
    drum.insertArrangerEntry (0, 9, 2);
    EXPECT_EQ (chainOf (drum), full);
    EXPECT_EQ (drum.pendingHostScene.load(), 4) << "a refused insert changes nothing at all";

    // Removing the last entry must return slot 31 to the default.
    drum.removeArrangerEntry (31);
    EXPECT_EQ (drum.chainSize.load(), 31);
    EXPECT_TRUE (freedEntriesAreDefault (drum));

    // Arranger state away from its defaults, so resetArrangement has to clear the index and the
    // progress as well as the chain.
    drum.arrangerIndex = 5;
    drum.arrangerProgress = 0.5f;
    drum.resetArrangement();
    EXPECT_EQ (chainOf (drum), (std::vector<Entry> { { 0, 1 } }));
    EXPECT_TRUE (freedEntriesAreDefault (drum));
    EXPECT_EQ (drum.arrangerIndex.load(), -1);
    EXPECT_EQ (drum.arrangerProgress.load(), 0.0f);
    EXPECT_EQ (drum.pendingHostScene.load(), -1);
}

// Inserts and removals shift the chain entry by entry; the audio thread's
// copies never catch one halfway.
TEST (DrumEngine, TheAudioThreadCopiesTheChainOnlyWhole)
{
    auto processor = makeProcessor (false);
    auto& drum = processor->drumProcessor;

    // A copy taken while an edit runs is refused; the reader tries again.
    RepeatedCheck reader ([&]
    {
        // copyChain returns false when an edit is running, so the reader loops until it gets a
        // whole copy.
        DrumProcessor::ChainCopy copy;
        while (! drum.copyChain (copy))
            std::this_thread::yield();

        bool whole = true;
        // A copy taken halfway through a shift would show a doubled or missing entry, which breaks
        // the strict ascending order.
        for (int i = 1; i < copy.size; ++i)
            whole = whole && chainKey (copy.entries[(size_t) i - 1]) < chainKey (copy.entries[(size_t) i]);
        // Entries past the copied size must have key 0, the default {0,1}.
        for (int i = copy.size; i < DrumProcessor::maxChainEntries; ++i)
            whole = whole && chainKey (copy.entries[(size_t) i]) == 0;
        return whole;
    });

    // Edits go on until the reader has taken many copies alongside them.
    editChainAtRandom (drum, 5000, [&] { return reader.runs.load() >= 50000; });

    reader.stop();
    // Enough copies must have overlapped the edits for the fault count to mean anything.
    EXPECT_GT (reader.runs.load(), 1000);
    EXPECT_EQ (reader.faults.load(), 0) << "of " << reader.runs.load() << " copies";
}

// A host may save the project from a thread of its own while the message
// thread edits the arranger: each state holds the chain as an edit left it.
TEST (DrumEngine, AStateTakesTheChainOnlyWhole)
{
    auto processor = makeProcessor (false);
    auto& drum = processor->drumProcessor;
    // Maps a saved entry, with scene and bars as properties, onto the same key the edits keep in
    // order.
    const auto key = [] (const juce::var& entry) { return chainKey ({ (int) entry["scene"], (int) entry["bars"] }); };

    RepeatedCheck host ([&]
    {
        // Builds the full saved state each time and checks only its chain array.
        const auto chain = processor->buildStateObject()["chain"];
        // A saved chain must never be empty and must be strictly ascending.
        bool whole = chain.size() >= 1;
        for (int i = 1; i < chain.size(); ++i)
            whole = whole && key (chain[i - 1]) < key (chain[i]);
        return whole;
    });

    // Building a state costs more than a copy, so 500 states or 2 seconds suffice.
    editChainAtRandom (drum, 2000, [&] { return host.runs.load() >= 500; });

    host.stop();
    EXPECT_GT (host.runs.load(), 20);
    EXPECT_EQ (host.faults.load(), 0) << "of " << host.runs.load() << " states";
}

// A host may also save while the message thread loads and resets samples:
// each state names the file a slot held, never a path torn by the change.
TEST (DrumEngine, AStateTakesTheSlotPathsWhileSamplesLoad)
{
    auto processor = makeProcessor (false);
    auto& drum = processor->drumProcessor;

    const auto folder = juce::File::createTempFile ("brindle-state-paths");
    ASSERT_TRUE (folder.createDirectory());
    const auto sample = folder.getChildFile ("Short.wav");
    ASSERT_TRUE (writeWav (sample, 1, 441, 16));
    const auto path = sample.getFullPathName();

    RepeatedCheck host ([&]
    {
        // The saved state holds one array of paths per lane with one path per slot.
        const auto paths = processor->buildStateObject()["samplePaths"];
        bool named = true;
        for (int lane = 0; lane < paths.size(); ++lane)
            for (int slot = 0; slot < paths[lane].size(); ++slot)
                if (const auto p = paths[lane][slot].toString(); p.isNotEmpty() && p != path)
                    named = false;
        return named;
    });

    // At least 200 rounds, and more until the host has built 20 states.
    for (int round = 0; round < 200 || host.runs.load() < 20; ++round)
    {
        // The lane cycles each round and the slot moves on every numLanes rounds across the four
        // slots; even rounds load the file and odd rounds reset the slot.
        const auto lane = round % numLanes, slot = (round / numLanes) % 4;
        if (round % 2 == 0)
            EXPECT_TRUE (drum.loadSampleIntoSlot (lane, slot, sample));
        else
            drum.resetSlot (lane, slot);
    }

    host.stop();
    folder.deleteRecursively();
    EXPECT_EQ (host.faults.load(), 0) << "of " << host.runs.load() << " states";
}

// The message thread edits patterns, the chain and the slots while the audio
// thread runs blocks and reads the slots under a try-lock, as the render does.
// Run under ThreadSanitizer to check that every shared value is safe.
TEST (DrumEngine, EditsAndLoadsRunAlongsideTheAudioThread)
{
    auto processor = makeProcessor (true);
    auto& drum = processor->drumProcessor;
    BlockRunner blocks (*processor, 64);

    const auto folder = juce::File::createTempFile ("brindle-concurrency");
    ASSERT_TRUE (folder.createDirectory());
    const auto sample = folder.getChildFile ("Short.wav");
    ASSERT_TRUE (writeWav (sample, 2, 4410, 16));

    setParameter (*processor, "drumrate", 0.0f); // 1/32: steps move often
    // A fast tempo with the finest rate makes the sequencer cross steps within few blocks.
    processor->tempoBpm = 300.0;
    processor->setStandalonePlaying (true);

    std::atomic<bool> done { false };
    std::atomic<int> blocksRun { 0 }, lockedBlocks { 0 };

    // Stands in for the audio thread: each pass runs one block, triggers a lane in turn, then
    // reads the slots only when the try-lock succeeds, as the render does.
    std::thread audio ([&]
    {
        // Summing the sample reads keeps them from being dropped, and the finite check at the end
        // uses the sum.
        float sink = 0.0f;
        while (! done.load())
        {
            blocks.run();
            drum.triggerLane (blocksRun.load() % numLanes, 0.8f);

            const juce::ScopedTryLock lock (drum.sampleLock);
            if (lock.isLocked())
            {
                ++lockedBlocks;
                for (const auto& lane : drum.slots)
                    for (const auto& slot : lane)
                        if (slot.buffer.getNumSamples() > 0)
                            sink += slot.buffer.getSample (0, slot.buffer.getNumSamples() - 1) * slot.volume.load();
            }
            ++blocksRun;
        }
        EXPECT_TRUE (std::isfinite (sink));
    });

    juce::Random random (1234);
    for (int round = 0; round < 400; ++round)
    {
        // At least one block between two rounds, so edits and blocks interleave.
        const auto seen = blocksRun.load();
        // Waits for a new block, so each round of edits falls between blocks.
        while (blocksRun.load() == seen)
            std::this_thread::yield();

        const auto scene = (size_t) random.nextInt (16);
        const auto lane = random.nextInt (numLanes);
        const auto step = (size_t) random.nextInt (32);

        // Random writes across the pattern, velocities, step counts of 2 to 32 and lengths of 3 to
        // 16 reach the shared arrays the blocks read.
        drum.pattern[scene][(size_t) lane][step] = random.nextInt (5);
        drum.velocities[scene][(size_t) lane][step] = random.nextFloat();
        drum.laneSteps[scene][(size_t) lane] = 2 + random.nextInt (31);
        drum.laneLengths[scene][(size_t) lane] = 3 + random.nextInt (14);
        drum.slots[(size_t) lane][0].start = random.nextFloat() * 500.0f;

        switch (round % 8)
        {
            // Positions up to 39 and bars of 0 go past the valid ranges, so insert and set also
            // exercise their clamping while blocks run.
            case 0: drum.insertArrangerEntry (random.nextInt (40), random.nextInt (16), random.nextInt (9)); break;
            case 1: drum.removeArrangerEntry (random.nextInt (8)); break;
            case 2: drum.setArrangerEntry (random.nextInt (32), random.nextInt (16), random.nextInt (9)); break;
            case 3: drum.setLaneSlot (lane, random.nextInt (4)); break;
            case 4: drum.setStarMode (lane, random.nextBool()); break;
            case 5: drum.polymeterOn = random.nextBool(); drum.polyPhaseSync = random.nextBool(); break;
            case 6: setParameter (*processor, "drumarrangeron", random.nextBool() ? 1.0f : 0.0f); break;
            case 7: setParameter (*processor, "drumscene", (float) (1 + random.nextInt (16))); break;
            default: break;
        }

        if (round % 10 == 0)
            EXPECT_TRUE (drum.loadSampleIntoSlot (lane, random.nextInt (4), sample));
        else if (round % 10 == 3)
            drum.resetSlot (lane, random.nextInt (4));
        else if (round % 10 == 6)
            drum.markSlotMissing (lane, random.nextInt (4), "/nowhere/Gone.wav");

        // Every 25 rounds the test repeats the sequence of steps a state load runs while the audio
        // thread keeps going.
        if (round % 25 == 0)
        {
            // The bracket of a state load: restoring, then a new generation.
            processor->restoring = true;
            drum.setEditScene (random.nextInt (16));
            drum.resetArrangement();
            ++processor->stateGeneration;
            processor->restoring = false;
        }

        // Toggles the transport so blocks also run through stops and starts.
        if (round % 50 == 0)
            processor->setStandalonePlaying (! processor->transportPlaying.load());

        if (round % 100 == 0)
            drum.resetArrangement();
    }

    // Let the audio thread run on a while after the last edit.
    const auto target = blocksRun.load() + 50;
    while (blocksRun.load() < target)
        std::this_thread::yield();

    done = true;
    audio.join();

    // The try-lock must have succeeded at least once, or the slot reads were never exercised.
    EXPECT_GT (lockedBlocks.load(), 0);
    EXPECT_GE (drum.chainSize.load(), 1);
    EXPECT_LE (drum.chainSize.load(), 32);
    // All 32 entries are checked, freed ones included, to confirm that clamping held under every
    // edit.
    for (const auto& entry : drum.chain)
    {
        EXPECT_GE (entry.load().scene, 0);
        EXPECT_LE (entry.load().scene, 15);
        EXPECT_GE (entry.load().bars, 1);
        EXPECT_LE (entry.load().bars, 8);
    }
    // Each lane's current step must stay within 32 steps while step counts and lengths change
    // under it.
    for (const auto& step : drum.currentStep)
    {
        EXPECT_GE (step.load(), 0);
        EXPECT_LT (step.load(), 32);
    }

    folder.deleteRecursively();
}
