// Random, the templates and Mutate draw from the framework's shared generator,
// so these tests check what every run must satisfy and, over a few hundred
// runs, how often things happen.
#include "EditorTestSupport.h"

#include <set>
#include <vector>

using namespace editor_test;

namespace
{
// Exercises the drum page's pattern generators through the DrumTab page against the DrumProcessor
// behind it. GeneratorFixture fills every scene so that each scene differs from the others: scene
// 3 is the edit scene and holds 1s, and the rest hold 2s. A Snapshot taken before a generator call
// and another taken after show whether anything outside the target lane moved. Each test refills
// the scene at the start of every run, calls one generator, asserts per-run rules, and checks the
// tallied frequencies once its loop ends. The lane filter set through setFilter decides whether
// Random and Mutate act on one lane or on all lanes.
constexpr int kick = 0, snare = 1, clap = 2, closedHat = 3, openHat = 4, tom = 5, perc = 6, cymbal = 7;
constexpr int editedScene = 3;

using Cells = std::array<int, 32>;

// Builds on EditorFixture and adds helpers that fill, read and snapshot the engine's pattern,
// volume, step-count and slot state.
struct GeneratorFixture : EditorFixture
{
    GeneratorFixture()
    {
        // The tests call randomizePattern and mutatePattern without a scene and then read scene 3,
        // so the edit scene must be set first.
        engine.setEditScene (editedScene);
        // The edited scene gets cell 1 and volume 0.04, while scene 0 gets cell 2 and 0.01, scene
        // 1 gets 0.02, and so on, so no two scenes match.
        for (int scene = 0; scene < DrumProcessor::numScenes; ++scene)
            fillScene (scene, scene == editedScene ? 1 : 2, 0.01f * (float) (scene + 1));
    }

    // Overwrites all 32 steps of every lane in the scene, including steps 17 to 32, which the
    // generators must clear or leave alone.
    void fillScene (int scene, int cell, float volume)
    {
        for (auto& lane : engine.pattern[(size_t) scene])
            for (auto& value : lane)
                value = cell;
        for (auto& lane : engine.velocities[(size_t) scene])
            for (auto& value : lane)
                value = volume;
    }

    // Combo id 1 means all lanes and lane n maps to id n + 2, for example kick 2 and cymbal 9.
    // Listeners are not notified.
    void setFilter (int lane) { page.laneFilter.setSelectedId (lane < 0 ? 1 : lane + 2, juce::dontSendNotification); }

    // Copies a lane's 32 atomic cells into a plain array so it can be compared and counted.
    Cells cells (int lane, int scene = editedScene) const
    {
        Cells result {};
        for (size_t step = 0; step < 32; ++step)
            result[step] = engine.pattern[(size_t) scene][(size_t) lane][step].load();
        return result;
    }

    // A slot whose buffer is sized to zero channels and samples counts as empty. The engine's
    // sampleLock is held while it is resized.
    void emptySlot (int lane, int slot)
    {
        const juce::ScopedLock lock (engine.sampleLock);
        engine.slots[(size_t) lane][(size_t) slot].buffer.setSize (0, 0);
    }

    // Everything a generator must leave alone outside the edited scene's lanes.
    struct Snapshot
    {
        std::vector<int> cells;
        std::vector<float> volumes;
        // Holds the step count and length of every lane, the skipped one included, since no
        // generator may change them.
        std::vector<int> stepsAndLengths;
    };

    // Passing -1 skips no lane, so the snapshot then holds every cell and volume.
    Snapshot snapshot (int skipLane) const
    {
        Snapshot shot;
        for (int scene = 0; scene < DrumProcessor::numScenes; ++scene)
        {
            for (int lane = 0; lane < numLanes; ++lane)
            {
                shot.stepsAndLengths.push_back (engine.laneSteps[(size_t) scene][(size_t) lane].load());
                shot.stepsAndLengths.push_back (engine.laneLengths[(size_t) scene][(size_t) lane].load());
                // Steps and lengths are pushed before this skip, so the skipped lane's step count
                // and length are still compared.
                if (scene == editedScene && lane == skipLane)
                    continue;
                for (size_t step = 0; step < 32; ++step)
                {
                    shot.cells.push_back (engine.pattern[(size_t) scene][(size_t) lane][step].load());
                    shot.volumes.push_back (engine.velocities[(size_t) scene][(size_t) lane][step].load());
                }
            }
        }
        return shot;
    }

    // The push order in snapshot is fixed, so two snapshots are equal only if every recorded value
    // is equal.
    static bool same (const Snapshot& a, const Snapshot& b)
    {
        return a.cells == b.cells && a.volumes == b.volumes && a.stepsAndLengths == b.stepsAndLengths;
    }

    DrumTab& page = editor->drumTab;
    DrumProcessor& engine = processor->drumProcessor;
};

// Counts non-zero cells from step index first to 31. With first = 16 it counts steps 17 to 32, and
// with 0 it counts the whole lane.
int hitsFrom (const Cells& cells, int first)
{
    int hits = 0;
    for (size_t step = (size_t) first; step < 32; ++step)
        hits += cells[step] != 0 ? 1 : 0;
    return hits;
}

// The volume band of a step under Random, as [low, high].
std::pair<float, float> volumeBand (int lane, int step, bool offbeat)
{
    // The cymbal's band is flat: any volume from 0.75 to 1 passes at every step.
    if (lane == cymbal)
        return { 0.75f, 1.0f };

    // Indexed by lane 0 to 6. The cymbal, index 7, has already returned.
    const float shapes[] = { 0.35f, 0.35f, 0.35f, 1.0f, 1.0f, 0.6f, 0.8f };
    // Odd steps get accent 0.35 whatever the offbeat flag. On even steps the flag swaps the
    // accents of quarter and in-between positions.
    float accent = 0.35f;
    if (step % 4 == 0)
        accent = offbeat ? 0.25f : 0.0f;
    else if (step % 2 == 0)
        accent = offbeat ? 0.0f : 0.25f;

    const auto shape = shapes[lane];
    // The band is 0.08 × shape wide. A kick on step 0 off the offbeat has accent 0, giving [0.972,
    // 1]. A hat on step 0 with offbeat has accent 0.25, giving [0.67, 0.75].
    return { 1.0f - (0.08f + accent) * shape, 1.0f - accent * shape };
}

// Whether a lane's 32 volumes all lie in their bands; the offbeat flag is read
// from step 1, whose two bands never overlap.
bool volumesInBands (const GeneratorFixture& f, int lane, bool* offbeatOut = nullptr)
{
    const auto& volumes = f.engine.velocities[editedScene][(size_t) lane];
    // Step 0 is read: a volume below the non-offbeat band's floor means offbeat. For a hat that
    // floor is 0.92 and the offbeat band tops out at 0.75.
    const bool offbeat = lane != cymbal && volumes[0].load() < volumeBand (lane, 0, false).first - 1.0e-5f;
    if (offbeatOut != nullptr)
        *offbeatOut = offbeat;

    for (int step = 0; step < 32; ++step)
    {
        const auto [low, high] = volumeBand (lane, step, offbeat);
        const auto volume = volumes[(size_t) step].load();
        // The 1e-5 slack absorbs float rounding at the band edges.
        if (volume < low - 1.0e-5f || volume > high + 1.0e-5f)
            return false;
    }
    return true;
}

// Both checks are non-fatal, so one failing lane still lets the other lanes be checked.
void expectFraction (int count, int runs, double low, double high, const juce::String& what)
{
    const auto fraction = (double) count / runs;
    EXPECT_GE (fraction, low) << what;
    EXPECT_LE (fraction, high) << what;
}
} // namespace

TEST (PatternGenerators, RandomOnOneLaneRewritesOnlyThatLane)
{
    constexpr int runs = 200;
    GeneratorFixture f;
    // With polymeter on, the snare lane gets 32 steps to show that step count does not widen where
    // hits may land.
    f.engine.polymeterOn = true;
    f.engine.laneSteps[editedScene][snare] = 32; // a long lane still gets hits only in steps 1 to 16

    for (int lane = 0; lane < numLanes; ++lane)
    {
        const auto name = juce::String (laneTable[(size_t) lane].displayName);
        f.setFilter (lane);
        int offbeats = 0, downbeats = 0, emptyRuns = 0;

        for (int run = 0; run < runs; ++run)
        {
            // Refilling each run resets the lane to all hits and volume 0.01, so every run starts
            // from the same state.
            f.fillScene (editedScene, 1, 0.01f);
            const auto before = f.snapshot (lane);
            f.page.randomizePattern();

            ASSERT_TRUE (GeneratorFixture::same (before, f.snapshot (lane))) << name << ": another lane or scene changed";
            const auto cells = f.cells (lane);
            // The lane was filled with hits on all 32 steps, so zero hits from step 17 on proves
            // that Random cleared the upper half.
            ASSERT_EQ (hitsFrom (cells, 16), 0) << name;
            for (auto cell : cells)
                ASSERT_TRUE (cell == 0 || cell == 1) << name;

            bool offbeat = false;
            ASSERT_TRUE (volumesInBands (f, lane, &offbeat)) << name << ": all 32 step volumes are rewritten in their bands";
            offbeats += offbeat ? 1 : 0;
            // Cells here are only 0 or 1, so adding cells[0] counts runs with a downbeat hit.
            downbeats += cells[0];
            emptyRuns += hitsFrom (cells, 0) == 0 ? 1 : 0;
        }

        // Only the hats and the perc play off the beat, a third of the time.
        if (lane == closedHat || lane == openHat || lane == perc)
        {
            // A third of 200 runs is about 67. The band 0.2 to 0.47 allows for sampling spread.
            expectFraction (offbeats, runs, 0.2, 0.47, name + " offbeat");
        }
        else
        {
            EXPECT_EQ (offbeats, 0) << name;
        }

        // The kick keeps its downbeat, the snare and the clap mostly leave it.
        if (lane == kick)
            expectFraction (downbeats, runs, 0.87, 1.0, name + " downbeat");
        if (lane == snare || lane == clap)
            expectFraction (downbeats, runs, 0.0, 0.1, name + " downbeat");

        // A single lane always plays; these lanes' templates all have hits.
        if (lane == kick || lane == snare || lane == closedHat)
        {
            // Fewer than 20 of the 200 runs may leave the lane empty.
            EXPECT_LT (emptyRuns, runs / 10) << name;
        }
    }
}

TEST (PatternGenerators, RandomOnAllLanesDicesWhichLanesPlay)
{
    constexpr int runs = 600;
    GeneratorFixture f;
    f.setFilter (-1);
    f.engine.polymeterOn = true;
    for (int lane = 0; lane < numLanes; ++lane)
        f.engine.laneSteps[editedScene][(size_t) lane] = 32;

    // A silent lane keeps its slot and a playing one draws a new one, which is
    // slot 4 a fifth of the time: how often a lane stays on slot 4 tells how
    // often it played. The figures follow from the dice and their order.
    const double played[] = { 0.95, 0.75, 0.3, 0.85, 0.5, 0.255, 0.2445, 0.26 };
    // Counts, per lane, the runs in which the slot is still index 3 (slot 4) afterwards.
    std::array<int, numLanes> stayed {};

    for (int run = 0; run < runs; ++run)
    {
        f.fillScene (editedScene, 1, 0.01f);
        // Index 3 is slot 4, so every lane starts each run on slot 4.
        for (int lane = 0; lane < numLanes; ++lane)
            f.engine.setLaneSlot (lane, 3);

        const auto before = f.snapshot (-1);
        f.page.randomizePattern();

        for (int lane = 0; lane < numLanes; ++lane)
        {
            ASSERT_EQ (hitsFrom (f.cells (lane), 16), 0) << lane;
            ASSERT_TRUE (volumesInBands (f, lane)) << lane << ": silent lanes get new volumes too";
            stayed[(size_t) lane] += f.engine.getLaneSlot (lane) == 3 ? 1 : 0;
        }

        // The edited scene's cells and volumes all change here, so only step counts and lengths
        // are compared.
        ASSERT_EQ (before.stepsAndLengths, f.snapshot (-1).stepsAndLengths);
    }

    for (int lane = 0; lane < numLanes; ++lane)
    {
        // Kick example: played 0.95 gives 0.05 + 0.95 × 0.2 = 0.24 kept, and the band is 0.16 to
        // 0.32.
        const auto expected = (1.0 - played[lane]) + played[lane] * 0.2;
        expectFraction (stayed[(size_t) lane], runs, expected - 0.08, expected + 0.08,
                        juce::String (laneTable[(size_t) lane].displayName) + " kept slot 4");
    }
}

TEST (PatternGenerators, RandomPicksFilledSlotsWithSlotOneWeighingDouble)
{
    GeneratorFixture f;
    f.setFilter (kick);

    // Slots 1 and 3 filled: slot 1 twice as often as slot 3, never another.
    f.emptySlot (kick, 1);
    // Slot indexes start at 0: emptying 1 and 3 empties slots 2 and 4, leaving indexes 0 and 2.
    f.emptySlot (kick, 3);
    constexpr int runs = 600;
    int first = 0;
    for (int run = 0; run < runs; ++run)
    {
        f.page.randomizePattern();
        const auto slot = f.engine.getLaneSlot (kick);
        ASSERT_TRUE (slot == 0 || slot == 2) << slot;
        first += slot == 0 ? 1 : 0;
    }
    // Double weight gives 2 / 3 ≈ 0.667 for slot 1 over the 600 runs.
    expectFraction (first, runs, 0.6, 0.73, "slot 1 of slots 1 and 3");

    // Only slot 1 filled: always slot 1, out of per-step-sample mode.
    f.emptySlot (kick, 2);
    // Only index 0 is still filled, so every pick must land on it.
    for (int run = 0; run < 50; ++run)
    {
        // Star mode and slot 3 are set again each run, so each run shows Random switching both
        // back.
        f.engine.setStarMode (kick, true);
        f.engine.setLaneSlot (kick, 2);
        f.page.randomizePattern();
        ASSERT_EQ (f.engine.getLaneSlot (kick), 0);
        ASSERT_FALSE (f.engine.starMode[kick].load());
    }

    // No slot filled: the slot choice and the mode stay as they are.
    f.emptySlot (kick, 0);
    // Set once only: with no filled slot, every run must leave these values exactly as they are.
    f.engine.setStarMode (kick, true);
    f.engine.setLaneSlot (kick, 2);
    for (int run = 0; run < 50; ++run)
    {
        f.page.randomizePattern();
        ASSERT_EQ (f.engine.getLaneSlot (kick), 2);
        ASSERT_TRUE (f.engine.starMode[kick].load());
    }
}

TEST (PatternGenerators, TemplatesStayWithinAFewFlipsOfTheirLaneTemplates)
{
    using Steps = std::vector<int>;
    struct LaneTemplates
    {
        int lane;
        std::vector<Steps> templates;
        int maxChanges; // flips, plus one for the downbeat fix-up where the lane has one
    };

    const std::vector<int> evens { 0, 2, 4, 6, 8, 10, 12, 14 };
    const std::vector<int> all { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
    // Step lists are 0-based, so { 0, 4, 8, 12 } are steps 1, 5, 9 and 13.
    const LaneTemplates table[] = {
        { kick, { { 0, 4, 8, 12 }, { 0, 8 }, { 0, 6, 8 }, { 0, 6, 10, 14 } }, 4 },
        { snare, { { 4, 12 }, { 4, 7, 12, 14 } }, 4 },
        { clap, { { 4, 12 }, { 12 }, {} }, 4 },
        { closedHat, { evens, all }, 3 },
        { openHat, { { 3, 7, 11, 15 } }, 3 }, // its other template is one to three random hits
        { tom, { {}, { 12, 14 }, { 12, 13, 14, 15 }, { 0, 4, 8, 12 }, { 0, 3, 6, 10, 13 } }, 3 },
        { perc, { { 2, 6, 10, 14 }, evens, { 3, 6, 11 }, {} }, 1 },
        { cymbal, { { 0 }, { 0, 8 }, {} }, 1 },
    };

    constexpr int runs = 400;
    GeneratorFixture f;

    for (const auto& lane : table)
    {
        const auto name = juce::String (laneTable[(size_t) lane.lane].displayName);
        // Counts, per template, the runs whose first 16 steps match that template exactly.
        std::vector<int> exact (lane.templates.size(), 0);

        for (int run = 0; run < runs; ++run)
        {
            // Filling with hits on all 32 steps makes any hit left in steps 17 to 32 visible, and
            // volume 0.5 makes any volume change visible.
            f.fillScene (editedScene, 1, 0.5f);
            const auto before = f.snapshot (lane.lane);
            // Called directly with lane and scene, so the lane filter plays no part.
            f.page.generateLanePattern (lane.lane, editedScene);

            ASSERT_TRUE (GeneratorFixture::same (before, f.snapshot (lane.lane))) << name;
            for (auto& volume : f.engine.velocities[editedScene][(size_t) lane.lane])
                ASSERT_EQ (volume.load(), 0.5f) << name << ": templates leave step volumes alone";

            const auto cells = f.cells (lane.lane);
            ASSERT_EQ (hitsFrom (cells, 16), 0) << name;

            // Starts above any possible 16-step distance.
            int nearest = 32;
            for (size_t index = 0; index < lane.templates.size(); ++index)
            {
                Cells expected {};
                for (auto step : lane.templates[index])
                    expected[(size_t) step] = 1;

                int distance = 0;
                // The distance counts the steps among the first 16 where the cell differs from the
                // template.
                for (size_t step = 0; step < 16; ++step)
                {
                    ASSERT_TRUE (cells[step] == 0 || cells[step] == 1) << name;
                    distance += cells[step] != expected[step] ? 1 : 0;
                }
                nearest = std::min (nearest, distance);
                exact[index] += distance == 0 ? 1 : 0;
            }

            // The open hat's random template of one to three hits, plus its three allowed flips,
            // stays within 6 hits.
            const bool randomOpenHat = lane.lane == openHat && hitsFrom (cells, 0) <= 6;
            ASSERT_TRUE (nearest <= lane.maxChanges || randomOpenHat) << name << ": " << nearest << " steps from any template";
        }

        // Every template turns up untouched now and then.
        for (size_t index = 0; index < exact.size(); ++index)
            EXPECT_GE (exact[index], 5) << name << " template " << index;
    }
}

TEST (PatternGenerators, MutateOnAnEmptyLaneAddsHitsInTheFirstSixteenSteps)
{
    constexpr int runs = 300;
    GeneratorFixture f;
    f.setFilter (perc);
    int runsWithHits = 0;

    for (int run = 0; run < runs; ++run)
    {
        f.fillScene (editedScene, 1, 0.3f);
        // Only the first 16 steps are cleared. Steps 17 to 32 keep hits so that any change to them
        // can be seen.
        for (int step = 0; step < 16; ++step)
            f.engine.pattern[editedScene][perc][(size_t) step] = 0;

        const auto before = f.snapshot (perc);
        f.page.mutatePattern();

        ASSERT_TRUE (GeneratorFixture::same (before, f.snapshot (perc)));
        const auto cells = f.cells (perc);
        // All 16 upper steps are still 1, so Mutate never wrote there.
        ASSERT_EQ (hitsFrom (cells, 16), 16) << "steps 17 to 32 are never touched";
        for (auto& volume : f.engine.velocities[editedScene][perc])
            ASSERT_EQ (volume.load(), 0.3f);
        // More than 16 hits means at least one hit was added in the first 16 steps.
        runsWithHits += hitsFrom (cells, 0) > 16 ? 1 : 0;
    }

    // The first pick always adds; only a later pick of the same step in the
    // same run can take it away again.
    EXPECT_GE (runsWithHits, runs * 97 / 100);
}

TEST (PatternGenerators, MutateRemovesFromBusyLanesAndSparesTheKick)
{
    constexpr int runs = 500;
    GeneratorFixture f;

    // Each run fills the lane with hits on all 32 steps, so 32 minus the hits left is the number
    // removed. The return value is the mean per run.
    const auto meanRemoved = [&] (int lane)
    {
        f.setFilter (lane);
        int removed = 0;
        for (int run = 0; run < runs; ++run)
        {
            f.fillScene (editedScene, 1, 1.0f);
            f.page.mutatePattern();
            removed += 32 - hitsFrom (f.cells (lane), 0);
        }
        return (double) removed / runs;
    };

    // Busy: hits go nine times in ten and the kick half as often, with fewer
    // picks per lane: about 0.72 against 1.84 hits per run.
    const auto kickRemoved = meanRemoved (kick);
    const auto snareRemoved = meanRemoved (snare);
    // The bands surround the expected means of 0.72 for the kick and 1.84 for the snare.
    EXPECT_GT (kickRemoved, 0.55);
    EXPECT_LT (kickRemoved, 0.9);
    EXPECT_GT (snareRemoved, 1.6);
    EXPECT_LT (snareRemoved, 2.1);
}

TEST (PatternGenerators, MutateTurnsPerStepSampleCellsIntoPlainHits)
{
    constexpr int runs = 300;
    GeneratorFixture f;
    f.setFilter (tom);
    f.engine.setStarMode (tom, true);
    int runsWithPlainHits = 0;

    for (int run = 0; run < runs; ++run)
    {
        // Cell value 3 in every step, with star mode on, stands for per-step-sample cells.
        f.fillScene (editedScene, 3, 1.0f);
        f.page.mutatePattern();

        const auto cells = f.cells (tom);
        bool plain = false;
        for (size_t step = 0; step < 16; ++step)
        {
            // Each cell must stay at 3, become a plain hit (1), or be cleared.
            ASSERT_TRUE (cells[step] == 3 || cells[step] == 1 || cells[step] == 0) << cells[step];
            plain = plain || cells[step] == 1;
        }
        runsWithPlainHits += plain ? 1 : 0;
    }

    // More than 90 of the 300 runs must turn at least one cell into a plain hit.
    EXPECT_GT (runsWithPlainHits, runs * 3 / 10);
}

TEST (PatternGenerators, MutateOnAllLanesReachesEveryLane)
{
    constexpr int runs = 300;
    GeneratorFixture f;
    f.setFilter (-1);
    std::set<int> touched;

    for (int run = 0; run < runs; ++run)
    {
        // Every cell is 0, so any hit found afterwards was added by Mutate.
        f.fillScene (editedScene, 0, 0.7f);
        const auto before = f.snapshot (-1);
        f.page.mutatePattern();

        for (int lane = 0; lane < numLanes; ++lane)
        {
            const auto cells = f.cells (lane);
            ASSERT_EQ (hitsFrom (cells, 16), 0);
            if (hitsFrom (cells, 0) > 0)
                touched.insert (lane);
        }
        // Mutate changes cells only: volumes everywhere, and every step count and length, must
        // match the snapshot.
        ASSERT_EQ (before.volumes, f.snapshot (-1).volumes);
        ASSERT_EQ (before.stepsAndLengths, f.snapshot (-1).stepsAndLengths);
    }

    // Across all runs, each of the lanes received hits at least once.
    EXPECT_EQ (touched.size(), (size_t) numLanes);
}
