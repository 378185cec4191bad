/*
 * Drives the editor's drum grid page through simulated clicks, drags, double-clicks and timer
 * ticks. Each check covers the engine state the page writes, the state of its buttons and boxes,
 * and the status strip text it reports. Every test builds a fresh GridFixture, which shows tab 0
 * and clears the pattern. Engine fields are often written directly and then followed by
 * page.timerCallback() or refreshSteps(), because those calls are how the page picks up changes
 * made outside it. Expected strip text is built with withHelp from a message and a help key.
 */
#include "EditorTestSupport.h"

#include "plugin/ParameterLayout.h"

#include <thread>

using namespace editor_test;

namespace
{
// Lane indices into the engine's and the page's per-lane arrays; the layout test puts kick on the
// bottom row and lane 7 on the top one.
constexpr int kick = 0, snare = 1, clap = 2, closedHat = 3, tom = 5;

// Each test and each loop case builds its own fixture, so no engine or editor state carries over
// between them.
struct GridFixture : EditorFixture
{
    // The body can use engine because reference members are bound before a constructor body runs;
    // the cleared pattern gives every test a blank scene 0.
    GridFixture()
    {
        editor->tabs.setCurrentTabIndex (0);
        engine_test::clearPattern (engine);
    }

    // Current status strip text, compared against withHelp(message, helpKey) throughout.
    juce::String strip() const { return editor->getStripText(); }

    // A vertical drag on a number box that moves its value by the given units.
    static void dragBox (NumberDragBox& box, int units)
    {
        // Screen y grows downward, so the target moves by minus units times pixelsPerUnit:
        // positive units drag up and raise the value, negative ones drag down, e.g. a length
        // change from 16 to 8 passes -8.
        const auto centre = box.getLocalBounds().getCentre().toFloat();
        drag (box, centre, { centre.translated (0.0f, (float) -units * NumberDragBox::pixelsPerUnit) });
    }

    DrumTab& page = editor->drumTab;
    DrumProcessor& engine = processor->drumProcessor;
};

// Counts the shown step buttons of one lane; the checks expect 16 with polyrhythm off and the
// lane's step count with it on.
int visibleSteps (DrumTab& page, int lane)
{
    int count = 0;
    for (auto& button : page.stepButtons[(size_t) lane])
        count += button.isVisible() ? 1 : 0;
    return count;
}
} // namespace

TEST (GridPage, StepClicksSetClearAndDragVolumes)
{
    GridFixture f;
    auto& button = f.page.stepButtons[snare][2];
    // Volumes are indexed like the pattern, by scene, lane and step; step index 2 reads as step 3
    // because strip messages count from 1.
    auto& volume = f.engine.velocities[0][snare][2];
    volume = 0.3f;

    // A newly set step plays at full volume, whatever was stored.
    click (button);
    EXPECT_EQ (f.engine.pattern[0][snare][2].load(), 1);
    EXPECT_FLOAT_EQ (volume.load(), 1.0f);
    EXPECT_TRUE (button.active);
    EXPECT_FLOAT_EQ (button.volume, 1.0f);
    EXPECT_EQ (f.strip(), withHelp ("Snare step 3: on", "action.step"));

    // 30 px down halves it; 4 px up from there is 0.5 + 4/60.
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    drag (button, centre, { centre.translated (0.0f, 30.0f) });
    EXPECT_FLOAT_EQ (volume.load(), 0.5f);
    EXPECT_EQ (f.strip(), withHelp ("Snare step 3: volume 50%", "action.stepvolume"));
    drag (button, centre, { centre.translated (0.0f, -4.0f) });
    // 0.5 + 4/60 = 0.56667, which the strip rounds to 57%; the tolerance absorbs float error in
    // the drag maths.
    EXPECT_NEAR (volume.load(), 0.5667f, 0.0001f);
    EXPECT_EQ (f.strip(), withHelp ("Snare step 3: volume 57%", "action.stepvolume"));
    EXPECT_EQ (f.engine.pattern[0][snare][2].load(), 1) << "a drag never toggles";

    // Off keeps the stored volume; on again restores full volume.
    click (button);
    EXPECT_EQ (f.engine.pattern[0][snare][2].load(), 0);
    EXPECT_FALSE (button.active);
    EXPECT_NEAR (volume.load(), 0.5667f, 0.0001f);
    EXPECT_EQ (f.strip(), withHelp ("Snare step 3: off", "action.step"));
    click (button);
    EXPECT_FLOAT_EQ (volume.load(), 1.0f);

    // Clicks write the edited scene only.
    f.engine.setEditScene (4);
    // Refreshes the buttons after the edit scene changes under them, before the click reads them.
    f.page.refreshSteps();
    click (f.page.stepButtons[kick][15]);
    EXPECT_EQ (f.engine.pattern[4][kick][15].load(), 1);
    EXPECT_EQ (f.engine.pattern[0][kick][15].load(), 0);
    EXPECT_EQ (f.strip(), withHelp ("Kick step 16: on", "action.step"));
}

TEST (GridPage, SlotButtonCyclesIntoPerStepSamplesAndStepsCycleSlots)
{
    GridFixture f;
    auto& slotButton = f.page.slotButtons[clap];
    // A set cell in scene 0, so the switch to per-step mode has a step whose slot digit can be
    // checked.
    f.engine.pattern[0][clap][0] = 1;
    f.page.refreshSteps();

    const char* slotTexts[] = { "2", "3", "4" };
    // Lane slots are zero-based in the engine and one-based on the button and in the strip: index
    // 1 shows "2".
    for (int slot = 1; slot <= 3; ++slot)
    {
        click (slotButton);
        EXPECT_EQ (f.engine.getLaneSlot (clap), slot);
        EXPECT_EQ (slotButton.getButtonText(), slotTexts[slot - 1]);
        EXPECT_EQ (f.strip(), withHelp ("Clap sample: slot " + juce::String (slot + 1), "action.sampleslot"));
    }

    // A fourth click past slot index 3 enters per-step mode instead of wrapping back to slot 1.
    click (slotButton);
    EXPECT_TRUE (f.engine.starMode[clap].load());
    EXPECT_EQ (f.engine.getLaneSlot (clap), 3) << "per-step mode keeps the lane slot";
    EXPECT_EQ (slotButton.getButtonText(), "*");
    EXPECT_EQ (f.strip(), withHelp ("Clap sample: per-step", "action.sampleslot"));
    EXPECT_EQ (f.page.stepButtons[clap][0].slotText, "1") << "a set step now plays slot 1";

    // Five clicks on an empty step: slots 1 to 4, then off.
    auto& step = f.page.stepButtons[clap][5];
    for (int click_ = 1; click_ <= 5; ++click_)
    {
        click (step);
        // In per-step mode a cell holds its slot number, 1 to 4, or 0 for off, so after click n it
        // holds n mod 5 and the fifth click gives 0.
        const auto cell = click_ % 5;
        EXPECT_EQ (f.engine.pattern[0][clap][5].load(), cell);
        EXPECT_EQ (step.slotText, cell == 0 ? juce::String() : juce::String (cell));
        EXPECT_EQ (step.active, cell != 0);
        EXPECT_EQ (f.strip(), withHelp ("Clap step 6: " + (cell == 0 ? juce::String ("off") : "slot " + juce::String (cell)),
                                        "action.step"));
    }

    // Leaving per-step mode goes back to slot 1 and hides the slot digits.
    click (step);
    click (step);
    // Clicking the slot button while in per-step mode leaves it and resets the lane slot to index
    // 0.
    click (slotButton);
    EXPECT_FALSE (f.engine.starMode[clap].load());
    EXPECT_EQ (f.engine.getLaneSlot (clap), 0);
    EXPECT_EQ (slotButton.getButtonText(), "1");
    EXPECT_EQ (f.strip(), withHelp ("Clap sample: slot 1", "action.sampleslot"));
    EXPECT_TRUE (step.slotText.isEmpty());
    EXPECT_TRUE (step.active) << "the cell holding 2 stays a set step";

    // Changes made elsewhere reach the button at the next tick.
    f.engine.setLaneSlot (clap, 2);
    f.page.timerCallback();
    EXPECT_EQ (slotButton.getButtonText(), "3");
}

TEST (GridPage, LengthBoxCarriesOrShrinksTheSteps)
{
    struct Case
    {
        int steps, length, newLength, expectedSteps;
        const char* message;
    };

    // Steps that equalled the old length become the new length; any other count stays, cut to
    // twice the new length when it no longer fits, e.g. 12 over 16 to 5 gives min(12, 2 * 5) = 10.
    // The strip reads "N steps over L" when the count was cut and "loop length L of 16" otherwise.
    const Case cases[] = {
        { 16, 16, 8, 8, "Tom: loop length 8 of 16" },   // steps that matched the length follow it
        { 12, 16, 5, 10, "Tom: 10 steps over 5" },      // at most two steps per column
        { 12, 16, 8, 12, "Tom: loop length 8 of 16" },  // still fits: unchanged
        { 32, 16, 3, 6, "Tom: 6 steps over 3" },
        { 4, 4, 16, 16, "Tom: loop length 16 of 16" },
        { 7, 4, 16, 7, "Tom: loop length 16 of 16" },
    };

    for (const auto& c : cases)
    {
        GridFixture f;
        // The length and steps boxes are shown only with polyrhythm on; the tick lets the page
        // read the values written straight to the engine.
        f.engine.polymeterOn = true;
        f.engine.laneSteps[0][tom] = c.steps;
        f.engine.laneLengths[0][tom] = c.length;
        f.page.timerCallback();
        ASSERT_TRUE (f.page.lengthBoxes[tom].isVisible());
        ASSERT_EQ (f.page.lengthBoxes[tom].value, c.length);

        GridFixture::dragBox (f.page.lengthBoxes[tom], c.newLength - c.length);

        const auto label = juce::String (c.steps) + " over " + juce::String (c.length) + " to " + juce::String (c.newLength);
        EXPECT_EQ (f.engine.laneLengths[0][tom].load(), c.newLength) << label;
        EXPECT_EQ (f.engine.laneSteps[0][tom].load(), c.expectedSteps) << label;
        EXPECT_EQ (f.page.stepsBoxes[tom].value, c.expectedSteps) << label;
        // The steps box range follows the new length: twice it, capped at 32, so 5 gives 10 and 16
        // gives 32.
        EXPECT_EQ (f.page.stepsBoxes[tom].maximum, juce::jmin (2 * c.newLength, 32)) << label;
        EXPECT_EQ (visibleSteps (f.page, tom), c.expectedSteps) << label;
        EXPECT_EQ (f.strip(), withHelp (c.message, "action.lanelength")) << label;
    }

    // The steps box moves within two steps per column; a double-click on a
    // length box already at 16 changes and reports nothing.
    GridFixture f;
    f.engine.polymeterOn = true;
    f.engine.laneLengths[0][tom] = 8;
    f.engine.laneSteps[0][tom] = 8;
    f.page.timerCallback();
    // Twenty units up from 8 would reach 28, but the box stops at 2 * 8 = 16.
    GridFixture::dragBox (f.page.stepsBoxes[tom], 20);
    EXPECT_EQ (f.engine.laneSteps[0][tom].load(), 16);
    EXPECT_EQ (visibleSteps (f.page, tom), 16);
    EXPECT_EQ (f.strip(), withHelp ("Tom: 16 steps over 8", "action.lanesteps"));

    // Captured so the check below proves the double-click writes no new message.
    const auto before = f.strip();
    f.page.lengthBoxes[kick].mouseDoubleClick (mouseEvent (f.page.lengthBoxes[kick], {}, {}, 2));
    EXPECT_EQ (f.engine.laneLengths[0][kick].load(), 16);
    EXPECT_EQ (f.strip(), before);
}

TEST (GridPage, ShiftsRotateCellsAndLeaveStepVolumesInPlace)
{
    GridFixture f;
    auto& cells = f.engine.pattern[0][snare];
    auto& volumes = f.engine.velocities[0][snare];
    // Steps 0, 4, 8 and 12 lie inside the default 16 steps; step 20 lies past them and shows what
    // a shift must leave alone.
    for (int step : { 0, 4, 8, 12, 20 })
        cells[(size_t) step] = 1;
    // Each step gets a distinct volume, step / 32, so any volume that moved with its cell would
    // show up below.
    for (int step = 0; step < 32; ++step)
        volumes[(size_t) step] = (float) step / 32.0f;

    const auto setSteps = [&]
    {
        juce::Array<int> set;
        for (int step = 0; step < 32; ++step)
            if (cells[(size_t) step].load() != 0)
                set.add (step);
        return set;
    };

    click (f.page.shiftLeftButton);
    click (f.page.shiftLeftButton);
    // Rotating left by 2 over 16 steps maps s to (s - 2) mod 16: 0 wraps to 14, 4 goes to 2, 8 to
    // 6 and 12 to 10.
    EXPECT_EQ (setSteps(), juce::Array<int> ({ 2, 6, 10, 14, 20 })) << "steps 17 to 32 stay where they are";
    EXPECT_EQ (f.strip(), withHelp ("Shifted left", "action.shiftleft"));
    EXPECT_TRUE (f.page.stepButtons[snare][2].active);
    EXPECT_FALSE (f.page.stepButtons[snare][0].active);
    for (int step = 0; step < 32; ++step)
        EXPECT_FLOAT_EQ (volumes[(size_t) step].load(), (float) step / 32.0f) << step;

    click (f.page.shiftRightButton);
    click (f.page.shiftRightButton);
    click (f.page.shiftRightButton);
    // Three right shifts add 3 mod 16 to {2, 6, 10, 14}: 14 wraps to 1, giving 1, 5, 9 and 13.
    EXPECT_EQ (setSteps(), juce::Array<int> ({ 1, 5, 9, 13, 20 }));
    EXPECT_EQ (f.strip(), withHelp ("Shifted right", "action.shiftright"));

    // With polyrhythm each lane rotates over its own step count.
    f.engine.polymeterOn = true;
    // With 12 steps only cells 0 to 11 rotate: 1, 5 and 9 move right to 2, 6 and 10 while 13 and
    // 20 stay.
    f.engine.laneSteps[0][snare] = 12;
    click (f.page.shiftRightButton);
    EXPECT_EQ (setSteps(), juce::Array<int> ({ 2, 6, 10, 13, 20 }));
    // Three left shifts over 12 steps: 2 wraps round to 11, 6 goes to 3 and 10 to 7.
    for (int shift = 0; shift < 3; ++shift)
        click (f.page.shiftLeftButton);
    EXPECT_EQ (setSteps(), juce::Array<int> ({ 3, 7, 11, 13, 20 })) << "step 1 wraps to step 12";
}

TEST (GridPage, CopyAndPasteAcrossScenesAndStepCounts)
{
    GridFixture f;
    // Scene 1's kick cell is set so the later paste into scene 1 can show it wipes cells the
    // copied scene lacks; this first paste, with an empty clipboard, must leave scene 0 blank.
    f.engine.pattern[1][kick][0] = 1;
    click (f.page.pasteButton);
    EXPECT_EQ (f.strip(), withHelp ("Clipboard empty", "action.paste"));
    EXPECT_EQ (f.engine.pattern[0][kick][0].load(), 0) << "nothing pasted";

    // Scene 1: polyrhythm values beyond what a paste may keep.
    f.engine.polymeterOn = true;
    f.engine.pattern[0][closedHat][3] = 1;
    f.engine.pattern[0][closedHat][23] = 1;
    f.engine.velocities[0][closedHat][3] = 0.25f;
    // 24 steps over 8 is more than twice the length, while tom's 5 steps over 7 fits and is pasted
    // as it is.
    f.engine.laneSteps[0][closedHat] = 24;
    f.engine.laneLengths[0][closedHat] = 8;
    f.engine.laneSteps[0][tom] = 5;
    f.engine.laneLengths[0][tom] = 7;
    // Copies the edit scene, still scene 0 at this point.
    click (f.page.copyButton);
    EXPECT_EQ (f.strip(), withHelp ("Copied scene", "action.copy"));

    f.engine.pattern[0][closedHat][3] = 0; // the clipboard holds its own copy

    for (const int scene : { 1, 2 })
    {
        // Scene buttons are zero-based, so the loop makes scenes 1 and 2 the edit scene in turn
        // and pastes into each.
        click (f.page.sceneSelector.getButton (scene));
        click (f.page.pasteButton);
        EXPECT_EQ (f.strip(), withHelp ("Pasted scene", "action.paste"));

        EXPECT_EQ (f.engine.pattern[(size_t) scene][closedHat][3].load(), 1);
        EXPECT_EQ (f.engine.pattern[(size_t) scene][closedHat][23].load(), 1);
        EXPECT_EQ (f.engine.pattern[(size_t) scene][kick][0].load(), 0) << "the whole scene is replaced";
        EXPECT_FLOAT_EQ (f.engine.velocities[(size_t) scene][closedHat][3].load(), 0.25f);
        EXPECT_EQ (f.engine.laneLengths[(size_t) scene][closedHat].load(), 8);
        EXPECT_EQ (f.engine.laneSteps[(size_t) scene][closedHat].load(), 16) << "24 steps over 8 paste as 16";
        EXPECT_EQ (f.engine.laneSteps[(size_t) scene][tom].load(), 5);
        EXPECT_EQ (f.engine.laneLengths[(size_t) scene][tom].load(), 7);

        // Boxes and cells show the pasted scene at once.
        EXPECT_EQ (f.page.stepsBoxes[closedHat].value, 16);
        EXPECT_EQ (f.page.lengthBoxes[tom].value, 7);
        EXPECT_EQ (visibleSteps (f.page, closedHat), 16);
        EXPECT_TRUE (f.page.stepButtons[closedHat][3].active);
        EXPECT_FLOAT_EQ (f.page.stepButtons[closedHat][3].volume, 0.25f);
    }
}

TEST (GridPage, MuteAndSoloExcludeEachOtherFromAnySource)
{
    GridFixture f;
    auto& mute = f.page.muteButtons[snare];
    auto& solo = f.page.soloButtons[snare];

    // Each click writes the lane's parameter and reports it with the parameter ID as the help key.
    click (mute);
    EXPECT_EQ (parameterValue (*f.processor, "drumsnaremute"), 1.0f);
    EXPECT_EQ (f.strip(), withHelp ("Snare muted", "drumsnaremute"));

    // Turning solo on clears the lane's mute, both the parameter and the mute button.
    click (solo);
    EXPECT_EQ (parameterValue (*f.processor, "drumsnaresolo"), 1.0f);
    EXPECT_EQ (parameterValue (*f.processor, "drumsnaremute"), 0.0f);
    EXPECT_FALSE (mute.getToggleState());
    EXPECT_EQ (f.strip(), withHelp ("Snare solo on", "drumsnaresolo"));

    click (solo);
    EXPECT_EQ (parameterValue (*f.processor, "drumsnaresolo"), 0.0f);
    EXPECT_EQ (parameterValue (*f.processor, "drumsnaremute"), 0.0f) << "turning one off touches nothing else";
    EXPECT_EQ (f.strip(), withHelp ("Snare solo off", "drumsnaresolo"));

    // The host on the message thread.
    setParameter (*f.processor, "drumclapsolo", 1.0f);
    setParameter (*f.processor, "drumclapmute", 1.0f);
    EXPECT_EQ (parameterValue (*f.processor, "drumclapsolo"), 0.0f);
    EXPECT_TRUE (f.page.muteButtons[clap].getToggleState());
    EXPECT_FALSE (f.page.soloButtons[clap].getToggleState());

    // The host from its own thread: the page follows once the message loop runs.
    auto* hostSolo = f.processor->parameters.getParameter ("drumclapsolo");
    // The value is written from a separate thread that is joined at once; the mute is cleared and
    // the buttons updated only after pumpMessages lets the message loop run.
    std::thread ([hostSolo] { hostSolo->setValueNotifyingHost (1.0f); }).join();
    pumpMessages (50);
    EXPECT_EQ (parameterValue (*f.processor, "drumclapsolo"), 1.0f);
    EXPECT_EQ (parameterValue (*f.processor, "drumclapmute"), 0.0f);
    EXPECT_TRUE (f.page.soloButtons[clap].getToggleState());
    EXPECT_FALSE (f.page.muteButtons[clap].getToggleState());

    // No lane is left muted.
    for (int lane = 0; lane < numLanes; ++lane)
        EXPECT_EQ (parameterValue (*f.processor, laneParamId (laneTable[(size_t) lane].id, "mute")), 0.0f) << lane;
}

TEST (GridPage, EditorOpeningOnALaneBothMutedAndSoloedKeepsOne)
{
    // No fixture here: both parameters must be on before any editor exists, so the check covers
    // what opening the editor does.
    auto processor = makeProcessor (false);
    setParameter (*processor, "drumtommute", 1.0f);
    setParameter (*processor, "drumtomsolo", 1.0f);

    auto editor = openEditor (*processor);
    const auto muted = parameterValue (*processor, "drumtommute");
    const auto soloed = parameterValue (*processor, "drumtomsolo");
    // Both values are 0 or 1, so a sum of 1 means exactly one of the two is still on; which one is
    // not checked.
    EXPECT_EQ (muted + soloed, 1.0f);
}

TEST (GridPage, SceneClicksWithAndWithoutAHostScene)
{
    GridFixture f;
    // A cell only scene 2 has, so its button shows whether the page switched scenes.
    f.engine.pattern[2][clap][7] = 1;

    click (f.page.sceneSelector.getButton (2));
    EXPECT_EQ (f.engine.editScene.load(), 2);
    EXPECT_TRUE (f.page.stepButtons[clap][7].active) << "the new scene's cells show at once";
    EXPECT_EQ (f.strip(), withHelp ("Editing scene 3", "action.scene"));
    EXPECT_EQ (f.page.sceneSelector.getSelectedScene(), 0) << "the highlight moves at the next tick";
    f.page.timerCallback();
    EXPECT_EQ (f.page.sceneSelector.getSelectedScene(), 2);

    // A scene forced by the host plays instead of the edited one: say so.
    f.engine.pendingHostScene = 6;
    click (f.page.sceneSelector.getButton (3));
    EXPECT_EQ (f.engine.editScene.load(), 3);
    EXPECT_EQ (f.strip(), "Editing scene 4 - playback follows the host Scene parameter");

    // With the arranger on the arranger decides anyway: the usual message.
    setParameter (*f.processor, "drumarrangeron", 1.0f);
    click (f.page.sceneSelector.getButton (15));
    EXPECT_EQ (f.engine.editScene.load(), 15);
    EXPECT_EQ (f.strip(), withHelp ("Editing scene 16", "action.scene"));

    // The playing scene is shown as queued.
    f.engine.currentScene = 6;
    f.page.timerCallback();
    EXPECT_EQ (f.page.sceneSelector.getQueuedScene(), 6);
}

TEST (GridPage, FollowTakesOverEachNewlyPlayedSceneOnce)
{
    GridFixture f;
    auto& follow = f.page.followButton;
    // Follow is enabled only while the arranger is on or a host scene is pending, and neither
    // holds yet.
    f.page.timerCallback();
    EXPECT_FALSE (follow.isEnabled()) << "nothing to follow without the arranger or a host scene";

    // The scripted runs switch it on even while it is disabled.
    f.page.setFollow (true);
    EXPECT_TRUE (f.engine.followPlayback.load());
    EXPECT_TRUE (follow.getToggleState());
    EXPECT_FALSE (follow.isEnabled());

    // Follow without a source does nothing.
    f.engine.currentScene = 3;
    f.page.timerCallback();
    EXPECT_EQ (f.engine.editScene.load(), 0);

    // Arranger on with index 0 gives follow a source; playing scene 0 matches the edit scene, so
    // nothing moves yet.
    setParameter (*f.processor, "drumarrangeron", 1.0f);
    f.engine.arrangerIndex = 0;
    f.engine.currentScene = 0;
    f.page.timerCallback();
    EXPECT_TRUE (follow.isEnabled());

    // Sets the playing scene, runs one tick and returns the edit scene that tick leaves.
    const auto playScene = [&] (int scene)
    {
        f.engine.currentScene = scene;
        f.page.timerCallback();
        return f.engine.editScene.load();
    };

    EXPECT_EQ (playScene (1), 1);
    click (f.page.sceneSelector.getButton (4)); // the user looks at scene 5 meanwhile
    // The take-over fires only when the playing scene differs from the last one taken: scene 1 is
    // still that scene, so the user's scene 5 stands; once scene 0 plays in between, scene 1
    // counts as new again.
    EXPECT_EQ (playScene (1), 4) << "scene 2 was already taken over";
    EXPECT_EQ (playScene (0), 0);
    EXPECT_EQ (playScene (1), 1);

    // The followed scene's cells and boxes are shown.
    f.engine.pattern[2][tom][9] = 1;
    EXPECT_EQ (playScene (2), 2);
    EXPECT_TRUE (f.page.stepButtons[tom][9].active);

    // A host scene is a source too.
    setParameter (*f.processor, "drumarrangeron", 0.0f);
    f.engine.arrangerIndex = -1;
    f.engine.pendingHostScene = 5;
    EXPECT_EQ (playScene (5), 5);

    click (follow);
    EXPECT_FALSE (f.engine.followPlayback.load());
    EXPECT_EQ (f.strip(), withHelp ("Follow: off", "action.arrangerfollow"));
    // With follow off the edit scene stays at 5 while scene 7 plays; turning it back on lets the
    // next tick take scene 7.
    EXPECT_EQ (playScene (7), 5);
    click (follow);
    EXPECT_TRUE (f.engine.followPlayback.load());
    EXPECT_EQ (f.strip(), withHelp ("Follow: on", "action.arrangerfollow"));
    EXPECT_EQ (playScene (7), 7);
}

TEST (GridPage, LayoutAtTheCanvasWidthInBothPolyrhythmStates)
{
    GridFixture f;
    auto& page = f.page;
    // At the canvas width the page sits 38 px down in the editor, and the grid starts at x 184.
    ASSERT_EQ (page.getBounds(), juce::Rectangle<int> (0, 38, 1012, 556));
    EXPECT_EQ (page.getGridLeft(), 184);

    const std::pair<juce::Component*, juce::Rectangle<int>> tools[] = {
        { &page.randomButton, { 24, 20, 60, 26 } },    { &page.mutateButton, { 89, 20, 60, 26 } },
        { &page.laneFilter, { 159, 20, 80, 26 } },     { &page.rateLabel, { 255, 20, 40, 26 } },
        { &page.rateBox, { 299, 20, 70, 26 } },        { &page.swingLabel, { 385, 20, 45, 26 } },
        { &page.swingSlider, { 434, 20, 70, 26 } },    { &page.followButton, { 528, 20, 90, 26 } },
        { &page.shiftLeftButton, { 725, 20, 25, 26 } }, { &page.shiftRightButton, { 753, 20, 25, 26 } },
        { &page.clearButton, { 788, 20, 60, 26 } },    { &page.copyButton, { 858, 20, 60, 26 } },
        { &page.pasteButton, { 928, 20, 60, 26 } },    { &page.sceneSelector, { 0, 506, 1012, 38 } },
    };
    for (const auto& [component, bounds] : tools)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    // Kick is the bottom row, cymbal the top one.
    EXPECT_EQ (page.stepButtons[kick][0].getBounds(), juce::Rectangle<int> (184, 434, 38, 38));
    EXPECT_EQ (page.stepButtons[7][15].getBounds(), juce::Rectangle<int> (904, 98, 38, 38));
    EXPECT_EQ (page.slotButtons[kick].getBounds(), juce::Rectangle<int> (88, 441, 24, 24));
    EXPECT_EQ (page.muteButtons[kick].getBounds(), juce::Rectangle<int> (120, 441, 24, 24));
    EXPECT_EQ (page.soloButtons[kick].getBounds(), juce::Rectangle<int> (152, 441, 24, 24));
    // Scene buttons share the grid's 48 px pitch, with button 1 starting 48 px past the grid's
    // left edge.
    EXPECT_EQ (page.sceneSelector.getButton (1).getBounds(), juce::Rectangle<int> (232, 4, 38, 30));
    for (int lane = 0; lane < numLanes; ++lane)
    {
        EXPECT_EQ (visibleSteps (page, lane), 16) << lane;
        EXPECT_FALSE (page.stepsBoxes[(size_t) lane].isVisible());
        EXPECT_FALSE (page.lengthBoxes[(size_t) lane].isVisible());
    }

    // Polyrhythm turned on elsewhere: the page relays out at its next tick.
    f.engine.polymeterOn = true;
    f.engine.laneSteps[0][kick] = 32;
    f.engine.laneSteps[0][snare] = 3;
    f.engine.laneLengths[0][snare] = 4;
    // Engine changes alone move nothing until the next tick.
    EXPECT_EQ (visibleSteps (page, kick), 16);
    page.timerCallback();

    EXPECT_EQ (visibleSteps (page, kick), 32);
    EXPECT_EQ (page.stepButtons[kick][1].getBounds(), juce::Rectangle<int> (208, 434, 14, 38)) << "32 steps over 16: 24 px pitch";
    // Cells keep a 10 px gap at every pitch, 38 of 48 px and 14 of 24 px; step 31 sits at 184 + 31
    // * 24 = 928.
    EXPECT_EQ (page.stepButtons[kick][31].getBounds(), juce::Rectangle<int> (928, 434, 14, 38));
    // Snare's 4 columns span 4 * 48 = 192 px, so its 3 steps are 64 px apart and 54 wide, in the
    // row 48 px above kick's.
    EXPECT_EQ (visibleSteps (page, snare), 3);
    EXPECT_EQ (page.stepButtons[snare][1].getBounds(), juce::Rectangle<int> (248, 386, 54, 38)) << "3 steps over 4 columns";
    EXPECT_EQ (page.stepsBoxes[kick].getBounds(), juce::Rectangle<int> (950, 434, 34, 18));
    EXPECT_EQ (page.lengthBoxes[kick].getBounds(), juce::Rectangle<int> (950, 454, 34, 18));
    EXPECT_TRUE (page.stepsBoxes[kick].isVisible());
    EXPECT_EQ (page.stepsBoxes[snare].value, 3);
    // The steps box maximum is twice the length: 2 * 4 = 8.
    EXPECT_EQ (page.stepsBoxes[snare].maximum, 8);
    EXPECT_EQ (page.lengthBoxes[snare].value, 4);

    // A wider page centres the grid.
    page.setSize (1200, 556);
    // The 188 px of extra width is split evenly, so the grid moves right by 94 to 278, while the
    // paste button moves the full 188 to 1116 and stays at the right edge.
    EXPECT_EQ (page.getGridLeft(), 278);
    EXPECT_EQ (page.stepButtons[kick][0].getX(), 278);
    EXPECT_EQ (page.pasteButton.getX(), 1116);
    EXPECT_EQ (page.sceneSelector.getButton (0).getX(), 278);
}

TEST (GridPage, PlayheadTicksRepaintOnlyTheMarksThatChanged)
{
    GridFixture f;
    auto& page = f.page;
    // A first tick settles the playhead state, so the probe below starts with nothing pending.
    page.timerCallback();

    RepaintProbe probe (page);
    page.timerCallback();
    EXPECT_TRUE (probe.nothing()) << "an idle tick repaints nothing";

    // A lane's playhead mark covers its step cell plus 4 px on every side; every repaint area must
    // fall inside a mark.
    const auto mark = [&] (int lane, int step) { return page.stepCellBounds (lane, step).expanded (4); };

    f.engine.currentStep[kick] = 3;
    page.timerCallback();
    juce::RectangleList<int> expected;
    // Moving from step 0 to step 3 repaints only the old mark and the new one.
    expected.add (mark (kick, 0));
    expected.add (mark (kick, 3));
    EXPECT_EQ (probe.areas.getBounds(), expected.getBounds());
    for (const auto& area : probe.areas)
        EXPECT_TRUE (mark (kick, 0).contains (area) || mark (kick, 3).contains (area)) << area.toString();

    // A new playing scene recolours every mark and moves the scene row's halo.
    probe.clear();
    // Every lane still plays step 0 except kick at 3; each of those marks is repainted, along with
    // the scene selector.
    f.engine.currentScene = 1;
    page.timerCallback();
    EXPECT_FALSE (probe.nothing());
    for (const auto& area : probe.areas)
    {
        bool insideAMark = page.sceneSelector.getBounds().contains (area);
        for (int lane = 0; lane < numLanes; ++lane)
            insideAMark = insideAMark || mark (lane, lane == kick ? 3 : 0).contains (area);
        EXPECT_TRUE (insideAMark) << area.toString();
    }

    probe.clear();
    // A second tick with nothing new repaints nothing.
    page.timerCallback();
    EXPECT_TRUE (probe.nothing());

    // With polyrhythm, a lane spaced differently in the playing scene shows no mark.
    f.engine.polymeterOn = true;
    // Scene 1 is the playing scene, so its snare step count sets the spacing; the settling tick
    // and probe.clear keep that relayout out of the check.
    f.engine.laneSteps[1][snare] = 8;
    page.timerCallback();
    probe.clear();
    f.engine.currentStep[snare] = 2;
    page.timerCallback();
    EXPECT_FALSE (probe.areas.intersects (mark (snare, 2))) << "8 over 16 does not space like 16 over 16";
}

TEST (GridPage, ToolsRowMessagesAndTheme)
{
    GridFixture f;
    auto& page = f.page;

    click (page.randomButton);
    EXPECT_EQ (f.strip(), withHelp ("Random pattern", "action.randomize"));
    click (page.mutateButton);
    EXPECT_EQ (f.strip(), withHelp ("Mutate", "action.mutate"));

    // sendNotificationSync runs each combo box handler before the check; item ID 3 picks Snare
    // here and, in the rate box, the parameter value 2 shown as 1/8.
    page.laneFilter.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (f.strip(), withHelp ("Lane filter: Snare", "action.lanefilter"));

    page.rateBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (parameterValue (*f.processor, "drumrate"), 2.0f);
    EXPECT_EQ (f.strip(), withHelp ("Rate: 1/8", "drumrate"));

    // Swing reports only while the user works the slider, not for the host.
    const auto before = f.strip();
    // A host write moves the slider but leaves the strip as it was.
    setParameter (*f.processor, "drumswing", 0.4f);
    EXPECT_NEAR (page.swingSlider.getValue(), 0.4, 1.0e-6);
    EXPECT_EQ (f.strip(), before);

    click (page.clearButton);
    EXPECT_EQ (f.strip(), withHelp ("Cleared scene", "action.clear"));
    // Clear empties every lane of the edit scene, scene 0.
    for (const auto& lane : f.engine.pattern[0])
        for (const auto& cell : lane)
            EXPECT_EQ (cell.load(), 0);

    // Slot digits: white, except over the light theme's pale empty part.
    f.engine.setStarMode (tom, true);
    f.engine.pattern[0][tom][0] = 2;
    f.engine.velocities[0][tom][0] = 0.2f;
    f.engine.pattern[0][tom][1] = 3;
    page.refreshSteps();
    EXPECT_EQ (page.stepButtons[tom][0].textColour, juce::Colours::white);

    // Switching theme recolours the existing buttons at once: in theme 0 the quiet step's digit
    // takes lightPalette[6] while step 1's stays white.
    f.editor->setTheme (0);
    EXPECT_EQ (page.stepButtons[tom][0].textColour, lightPalette[6]);
    EXPECT_EQ (page.stepButtons[tom][1].textColour, juce::Colours::white);
    EXPECT_EQ (page.stepButtons[kick][0].offColour, lightPalette[7]);
    EXPECT_EQ (page.stepButtons[kick][0].onColour, lightPalette[5]);
    EXPECT_EQ (page.soloButtons[kick].findColour (juce::TextButton::buttonOnColourId), lightPalette[8]);
    EXPECT_EQ (page.muteButtons[kick].findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffc24a4a));
    // Theme 1 turns the digit white again and fills the boxes from the dark palette.
    f.editor->setTheme (1);
    EXPECT_EQ (page.stepsBoxes[kick].fillColour, darkPalette[7]);
    EXPECT_EQ (page.stepButtons[tom][0].textColour, juce::Colours::white);
}
