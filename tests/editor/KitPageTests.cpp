/*
 * Exercises the Kit page: loading, refusing and resetting samples in the slot grid, selecting and
 * auditioning cells by pointer, the trigger flash and what it repaints, and the sample chooser.
 * KitFiles adds a short floor.wav to the files SampleLoadFiles prepares, and the KitPage fixture
 * opens the editor on the Kit page. Each test drives kit(), then reads the model through drum(),
 * the labels through kit() and the message strip through shown(). Lanes and slots are zero-based
 * in code but one-based in the texts: slot (1, 2) is named "Snare 3", and slot (1, 1) is posted as
 * "Snare slot 2".
 */
#include "EditorTestSupport.h"

#include <chrono>

using namespace editor_test;

namespace
{
struct KitFiles : SampleLoadFiles
{
    KitFiles() : SampleLoadFiles ("kit-page-")
    {
        // Written with 4410 samples, the count GoodLoadRenamesSelectsAndClearsTheWarning reads
        // back after loading it.
        engine_test::writeWav (floor, 1, 4410, 16);
    }

    juce::File floor = folder.getChildFile ("floor.wav");
};

class KitPage : public SampleLoadTest<KitFiles>
{
protected:
    KitPage()
    {
        showPage (editor(), kit());
    }

    KitTab& kit() { return fixture.editor->kitTab; }

    // A point 60 px left of the cell's centre, where the tests press to hit the slot's name.
    juce::Point<float> nameOf (int lane, int slot)
    {
        return kit().getCellBounds (lane, slot).getCentre().translated (-60, 0).toFloat();
    }
};
} // namespace

TEST_F (KitPage, CancelledChooserChangesNothing)
{
    const auto folderBefore = editor().getLastSampleDir();
    // The buffer's data pointer marks the slot's audio: if it is unchanged afterwards, the audio
    // was never replaced.
    const auto* audioBefore = drum().slots[1][2].buffer.getReadPointer (0);

    // An empty juce::File is what a cancelled chooser hands over; every check below expects the
    // state from before the call.
    kit().loadSampleFile (1, 2, juce::File(), &editor());

    EXPECT_EQ (drum().getSlotName (1, 2), "Snare 3");
    EXPECT_EQ (drum().slots[1][2].buffer.getReadPointer (0), audioBefore);
    EXPECT_EQ (editor().getLastSampleDir(), folderBefore);
    // Nothing is selected by the cancelled load: editLane stays at lane 0.
    EXPECT_EQ (drum().editLane.load(), 0);
    EXPECT_EQ (shown (editor()), "");
}

TEST_F (KitPage, SizeLimitHoldsAtTheExactBoundary)
{
    // OneOver decodes to just over the limit and is refused with both sizes in MB; the slot's
    // name, its label and the selection stay as they were.
    kit().loadSampleFile (1, 1, files->oneOver, &editor());
    EXPECT_EQ (shown (editor()), "Sample too large: OneOver.wav needs 51 MB decoded (limit 50 MB)");
    EXPECT_EQ (drum().getSlotName (1, 1), "Snare 2");
    EXPECT_EQ (kit().nameLabels[1][1].getText(), "Snare 2");
    EXPECT_EQ (drum().editLane.load(), 0) << "a refused file selects nothing";
    // Unlike the cancelled load, a refused file still records its folder as the last sample
    // folder.
    EXPECT_EQ (editor().getLastSampleDir(), files->folder) << "the folder moves whatever the outcome";

    // AtLimit decodes to exactly the limit and loads, so only sizes above the limit are refused.
    kit().loadSampleFile (1, 1, files->atLimit, &editor());
    EXPECT_EQ (drum().slots[1][1].buffer.getNumSamples(), 6553600);
    EXPECT_EQ (kit().nameLabels[1][1].getText(), "AtLimit");
    EXPECT_EQ (shown (editor()), withHelp ("Snare slot 2: AtLimit", "action.loadsample"));
}

TEST_F (KitPage, FilesThatFailLeaveTheSlotAsItWas)
{
    // A pitch set beforehand shows that a failed load keeps the slot's settings as well as its
    // audio.
    drum().slots[3][0].pitch = 5.0f;
    const auto* audioBefore = drum().slots[3][0].buffer.getReadPointer (0);

    // A file that is not audio and one that does not exist give the same message and the same
    // untouched slot.
    for (const auto& file : { files->notAudio, files->folder.getChildFile ("Gone.wav") })
    {
        SCOPED_TRACE (file.getFileName());
        kit().loadSampleFile (3, 0, file, &editor());
        EXPECT_EQ (shown (editor()), "Could not load sample: " + file.getFileName());
        EXPECT_EQ (drum().getSlotName (3, 0), "Hat Closed 1");
        EXPECT_EQ (drum().slots[3][0].buffer.getReadPointer (0), audioBefore);
        EXPECT_FLOAT_EQ (drum().slots[3][0].pitch.load(), 5.0f);
    }
}

TEST_F (KitPage, AFileTheDecoderCannotStepThroughIsRefusedAtOnce)
{
    const auto* audioBefore = drum().slots[2][3].buffer.getReadPointer (0);

    // The load runs under a 10 s watchdog but must finish within 1 s, so the file has to be
    // refused at once rather than after a long decode.
    const auto before = std::chrono::steady_clock::now();
    {
        const engine_test::Watchdog watchdog ("the Kit page's load", std::chrono::seconds (10));
        kit().loadSampleFile (2, 3, files->tooWide, &editor());
    }
    EXPECT_LT (std::chrono::steady_clock::now() - before, std::chrono::seconds (1));

    EXPECT_EQ (shown (editor()), "Could not load sample: 2881 channels.wav");
    EXPECT_EQ (drum().getSlotName (2, 3), "Clap 4");
    EXPECT_EQ (kit().nameLabels[2][3].getText(), "Clap 4");
    EXPECT_EQ (drum().slots[2][3].buffer.getReadPointer (0), audioBefore);

    // A normal stereo file loaded into the same slot afterwards arrives with both channels, so the
    // refusal left the slot usable.
    kit().loadSampleFile (2, 3, files->stereo, &editor());
    EXPECT_EQ (kit().nameLabels[2][3].getText(), "stereo");
    EXPECT_EQ (drum().slots[2][3].buffer.getNumChannels(), 2);
    EXPECT_EQ (shown (editor()), withHelp ("Clap slot 4: stereo", "action.loadsample"));
}

TEST_F (KitPage, GoodLoadRenamesSelectsAndClearsTheWarning)
{
    // A standing warning and another selected lane are set first, so that the load's clearing and
    // selecting can be seen.
    editor().setWarningText ("Missing sample(s): Old Loop");
    drum().editLane = 2;

    kit().loadSampleFile (5, 0, files->floor, &editor());

    EXPECT_EQ (drum().getSlotName (5, 0), "floor");
    EXPECT_EQ (drum().slots[5][0].buffer.getNumSamples(), 4410);
    EXPECT_EQ (kit().nameLabels[5][0].getText(), "floor");
    // The load selects the slot it filled: lane 5, slot 0.
    EXPECT_EQ (drum().editLane.load(), 5);
    EXPECT_EQ (drum().editSlot.load(), 0);
    EXPECT_EQ (shown (editor()), withHelp ("Tom slot 1: floor", "action.loadsample"));
    EXPECT_EQ (editor().getLastSampleDir(), files->folder);

    // Once the load's message has run out, a standing warning would show next (see
    // MessageStripTests); an empty strip means the load cleared it.
    letMessageRunOut (editor());
    EXPECT_EQ (shown (editor()), "") << "the standing warning was cleared";

    // Reset brings the built-in sample back, with the same clearing and selection.
    editor().setWarningText ("Missing sample(s): Old Loop");
    drum().editLane = 0;
    // The reset button acts like a good load: the built-in name comes back, the lane is selected,
    // the warning is cleared.
    click (kit().resetButtons[5][0]);
    EXPECT_EQ (kit().nameLabels[5][0].getText(), "Tom 1");
    EXPECT_EQ (drum().editLane.load(), 5);
    EXPECT_EQ (shown (editor()), withHelp ("Tom slot 1: reset", "action.resetsample"));
    letMessageRunOut (editor());
    EXPECT_EQ (shown (editor()), "");
}

TEST_F (KitPage, ClickSelectsAndAuditionsOrReportsWhyNot)
{
    // A playable slot: selected and auditioned, nothing posted.
    click (kit(), nameOf (3, 2));
    EXPECT_EQ (drum().editLane.load(), 3);
    EXPECT_EQ (drum().editSlot.load(), 2);
    EXPECT_TRUE (drum().auditions[3].requested.load());
    EXPECT_EQ (drum().auditions[3].requestedSlot.load(), 2);
    EXPECT_FLOAT_EQ (kit().getFlashLevel (3, 2), 1.0f);
    EXPECT_EQ (shown (editor()), "");

    // An empty slot (a lane with three built-in samples) and a missing one.
    drum().library[0].pop_back();
    drum().resetSlot (0, 3);
    drum().markSlotMissing (6, 1, "/samples/Lost Conga.wav");
    // The model was changed directly, so the labels are refreshed by hand before they are checked.
    kit().refreshSlotLabels();

    click (kit(), nameOf (0, 3));
    EXPECT_EQ (drum().editLane.load(), 0);
    EXPECT_EQ (drum().editSlot.load(), 3);
    EXPECT_FALSE (drum().auditions[0].requested.load());
    EXPECT_FLOAT_EQ (kit().getFlashLevel (0, 3), 1.0f) << "the press flashes the cell";
    EXPECT_EQ (shown (editor()), withHelp ("Kick slot 4: empty", "action.playsample"));

    click (kit(), nameOf (6, 1));
    EXPECT_FALSE (drum().auditions[6].requested.load());
    // A missing slot is not auditioned; the message names the file without folder or extension, in
    // quotes.
    EXPECT_EQ (shown (editor()), withHelp ("Perc slot 2: missing \"Lost Conga\"", "action.playsample"));

    // Their labels, in both themes.
    for (const int theme : { 0, 1 })
    {
        editor().setTheme (theme);
        EXPECT_EQ (kit().nameLabels[0][3].getText(), "(empty)");
        EXPECT_EQ (kit().nameLabels[0][3].findColour (juce::Label::textColourId), (*currentPalette)[9]);
        EXPECT_EQ (kit().nameLabels[6][1].getText(), "Lost Conga");
        EXPECT_EQ (kit().nameLabels[6][1].findColour (juce::Label::textColourId), warningColour);
        EXPECT_EQ (kit().nameLabels[6][2].findColour (juce::Label::textColourId), (*currentPalette)[6]);
        EXPECT_EQ (kit().slotHeaders[0].findColour (juce::Label::textColourId), (*currentPalette)[6]);
        EXPECT_EQ (kit().loadButtons[0][0].findColour (juce::TextButton::buttonColourId), (*currentPalette)[0]);
    }

    // A press between the cells does nothing.
    const auto gap = kit().getCellBounds (0, 0).getBottomLeft().translated (10, 4).toFloat();
    click (kit(), gap);
    EXPECT_EQ (drum().editLane.load(), 6);
}

TEST_F (KitPage, SelectionRepaintsOnlyTheTwoCells)
{
    // A first tick before the probe absorbs whatever the freshly opened page repaints on its own,
    // so the probe records only what later steps cause.
    kit().timerCallback();
    RepaintProbe probe (kit());

    kit().timerCallback();
    EXPECT_TRUE (probe.nothing()) << "an idle tick repaints nothing";

    kit().selectKitCell (4, 1);
    // Moving the selection from cell (0, 0) to (4, 1) must repaint only the old and the new cell,
    // each grown by 2 px, and every repainted area must lie inside one of them.
    juce::RectangleList<int> expected (kit().getCellBounds (0, 0).expanded (2));
    expected.add (kit().getCellBounds (4, 1).expanded (2));
    EXPECT_EQ (probe.areas.getBounds(), expected.getBounds());
    for (const auto& area : probe.areas)
        EXPECT_TRUE (expected.containsRectangle (area));

    probe.clear();
    // Selecting the cell that is already selected repaints nothing.
    kit().selectKitCell (4, 1);
    EXPECT_TRUE (probe.nothing());
}

TEST_F (KitPage, TriggerFlashDecaysOverFourTicksRepaintingOnlyItsCell)
{
    kit().timerCallback();
    RepaintProbe probe (kit());

    // A new trigger on lane 2: the counter changes, and the slot says which cell flashes.
    drum().lastTriggeredSlot[2] = 1;
    drum().triggerCounts[2] += 1;

    // Each tick multiplies the level by 0.55: 0.55, 0.55² = 0.3025, 0.55³ = 0.166375, 0.55⁴ =
    // 0.09150625, and the fifth tick drops it to 0.
    for (const float expected : { 0.55f, 0.3025f, 0.166375f, 0.09150625f, 0.0f })
    {
        probe.clear();
        kit().timerCallback();
        EXPECT_FLOAT_EQ (kit().getFlashLevel (2, 1), expected);
        EXPECT_EQ (probe.areas.getBounds(), kit().getCellBounds (2, 1)) << "also in the tick that clears it";
    }

    // With the level at 0, the next tick repaints nothing.
    probe.clear();
    kit().timerCallback();
    EXPECT_TRUE (probe.nothing());

    // Several triggers between two ticks give one flash; a falling counter counts
    // too, and an out-of-range slot is clamped.
    drum().lastTriggeredSlot[2] = 9;
    drum().triggerCounts[2] = -4;
    kit().timerCallback();
    // Slot 9 is clamped to the last slot, 3, and the counter's jump to −4 gives one fresh flash at
    // 0.55.
    EXPECT_FLOAT_EQ (kit().getFlashLevel (2, 3), 0.55f);
}

TEST_F (KitPage, OnlyAudibleLanesFlash)
{
    // Each case turns on at most one mute or solo and says whether the snare lane, lane 1, should
    // flash.
    struct Case
    {
        const char* what;
        const char* muted;
        const char* soloed;
        bool flashes;
    };

    const Case cases[] {
        { "plain", nullptr, nullptr, true },
        { "muted", "drumsnaremute", nullptr, false },
        { "another lane muted", "drumkickmute", nullptr, true },
        { "another lane soloed", nullptr, "drumkicksolo", false },
        { "soloed", nullptr, "drumsnaresolo", true },
    };

    // Every case triggers lane 1, slot 2, by raising its counter.
    drum().lastTriggeredSlot[1] = 2;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.muted != nullptr)
            setParameter (*fixture.processor, c.muted, 1.0f);
        if (c.soloed != nullptr)
            setParameter (*fixture.processor, c.soloed, 1.0f);

        drum().triggerCounts[1] += 1;
        kit().timerCallback();
        EXPECT_EQ (kit().getFlashLevel (1, 2) > 0.0f, c.flashes);

        // The counter was taken either way: making the lane audible later
        // does not flash an old trigger.
        for (const auto* id : { "drumsnaremute", "drumkickmute", "drumkicksolo", "drumsnaresolo" })
            setParameter (*fixture.processor, id, 0.0f);
        kit().timerCallback();
        // The next tick shows only decay below 0.55, never a new full flash.
        EXPECT_LT (kit().getFlashLevel (1, 2), 0.55f);

        for (int tick = 0; tick < 4; ++tick)
            kit().timerCallback();
        // ASSERT stops the loop if the flash has not died out, because the next case expects lane
        // 1 to start at 0.
        ASSERT_EQ (kit().getFlashLevel (1, 2), 0.0f);
    }
}

TEST_F (KitPage, PageOpenedDuringPlaybackFlashesEachAudibleLaneOnce)
{
    // Triggers recorded while no editor exists: count 7 on lane 0, slot 3, and count 2 on lane 4,
    // slot 0, whose open hat is muted.
    fixture.closeEditor();
    drum().triggerCounts[0] = 7;
    drum().lastTriggeredSlot[0] = 3;
    drum().triggerCounts[4] = 2;
    drum().lastTriggeredSlot[4] = 0;
    setParameter (*fixture.processor, "drumohatmute", 1.0f);

    fixture.reopenEditor();
    // The first tick after reopening flashes lane 0's slot 3 once; the muted lane 4 stays dark.
    kit().timerCallback();
    EXPECT_FLOAT_EQ (kit().getFlashLevel (0, 3), 0.55f);
    EXPECT_EQ (kit().getFlashLevel (4, 0), 0.0f);

    kit().timerCallback();
    EXPECT_FLOAT_EQ (kit().getFlashLevel (0, 3), 0.3025f) << "no second flash";
}

TEST_F (KitPage, PointerOnANameSelectsTheCellAndOnAnIconPressesTheIcon)
{
    // Cell (0, 0) sits at the bottom left and (7, 3) at the top right, and both are 207×53.
    EXPECT_EQ (kit().getCellBounds (0, 0), juce::Rectangle<int> (122, 483, 207, 53));
    EXPECT_EQ (kit().getCellBounds (7, 3), juce::Rectangle<int> (767, 56, 207, 53));

    PointerOnScreen pointer (kit());
    const auto nameCentre = nameOf (2, 1);
    pointer.press (kit(), nameCentre);
    pointer.release (kit(), nameCentre);
    EXPECT_EQ (drum().editLane.load(), 2);
    EXPECT_EQ (drum().editSlot.load(), 1);
    // exchange(false) checks the audition request and also clears it for the checks that follow.
    EXPECT_TRUE (drum().auditions[2].requested.exchange (false));

    auto& reset = kit().resetButtons[7][3];
    // The reset icon's centre, mapped from the button's coordinates into the Kit page's.
    const auto iconCentre = kit().getLocalPoint (&reset, reset.getLocalBounds().getCentre().toFloat());
    // A non-zero decay lets the check below see that the reset cleared the slot.
    drum().slots[7][3].decay = 40.0f;
    pointer.press (kit(), iconCentre);
    pointer.release (kit(), iconCentre);
    EXPECT_EQ (drum().slots[7][3].decay.load(), 0.0f) << "the slot was reset";
    EXPECT_EQ (drum().editLane.load(), 7);
    EXPECT_FALSE (drum().auditions[7].requested.load()) << "the cell under the icon got no press";
    EXPECT_EQ (shown (editor()), withHelp ("Cymbal slot 4: reset", "action.resetsample"));
}

TEST_F (KitPage, LoadButtonOpensTheChooserInTheLastFolderAndCancelChangesNothing)
{
    if (desktopHasDialogTool())
        GTEST_SKIP() << "the framework would run the desktop's own dialog";

    forgiveXErrors(); // the chooser is a window of its own
    editor().setLastSampleDir (files->folder);
    // Clicking the load button selects its cell and posts the load hint before the chooser opens.
    click (kit().loadButtons[4][2]);
    EXPECT_EQ (drum().editLane.load(), 4);
    EXPECT_EQ (drum().editSlot.load(), 2);
    EXPECT_EQ (shown (editor()), withHelp ("Open Hat slot 3: load .wav", "action.loadsample"));

    // The chooser does not block the test: it is found among the open dialogs and driven through
    // its file browser.
    auto* dialog = openChooserDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Load sample (.wav)");
    auto* browser = browserIn (*dialog);
    ASSERT_NE (browser, nullptr);
    // The browser starts in the last sample folder set just above and lists only .wav files.
    EXPECT_EQ (browser->getRoot(), files->folder);
    EXPECT_TRUE (browser->isFileSuitable (files->floor));
    EXPECT_FALSE (browser->isFileSuitable (files->folder.getChildFile ("notes.txt")));

    // Exit code 0 cancels: once the messages have run the chooser is gone, and the slot and the
    // strip are unchanged.
    dialog->exitModalState (0);
    pumpMessages();
    EXPECT_EQ (openChooserDialog(), nullptr);
    EXPECT_EQ (drum().getSlotName (4, 2), "Hat Open 3");
    EXPECT_EQ (shown (editor()), withHelp ("Open Hat slot 3: load .wav", "action.loadsample"));
}

// The chooser does not block the window: the musician may show another page
// before choosing. The outcome still reaches the strip, the folder is kept and
// the Kit's labels follow.
TEST_F (KitPage, ALoadFinishedWhileThePageIsHiddenStillReports)
{
    if (desktopHasDialogTool())
        GTEST_SKIP() << "the framework would run the desktop's own dialog";

    forgiveXErrors(); // the chooser is a window of its own
    const auto elsewhere = files->folder.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());

    // One load that fails and one that succeeds, each with the strip text it must end with.
    const std::pair<juce::File, juce::String> loads[] = {
        { files->notAudio, "Could not load sample: Broken.wav" },
        { files->floor, withHelp ("Open Hat slot 3: floor", "action.loadsample") },
    };

    for (const auto& [file, outcome] : loads)
    {
        SCOPED_TRACE (file.getFileName());
        showPage (editor(), kit());
        editor().setLastSampleDir (files->folder);
        click (kit().loadButtons[4][2]);
        auto* dialog = openChooserDialog();
        ASSERT_NE (dialog, nullptr);
        auto* browser = browserIn (*dialog);
        ASSERT_NE (browser, nullptr);

        // While the chooser is open, another page is shown and the last folder is moved elsewhere;
        // the check after the load expects the folder of the chosen file again.
        showPage (editor(), editor().drumTab);
        editor().setLastSampleDir (elsewhere);

        // The folder is listed in the background: pick the file once it is there.
        for (int attempt = 0; attempt < 100 && browser->getNumSelectedFiles() == 0; ++attempt)
        {
            // Typing the name selects the file only once the background listing holds it, so this
            // retries up to 100 times, with pumpMessages (20) between tries.
            browser->setFileName (file.getFileName());
            pumpMessages (20);
        }
        ASSERT_EQ (browser->getSelectedFile (0), file);
        // Exit code 1 accepts the selected file.
        dialog->exitModalState (1);
        pumpMessages();

        EXPECT_EQ (shown (editor()), outcome);
        EXPECT_EQ (editor().getLastSampleDir(), files->folder);
    }

    // After both loads, the slot and its Kit label show floor, even though the page was hidden
    // when the load finished.
    EXPECT_EQ (drum().getSlotName (4, 2), "floor");
    EXPECT_EQ (kit().nameLabels[4][2].getText(), "floor");
}
