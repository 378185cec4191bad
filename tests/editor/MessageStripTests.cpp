/*
 * Checks the editor's message strip: how long a message stays, how a standing warning waits behind
 * messages, when value hints show, and what the strip repaints. It also covers the help-text table
 * and the editor settings file. Time is counted in timer ticks, 60 of which make the two seconds a
 * message stays. The settings tests use real temporary folders and delete them at the end.
 */
#include "EditorTestSupport.h"

#include "editor/HelpTable.h"

using namespace editor_test;

namespace
{
// A message stays on the strip for two seconds of ticks and goes at the last.
void expectShownForTwoSeconds (BrindleAudioProcessorEditor& editor, const juce::String& text)
{
    // After 59 ticks the text is still there; the 60th tick clears it.
    tick (editor, 59);
    EXPECT_EQ (shown (editor), text);
    tick (editor, 1);
    EXPECT_EQ (shown (editor), "");
}
} // namespace

TEST (MessageStrip, HelpMessageShowsForTwoSecondsThenClears)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;

    editor.showHelpMessage ("Cleared scene", "action.clear");
    // A help message is the text, a hyphen, then the help table's entry for the key.
    EXPECT_EQ (shown (editor), "Cleared scene - Clear every step in the current scene.");
    EXPECT_EQ (shownColour (editor), (*currentPalette)[6]);
    expectShownForTwoSeconds (editor, "Cleared scene - Clear every step in the current scene.");
}

TEST (MessageStrip, ANewMessageRestartsTheTwoSeconds)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;

    editor.showMessage ("first");
    tick (editor, 30);
    // Shown after 30 ticks, the second message still gets the full 60.
    editor.showMessage ("second");
    expectShownForTwoSeconds (editor, "second");
}

TEST (MessageStrip, WarningWaitsForTheMessageAndEmptyTextClearsIt)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;

    editor.showMessage ("busy");
    editor.setWarningText ("Missing sample(s): a.wav");
    EXPECT_EQ (shown (editor), "busy");

    letMessageRunOut (editor);
    EXPECT_EQ (shown (editor), "Missing sample(s): a.wav");
    EXPECT_EQ (shownColour (editor), warningColour);

    // An empty warning clears the strip at once.
    editor.setWarningText ({});
    EXPECT_EQ (shown (editor), "");
}

TEST (MessageStrip, MessagesDuringARestoreAreDropped)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    letMessageRunOut (editor);

    fixture.processor->restoring = true;
    // A message shown while the processor is restoring is dropped, not kept for later: the strip
    // is still empty after the flag goes back.
    editor.showMessage ("lost");
    fixture.processor->restoring = false;
    EXPECT_EQ (shown (editor), "");
}

TEST (MessageStrip, ValueHintsOnlyWhileTheControlIsTouched)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    letMessageRunOut (editor);

    juce::Slider knob;
    editor.content.addAndMakeVisible (knob);
    knob.setBounds (300, 300, 40, 40);
    // No pointer is over the knob yet, so the hint is not shown.
    editor.showValueHint (knob, "Swing: 20%", "drumswing");
    EXPECT_EQ (shown (editor), "");

    // With the pointer over the knob the value shows.
    {
        PointerOnScreen pointer (editor);
        pointer.moveTo (knob, { 20.0f, 20.0f });
        editor.showValueHint (knob, "Swing: 20%", "drumswing");
        EXPECT_EQ (shown (editor), withHelp ("Swing: 20%", "drumswing"));

        pointer.moveTo (editor.presetBox, { 5.0f, 5.0f });
        // With the pointer on another control the new value is not posted, and the strip keeps the
        // last hint.
        editor.showValueHint (knob, "Swing: 30%", "drumswing");
        EXPECT_EQ (shown (editor), withHelp ("Swing: 20%", "drumswing"));
    }
    editor.content.removeChildComponent (&knob);
}

TEST (HelpTable, LookUps)
{
    EXPECT_EQ (getHelpText ("action.play"), "Start or stop the Standalone transport.");
    // All lanes' mute keys share one help text.
    EXPECT_EQ (getHelpText ("drumkickmute"), getHelpText ("drumcymbalmute"));
    // drumscene has no help text, and the _comment key, an empty key and null all give an empty
    // string as well.
    EXPECT_EQ (getHelpText ("drumscene"), "");
    EXPECT_EQ (getHelpText ("_comment"), "");
    EXPECT_EQ (getHelpText (""), "");
    EXPECT_EQ (getHelpText (nullptr), "");

    // A key without help shows the message alone.
    EditorFixture fixture;
    fixture.editor->showHelpMessage ("Manual", "action.nosuchkey");
    EXPECT_EQ (shown (*fixture.editor), "Manual");
}

TEST (EditorSettings, LastSampleFolderFallsBackToTheDesktop)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    EXPECT_EQ (editor.getLastSampleDir(), desktop);

    const auto folder = juce::File::createTempFile ("samples");
    ASSERT_TRUE (folder.createDirectory());
    editor.setLastSampleDir (folder);
    EXPECT_EQ (editor.getLastSampleDir(), folder);

    // A file is no folder; a deleted folder falls back without being forgotten.
    editor.setLastSampleDir (juce::File ("/etc/hostname"));
    EXPECT_EQ (editor.getLastSampleDir(), folder);
    ASSERT_TRUE (folder.deleteRecursively());
    // Once the stored folder is deleted, the desktop is returned instead.
    EXPECT_EQ (editor.getLastSampleDir(), desktop);
}

// Each editor, and each process, changes only its own key: the value another
// one wrote a moment ago stays.
TEST (EditorSettings, EditorsAndProcessesKeepEachOthersValues)
{
    const auto folder = juce::File::createTempFile ("samples");
    ASSERT_TRUE (folder.createDirectory());

    {
        // Two editors are open at once and each writes a different key; after both close, both
        // values must be there.
        EditorFixture first, second;
        first.editor->setTheme (0);
        second.editor->setLastSampleDir (folder);
        second.closeEditor();
        first.closeEditor();
    }
    {
        EditorFixture fixture;
        // A fresh editor reads theme 0 and applies the light palette.
        EXPECT_EQ (currentPalette, &lightPalette);
        EXPECT_EQ (fixture.editor->getTheme(), 0);
        EXPECT_EQ (fixture.editor->getLastSampleDir(), folder);
        // Writes theme 1 back so that later fixtures do not read the 0 stored above.
        fixture.editor->setTheme (1);
    }

    // Two objects over one file stand for two processes.
    const auto file = folder.getChildFile ("Shared.settings");
    EditorSettings one (file), two (file);
    ASSERT_TRUE (one.setValue ("theme", 0));
    ASSERT_TRUE (two.setValue ("lastSampleDir", "/samples"));
    // A third object reading the file sees the theme the first one wrote, and the first sees the
    // folder the second one wrote.
    EXPECT_EQ (EditorSettings (file).getIntValue ("theme", 1), 0);
    EXPECT_EQ (one.getValue ("lastSampleDir"), "/samples");

    // A lock that cannot be taken fails the change and leaves the file alone.
    const auto lockFile = folder.getChildFile ("Shared.settings.lock");
    // deleteFile succeeds when there is no lock file, and a directory in its place means the lock
    // cannot be created.
    ASSERT_TRUE (lockFile.deleteFile() && lockFile.createDirectory());
    EXPECT_FALSE (one.setValue ("theme", 1));
    EXPECT_EQ (two.getIntValue ("theme", 1), 0);

    folder.deleteRecursively();
}

TEST (MessageStrip, CountdownRepaintsOnlyTheStrip)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    editor.showMessage ("short");

    RepaintProbe probe (editor);
    // The first tick after a new message repaints nothing.
    editor.timerCallback();
    EXPECT_TRUE (probe.nothing());

    tick (editor, BrindleAudioProcessorEditor::messageTicks - 1);

    // The strip's area, mapped from content coordinates into the editor's; the tick that clears
    // the message must repaint only inside it.
    const auto strip = editor.getLocalArea (&editor.content, editor.getStripLabel().getParentComponent()->getBounds());
    EXPECT_FALSE (probe.nothing());
    EXPECT_TRUE (strip.contains (probe.total())) << probe.total().toString();

    probe.clear();
    // Once the strip is empty, further ticks repaint nothing.
    editor.timerCallback();
    EXPECT_TRUE (probe.nothing());
}
