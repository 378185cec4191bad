// Random, the lane templates and Mutate of the Grid page. They draw from the
// framework's shared generator, so no result repeats from run to run, and
// they place hits only in the first sixteen steps of the edited scene.
#include "editor/tabs/DrumTab.h"

#include "plugin/BrindleAudioProcessor.h"

#include <initializer_list>

namespace
{
// The enumerator order is the index into the lane arrays and volumeShape, and randomizePattern's
// hit chance tests lane <= openHat, so reordering lanes changes both.
enum Lane
{
    kick,
    snare,
    clap,
    closedHat,
    openHat,
    tom,
    perc,
    cymbal
};

// A run of lanes, given as its first index and how many follow, that the filter selects.
struct LaneRange
{
    int first;
    int count;
};

// "All" (or nothing selected) is every lane; any other item is one lane.
LaneRange laneRangeForFilter (int selectedId)
{
    // Filter ids 2 up to numLanes + 1 map to lanes 0 upward, so id 2 is the kick and id 3 the
    // snare; id 1, 0 or any other value falls through to the full range.
    if (selectedId >= 2 && selectedId <= numLanes + 1)
        return { selectedId - 2, 1 };

    return { 0, numLanes };
}

// How far each lane's accents pull its quieter steps down; the cymbal has its own rule.
constexpr float volumeShape[] = { 0.35f, 0.35f, 0.35f, 1.0f, 1.0f, 0.6f, 0.8f };

// Draws one uniform value per call, so every call advances the shared generator; a probability of
// 0 never succeeds.
bool chance (juce::Random& random, float probability)
{
    return random.nextFloat() < probability;
}

// Beats loudest, off-beat eighths a little softer, sixteenths softest; an
// offbeat lane swaps the first two.
float randomStepVolume (juce::Random& random, int lane, int step, bool offbeat)
{
    // The cymbal lands between 0.75 and 1.0 whatever the step, and it never reads volumeShape,
    // which has no entry for it.
    if (lane == cymbal)
        return 0.75f + 0.25f * random.nextFloat();

    // Odd steps keep the full 0.35 pull. A closed hat (shape 1.0) on step 3 gets 1 - (0.08r +
    // 0.35), between 0.57 and 0.65, while a kick on step 4 gets 1 - 0.08r * 0.35, never below
    // 0.972.
    float accent = 0.35f;
    if (step % 4 == 0)
        accent = offbeat ? 0.25f : 0.0f;
    else if (step % 2 == 0)
        accent = offbeat ? 0.0f : 0.25f;

    return 1.0f - (0.08f * random.nextFloat() + accent) * volumeShape[lane];
}

// Which lanes play in a full-range Random, diced in lane order: the clap
// mostly stands in for a missing snare, and the sparse lanes thin out when
// the ones before them play.
std::array<bool, numLanes> diceFullRange (juce::Random& random)
{
    std::array<bool, numLanes> plays {};
    plays[kick] = chance (random, 0.95f);
    plays[snare] = chance (random, 0.75f);
    plays[clap] = chance (random, plays[snare] ? 0.15f : 0.75f);
    plays[closedHat] = chance (random, 0.85f);
    plays[openHat] = chance (random, 0.5f);
    plays[tom] = chance (random, plays[clap] ? 0.15f : 0.3f);
    // With both the clap and the tom playing, the perc chance drops to 0.2 - 0.1 = 0.1.
    plays[perc] = chance (random, (plays[clap] ? 0.2f : 0.3f) - (plays[tom] ? 0.1f : 0.0f));
    // With the clap, the tom and the perc all playing, the cymbal chance is 0.25 - 0.05 - 0.05 =
    // 0.15.
    plays[cymbal] = chance (random, (plays[clap] ? 0.25f : 0.3f) - (plays[tom] ? 0.05f : 0.0f) - (plays[perc] ? 0.05f : 0.0f));
    return plays;
}

// The kick wants the downbeat; the snare and the clap mostly leave it alone.
template <typename Cells>
void fixDownbeat (juce::Random& random, int lane, Cells& cells)
{
    if (lane == kick)
    {
        // An empty kick downbeat is filled four times in five; the other fifth leaves it empty.
        if (cells[0].load() == 0 && random.nextFloat() > 0.2f)
            cells[0] = 1;
    }
    else if (lane == snare || lane == clap)
    {
        // A snare or clap hit on step 0 is cleared four times in five.
        if (cells[0].load() == 1 && random.nextFloat() > 0.2f)
            cells[0] = 0;
    }
}
} // namespace

// Dices which lanes play, rewrites every filtered lane's step volumes, then fills each playing
// lane from a template or a scatter and picks it a sample slot. A single-lane filter always marks
// that lane as playing.
void DrumTab::randomizePattern()
{
    auto& random = juce::Random::getSystemRandom();
    // The edit scene is clamped, so an out-of-range value still edits a real scene.
    const auto scene = juce::jlimit (0, DrumProcessor::numScenes - 1, engine.editScene.load());
    const auto range = laneRangeForFilter (laneFilter.getSelectedId());

    std::array<bool, numLanes> plays {};
    if (range.count == numLanes)
        plays = diceFullRange (random);
    else
        plays[(size_t) range.first] = true;

    for (int lane = range.first; lane < range.first + range.count; ++lane)
    {
        auto& cells = engine.pattern[(size_t) scene][(size_t) lane];
        auto& volumes = engine.velocities[(size_t) scene][(size_t) lane];

        // Only the hats and the perc can go offbeat, about one time in three, fixed for the whole
        // lane.
        const bool offbeat = (lane == closedHat || lane == openHat || lane == perc) && chance (random, 0.33f);
        // Volumes are rewritten for all numSteps steps, even on a lane that ends up silent.
        for (int step = 0; step < numSteps; ++step)
            volumes[(size_t) step] = randomStepVolume (random, lane, step, offbeat);

        if (! plays[(size_t) lane])
        {
            for (auto& cell : cells)
                cell = 0;
            continue;
        }

        // The cymbal takes a template nine times in ten, every other lane two times in three.
        const bool useTemplate = lane == cymbal ? random.nextFloat() >= 0.1f : random.nextInt (3) < 2;
        if (useTemplate)
        {
            generateLanePattern (lane, scene);
        }
        else
        {
            // Kick through open hat scatter at 0.3 per step, the tom, perc and cymbal at 0.15;
            // steps from 16 on are cleared.
            const auto hitChance = lane <= openHat ? 0.3f : 0.15f;
            for (int step = 0; step < numSteps; ++step)
                cells[(size_t) step] = step < 16 && chance (random, hitChance) ? 1 : 0;
            fixDownbeat (random, lane, cells);
        }

        // Slot 1 weighs double; empty slots are never chosen.
        int totalWeight = 0;
        // If only the first two slots hold samples, the total is 3: a pick of 0 or 1 lands on the
        // first slot, 2 on the second.
        for (int slot = 0; slot < DrumProcessor::numSlots; ++slot)
            if (! engine.isSlotEmpty (lane, slot))
                totalWeight += slot == 0 ? 2 : 1;

        // A lane with no sample in any slot keeps its current slot and star mode.
        if (totalWeight == 0)
            continue;

        auto pick = random.nextInt (totalWeight);
        for (int slot = 0; slot < DrumProcessor::numSlots; ++slot)
        {
            if (engine.isSlotEmpty (lane, slot))
                continue;

            pick -= slot == 0 ? 2 : 1;
            if (pick < 0)
            {
                if (engine.starMode[(size_t) lane].load())
                    engine.setStarMode (lane, false);
                engine.setLaneSlot (lane, slot);
                break;
            }
        }
    }

    // The step grid is refreshed once, after every lane is written.
    refreshSteps();
}

// Clears the whole lane, including steps past 16, writes one of a few fixed templates into the
// first 16 steps, flips a few random cells and applies the downbeat rule last. A lane outside the
// range is ignored and the scene is clamped.
void DrumTab::generateLanePattern (int lane, int scene)
{
    if (lane < 0 || lane >= numLanes)
        return;

    auto& random = juce::Random::getSystemRandom();
    auto& cells = engine.pattern[(size_t) juce::jlimit (0, DrumProcessor::numScenes - 1, scene)][(size_t) lane];

    for (auto& cell : cells)
        cell = 0;

    const auto set = [&cells] (std::initializer_list<int> steps)
    {
        for (auto step : steps)
            cells[(size_t) step] = 1;
    };
    // setEvery (2) sets steps 0, 2, …, 14; setEvery (1) sets all sixteen.
    const auto setEvery = [&cells] (int interval)
    {
        for (int step = 0; step < 16; step += interval)
            cells[(size_t) step] = 1;
    };

    switch (lane)
    {
        case kick:
            switch (random.nextInt (4))
            {
                case 0:  set ({ 0, 4, 8, 12 }); break;
                case 1:  set ({ 0, 8 }); break;
                case 2:  set ({ 0, 6, 8 }); break;
                default: set ({ 0, 6, 10, 14 }); break;
            }
            break;

        case snare:
            if (random.nextInt (2) == 0)
                set ({ 4, 12 });
            else
                set ({ 4, 7, 12, 14 });
            break;

        case clap:
            switch (random.nextInt (3))
            {
                case 0:  set ({ 4, 12 }); break;
                case 1:  set ({ 12 }); break;
                default: break;
            }
            break;

        case closedHat:
            setEvery (random.nextInt (2) == 0 ? 2 : 1);
            break;

        case openHat:
            if (random.nextInt (2) == 0)
            {
                set ({ 3, 7, 11, 15 });
            }
            else
            {
                // One to three random steps; two draws can hit the same step and leave fewer hits.
                const auto hits = 1 + random.nextInt (3);
                for (int hit = 0; hit < hits; ++hit)
                    cells[(size_t) random.nextInt (16)] = 1;
            }
            break;

        case tom:
            // Case 0 leaves the tom empty, one time in five; the clap, perc and cymbal have empty
            // cases of their own.
            switch (random.nextInt (5))
            {
                case 1:  set ({ 12, 14 }); break;
                case 2:  set ({ 12, 13, 14, 15 }); break;
                case 3:  set ({ 0, 4, 8, 12 }); break;
                case 4:  set ({ 0, 3, 6, 10, 13 }); break;
                default: break;
            }
            break;

        case perc:
            switch (random.nextInt (4))
            {
                case 0:  set ({ 2, 6, 10, 14 }); break;
                case 1:  setEvery (2); break;
                case 2:  set ({ 3, 6, 11 }); break;
                default: break;
            }
            break;

        case cymbal:
            switch (random.nextInt (3))
            {
                case 0:  set ({ 0 }); break;
                case 1:  set ({ 0, 8 }); break;
                default: break;
            }
            break;
    }

    // The perc flips 0 or 1 cells, the cymbal 1 cell one time in five, the others 0 to 3; a cell
    // drawn twice flips back.
    int flips = 0;
    if (lane == perc)
        flips = random.nextInt (2);
    else if (lane == cymbal)
        flips = chance (random, 0.2f) ? 1 : 0;
    else
        flips = random.nextInt (4);

    for (int flip = 0; flip < flips; ++flip)
    {
        auto& cell = cells[(size_t) random.nextInt (16)];
        cell = cell.load() == 0 ? 1 : 0;
    }

    // Runs after the flips, so it judges step 0 as the flips left it.
    fixDownbeat (random, lane, cells);
}

// Nudges the filtered lanes of the edit scene a few hits at a time, leaning towards removal when
// they are already dense.
void DrumTab::mutatePattern()
{
    auto& random = juce::Random::getSystemRandom();
    const auto scene = juce::jlimit (0, DrumProcessor::numScenes - 1, engine.editScene.load());
    const auto range = laneRangeForFilter (laneFilter.getSelectedId());
    auto& lanes = engine.pattern[(size_t) scene];

    // Counts hits in the first 16 steps only.
    int density = 0;
    for (int lane = range.first; lane < range.first + range.count; ++lane)
        for (int step = 0; step < 16; ++step)
            density += lanes[(size_t) lane][(size_t) step].load();

    // A busy scene mostly loses hits, a sparse one mostly gains them.
    const bool busy = (float) density > (float) range.count * 16.0f * 0.28f;
    // For one lane the threshold is 16 × 0.28 = 4.48, so five or more hits count as busy; the flag
    // is set once and is not updated during the edits.
    const auto addChance = busy ? 0.33f : 1.0f;
    const auto removeChance = busy ? 0.9f : 0.5f;

    do
    {
        // At least one lane is edited; another round follows with chance 0.33, and it may pick the
        // same lane again.
        const auto lane = range.first + random.nextInt (range.count);
        // The kick loses hits half as often and rarely gets a second edit in the same round.
        const auto laneRemoveChance = lane == kick ? removeChance * 0.5f : removeChance;
        const auto goOnChance = lane == kick ? 0.1f : 0.33f;
        auto& cells = lanes[(size_t) lane];

        do
        {
            // Each pass tests one random step among the first 16, removing a hit there or adding
            // one.
            auto& cell = cells[(size_t) random.nextInt (16)];
            if (cell.load() == 1)
            {
                if (chance (random, laneRemoveChance))
                    cell = 0;
            }
            else if (chance (random, addChance))
            {
                cell = 1;
            }
        } while (chance (random, goOnChance));
    } while (chance (random, 0.33f));

    refreshSteps();
}
