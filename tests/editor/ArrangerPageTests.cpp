/*
 * Tests of the Arranger page, driven through the editor the way a user's gestures arrive. The rig
 * opens the editor on the Arranger tab and reads back four things: the processor's chain, the
 * strip message, the length label and the lit keypad key. Its helpers press cells, keys and the
 * length stepper. EditingSequence runs a table of steps in order, and each step depends on the
 * chain the steps before it left. The other tests check the layout, the playing highlight and the
 * areas it repaints on each timerCallback, restoring from host state, and editing through an
 * ArrangerTab that has no editor around it.
 */
#include "EditorTestSupport.h"

#include "editor/tabs/ArrangerTimeline.h"

#include <functional>
#include <vector>

using namespace editor_test;

namespace
{
// Tab index the rig switches to, so the timeline is showing before any test step runs.
constexpr int arrangerPage = 1;

// The editor with the Arranger page showing, so its actions reach the strip.
struct ArrangerRig : EditorFixture
{
    ArrangerRig()
    {
        editor->tabs.setCurrentTabIndex (arrangerPage);
    }

    ArrangerTab& page() { return editor->arrangerTab; }
    ArrangerTimeline& timeline() { return page().getTimeline(); }
    DrumProcessor& drums() { return processor->drumProcessor; }

    // The chain as "scene" or "scene:bars" per entry, scenes counted from 1.
    juce::String chain()
    {
        juce::StringArray entries;
        // Only the first chainSize entries count; slots past it are ignored whatever they hold.
        for (int index = 0; index < drums().chainSize.load(); ++index)
        {
            const auto entry = drums().chain[(size_t) index].load();
            // Scenes are stored from 0 and shown from 1, and one bar is left unmarked: entries {6,
            // 2 bars} and {0, 1 bar} read "7:2 1".
            entries.add (juce::String (entry.scene + 1) + (entry.bars != 1 ? ":" + juce::String (entry.bars) : juce::String()));
        }
        return entries.joinIntoString (" ");
    }

    // The strip's text without the help text that follows " - ".
    juce::String message() { return editor->getStripText().upToFirstOccurrenceOf (" - ", false, false); }

    // Assumes the length control's second child is its Label, so the text can be read as the user
    // sees it.
    juce::String lengthText()
    {
        return dynamic_cast<juce::Label&> (*timeline().lengthControl.getChildComponent (1)).getText();
    }

    // The keypad key drawn as the selected entry's scene, counted from 1; 0 for none.
    int litKey()
    {
        auto& keys = timeline().sceneButtons;
        // The first key drawn in palette entry 5 wins, numbered from 1: if sceneButtons[6] is lit
        // the result is 7.
        for (int key = 0; key < keys.size(); ++key)
            if (keys[key]->findColour (juce::TextButton::buttonColourId) == (*currentPalette)[5])
                return key + 1;
        return 0;
    }

    // Gestures, as the framework delivers them to the timeline and its children.
    void pressCell (int index) { click (timeline(), timeline().cellBounds[(size_t) index].getCentre().toFloat()); }
    // The append cell sits after the last entry; its place is checked after every step of the
    // sequence.
    void pressAppend() { click (timeline(), timeline().appendBounds.getCentre().toFloat()); }
    // Keys are numbered from 1 here, so tapKey (1) clicks sceneButtons[0].
    void tapKey (int key) { click (*timeline().sceneButtons[key - 1]); }

    void dragCell (int index, float rise)
    {
        const auto from = timeline().cellBounds[(size_t) index].getCentre().toFloat();
        // Moves up by rise pixels in two steps, half way and then all the way; a negative rise
        // drags down. The sequence expects 30 px up on scene 3 to give scene 6.
        drag (timeline(), from, { from.translated (0.0f, -rise * 0.5f), from.translated (0.0f, -rise) });
    }

    // The stepper's child at index 2 is the one that adds a bar; the sequence shows 1 bar becoming
    // 2.
    void pressLengthPlus() { pressStepper (timeline().lengthControl, 2); }

    void answerClearDialog (const juce::String& buttonText)
    {
        // Clear only opens the inline dialog; the chain changes only after a button in it is
        // clicked and messages are pumped.
        click (timeline().clearButton);
        InlineDialog* dialog = nullptr;
        for (auto* child : editor->content.getChildren())
            if (auto* shown = dynamic_cast<InlineDialog*> (child))
                dialog = shown;
        // Inside a void helper, a failed ASSERT returns only from this helper, so the calling step
        // still runs its checks and reports them.
        ASSERT_NE (dialog, nullptr);
        for (auto* child : dialog->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == buttonText)
                click (*button);
        pumpMessages (10);
    }
};

juce::String fullChainMessage()
{
    // Built from UTF-8 so that the dash is a single character, at index 14, which the end of the
    // sequence checks.
    return juce::String::fromUTF8 ("Chain is full \xe2\x80\x94 delete a slot to add more");
}
} // namespace

TEST (ArrangerPage, EditingSequence)
{
    ArrangerRig rig;
    auto& timeline = rig.timeline();

    // selected equal to the chain size means the append cell is selected; litKey 0 means no key is
    // lit.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        juce::String chain;
        int selected;
        juce::String message; // empty: the step posts nothing
        juce::String length;
        int litKey;
    };

    // The chain filled up by appending cycling scenes after its first three entries.
    const auto keyForEntry = [] (int index) { return (index + 1) % 16 + 1; };
    // These are the three entries the drag steps leave once entry 3 is retyped to 16 (it keeps its
    // 2 bars). keyForEntry then gives 5 for index 3 and 1 for index 31, the last key tapped.
    juce::String fullChain ("7:2 1 16:2");
    for (int index = 3; index < 32; ++index)
        fullChain << " " << juce::String (keyForEntry (index));

    // Steps run in order on one rig, so each expected value assumes the chain left by every step
    // before it; reordering or removing a step changes the expectations of the later ones.
    const std::vector<Step> steps {
        { "a fresh chain selects the append cell", [] {}, "1", 1, "", "1 bar", 0 },
        { "the toggle switches the arranger", [&] { click (rig.page().arrangerToggle); }, "1", 1, "Arranger: on", "1 bar", 0 },
        { "append 3", [&] { rig.tapKey (3); }, "1 3", 2, "Added scene 3", "1 bar", 0 },
        { "append 5: the append cell stays selected", [&] { rig.tapKey (5); }, "1 3 5", 3, "Added scene 5", "1 bar", 0 },
        { "press entry 1", [&] { rig.pressCell (0); }, "1 3 5", 0, "Arranger slot 1 selected", "1 bar", 1 },
        { "length +", [&] { rig.pressLengthPlus(); }, "1:2 3 5", 0, "Slot 1: 2 bars", "2 bars", 1 },
        { "its own scene adds a one-bar copy after it", [&] { rig.tapKey (1); }, "1:2 1 3 5", 1, "Added scene 1", "1 bar", 1 },
        { "another scene retypes and keeps the bars", [&] { rig.pressCell (0); rig.tapKey (7); },
          "7:2 1 3 5", 0, "Slot 1: scene 7", "2 bars", 7 },
        { "insert copies the scene with one bar after the selection", [&] { click (timeline.insertButton); },
          "7:2 7 1 3 5", 1, "Added arranger slot 2", "1 bar", 7 },
        { "insert on the append cell appends the last scene", [&] { rig.pressAppend(); click (timeline.insertButton); },
          "7:2 7 1 3 5 5", 5, "Added arranger slot 6", "1 bar", 5 },
        { "delete on the append cell removes the last entry", [&] { rig.pressAppend(); click (timeline.deleteButton); },
          "7:2 7 1 3 5", 5, "Deleted arranger slot 6", "1 bar", 0 },
        { "deleting the selected last entry selects the new last", [&] { rig.pressCell (4); click (timeline.deleteButton); },
          "7:2 7 1 3", 3, "Deleted arranger slot 5", "1 bar", 3 },
        { "deleting an inner entry selects the one moving in", [&] { rig.pressCell (1); click (timeline.deleteButton); },
          "7:2 1 3", 1, "Deleted arranger slot 2", "1 bar", 1 },
        { "a drag inside the dead zone changes nothing", [&] { rig.dragCell (2, 3.0f); },
          "7:2 1 3", 2, "Arranger slot 3 selected", "1 bar", 3 },
        { "30 px up: 2.5 scenes round to 3", [&] { rig.dragCell (2, 30.0f); }, "7:2 1 6", 2, "Slot 3: scene 6", "1 bar", 6 },
        { "6 px down: half a scene rounds away from zero", [&] { rig.dragCell (2, -6.0f); }, "7:2 1 5", 2, "Slot 3: scene 5", "1 bar", 5 },
        { "far up stops at scene 16", [&] { rig.dragCell (2, 400.0f); }, "7:2 1 16", 2, "Slot 3: scene 16", "1 bar", 16 },
        { "far down stops at scene 1", [&] { rig.dragCell (2, -400.0f); }, "7:2 1 1", 2, "Slot 3: scene 1", "1 bar", 1 },
        { "polyrhythm turns bars into loops at the next tick",
          [&] { rig.drums().polymeterOn = true; rig.page().timerCallback(); }, "7:2 1 1", 2, "", "1 loop", 1 },
        { "length + with polyrhythm", [&] { rig.pressLengthPlus(); }, "7:2 1 1:2", 2, "Slot 3: 2 loops", "2 loops", 1 },
        { "and back to bars", [&] { rig.drums().polymeterOn = false; rig.page().timerCallback(); }, "7:2 1 1:2", 2, "", "2 bars", 1 },
        { "retype entry 3, then fill the chain by appending",
          [&]
          {
              // Cell 2 is selected here, so this retypes it and keeps its 2 bars.
              rig.tapKey (16);
              // Selects the append cell so that every following tap appends instead of retyping.
              rig.pressAppend();
              // Twenty-nine appends take the chain from 3 to 32 entries, the size at which insert
              // turns off.
              for (int index = 3; index < 32; ++index)
                  rig.tapKey (keyForEntry (index));
          },
          fullChain, 32, "Added scene 1", "1 bar", 0 },
        { "appending to a full chain", [&] { rig.tapKey (4); }, fullChain, 32, fullChainMessage(), "1 bar", 0 },
        { "its own scene on a full chain", [&] { rig.pressCell (31); rig.tapKey (1); }, fullChain, 31, fullChainMessage(), "1 bar", 1 },
        { "insert is disabled on a full chain", [&] { click (timeline.insertButton); }, fullChain, 31, "", "1 bar", 1 },
        { "retyping still works on a full chain", [&] { rig.tapKey (9); },
          fullChain.upToLastOccurrenceOf (" ", true, false) + "9", 31, "Slot 32: scene 9", "1 bar", 9 },
        { "cancelling the clear dialog keeps the chain", [&] { rig.answerClearDialog ("Cancel"); },
          fullChain.upToLastOccurrenceOf (" ", true, false) + "9", 31, "", "1 bar", 9 },
        { "clearing resets the chain", [&] { rig.answerClearDialog ("Clear"); }, "1", 1, "Cleared arrangement", "1 bar", 0 },
        { "delete on a single entry does nothing", [&] { rig.pressCell (0); rig.editor->showMessage ({}); click (timeline.deleteButton); },
          "1", 0, "", "1 bar", 1 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        // Blanking the strip first lets an empty expected message mean that the step posted
        // nothing.
        rig.editor->showMessage ({});
        step.act();

        EXPECT_EQ (rig.chain(), step.chain);
        EXPECT_EQ (rig.page().getSelectedCell(), step.selected);
        EXPECT_EQ (rig.message(), step.message);
        EXPECT_EQ (rig.lengthText(), step.length);
        EXPECT_EQ (rig.litKey(), step.litKey);
        // Insert is enabled exactly while the chain has fewer than 32 entries.
        EXPECT_EQ (timeline.insertButton.isEnabled(), rig.drums().chainSize.load() < 32);

        // Every entry has its cell, 16 to a row, and the append cell follows the last.
        const int count = rig.drums().chainSize.load();
        // Cells are 40 px squares 50 px apart from (66, 54), 16 to a row: with 17 entries the last
        // cell is at (66, 104).
        EXPECT_EQ (timeline.cellBounds[(size_t) count - 1],
                   juce::Rectangle<int> (66 + (count - 1) % 16 * 50, 54 + (count - 1) / 16 * 50, 40, 40));
        // With 32 entries there is no slot past the last one to check.
        EXPECT_TRUE (count == 32 || timeline.cellBounds[(size_t) count].isEmpty());
        // A full chain would put the append cell in a third row at (66, 154); instead it stays at
        // the end of the second row, 66 + 16 * 50 = 866.
        EXPECT_EQ (timeline.appendBounds, count < 32 ? juce::Rectangle<int> (66 + count % 16 * 50, 54 + count / 16 * 50, 40, 40)
                                                     : juce::Rectangle<int> (866, 104, 40, 40));
    }

    // The full-chain text carries a real em dash, and the help text follows every message.
    EXPECT_EQ (fullChainMessage().indexOfChar (0x2014), 14);
    // The last step left a one-entry chain with cell 0 selected, so tapping its own scene appends
    // a copy.
    rig.tapKey (1);
    EXPECT_EQ (rig.editor->getStripText(), withHelp ("Added scene 1", "action.arrangerscene"));
    // The arranger parameter is still on from the toggle step; its normalised value is above one
    // half.
    EXPECT_TRUE (rig.processor->parameters.getParameter ("drumarrangeron")->getValue() > 0.5f);
}

TEST (ArrangerPage, LayoutAtTheUsualSize)
{
    ArrangerRig rig;
    auto& timeline = rig.timeline();

    EXPECT_EQ (rig.page().arrangerToggle.getBounds(), juce::Rectangle<int> (24, 21, 110, 24));
    EXPECT_EQ (timeline.getBounds(), juce::Rectangle<int> (16, 66, 980, 260));
    EXPECT_EQ (timeline.sceneButtons[0]->getBounds(), juce::Rectangle<int> (66, 160, 40, 40));
    EXPECT_EQ (timeline.sceneButtons[15]->getX(), 66 + 50 * 15);
    EXPECT_EQ (timeline.insertButton.getBounds(), juce::Rectangle<int> (16, 216, 90, 28));
    EXPECT_EQ (timeline.deleteButton.getX(), 114);
    EXPECT_EQ (timeline.lengthControl.getBounds(), juce::Rectangle<int> (278, 216, 110, 28));

    // Clear All keeps to the right end of the row, clear of the length control.
    EXPECT_EQ (timeline.clearButton.getRight(), 980 - 16);
    // Clear All must start right of the length control so the two never overlap at this width.
    EXPECT_GT (timeline.clearButton.getX(), timeline.lengthControl.getRight());
    EXPECT_TRUE (timeline.clearButton.isVisible());

    // Over a cell the pointer offers the scene drag; the append cell cannot be dragged.
    const auto moveTo = [&] (juce::Rectangle<int> area)
    {
        const auto point = area.getCentre().toFloat();
        // A synthetic move at the area's centre; the cursor is then read back from the timeline.
        timeline.mouseMove (mouseEvent (timeline, point, point, 0, false, {}));
        return timeline.getMouseCursor();
    };
    EXPECT_EQ (moveTo (timeline.cellBounds[0]), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    EXPECT_EQ (moveTo (timeline.appendBounds), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST (ArrangerPage, PlayingHighlightFollowsTheEngineAndRepaintsOnlyWhatMoved)
{
    ArrangerRig rig;
    auto& drums = rig.drums();
    auto& page = rig.page();
    auto& timeline = rig.timeline();

    // Appends four 2-bar entries with scenes 1 to 4 after the default entry, five entries in all.
    for (int index = 1; index < 5; ++index)
        drums.insertArrangerEntry (index, index, 2);
    page.refresh();
    // A first tick absorbs the new chain, so the probe below sees only the changes each tick
    // makes.
    page.timerCallback();

    EXPECT_EQ (page.getTimerInterval(), 50);
    const auto cell = [&] (int index) { return timeline.cellBounds[(size_t) index]; };
    const auto fillAt = [&] (int index)
    {
        const auto image = paintToImage (timeline);
        // Sampled low in the 40 px cell, away from the marker row that sits 6 px below the top.
        return image.getPixelAt (cell (index).getX() + 35, cell (index).getY() + 32);
    };
    const auto& palette = *currentPalette;

    {
        RepaintProbe probe (timeline);
        page.timerCallback();
        EXPECT_TRUE (probe.nothing()) << "an idle tick repaints nothing";

        drums.arrangerIndex = 2;
        drums.arrangerProgress = 0.25f;
        page.timerCallback();
        // The first time entry 2 plays, its whole cell is repainted.
        EXPECT_EQ (probe.total(), cell (2));

        probe.clear();
        drums.arrangerProgress = 0.5f;
        page.timerCallback();
        // Moving progress on the same entry repaints only the old and new marker strips, not the
        // cell.
        EXPECT_EQ (probe.total(), timeline.markerArea (2, 0.25f).getUnion (timeline.markerArea (2, 0.5f)));
        EXPECT_LE (probe.total().getWidth(), 13);

        probe.clear();
        drums.arrangerIndex = 3;
        page.timerCallback();
        // Two separate rectangles: the cell losing the highlight and the cell gaining it.
        EXPECT_EQ (probe.total(), cell (2).getUnion (cell (3)));
        EXPECT_EQ (probe.areas.getNumRectangles(), 2);

        // At the end of a cell the marker reaches past it; moving on, or
        // stopping, repaints it with the cell.
        for (const int next : { 4, -1 })
        {
            const auto last = page.getPlayingEntry();
            drums.arrangerProgress = 0.99f;
            page.timerCallback();
            const auto marker = timeline.markerArea (last, 0.99f);
            // At 0.99 the marker reaches past the cell's right edge, so a repaint of the cell
            // alone would leave part of it drawn.
            ASSERT_GT (marker.getRight(), cell (last).getRight());

            probe.clear();
            drums.arrangerIndex = next;
            page.timerCallback();
            EXPECT_TRUE (probe.areas.containsRectangle (marker)) << next;
        }
        drums.arrangerIndex = 3;
        drums.arrangerProgress = 0.5f;
        // Entry 3 at half progress again, for the pixel checks below.
        page.timerCallback();
    }

    EXPECT_EQ (page.getPlayingEntry(), 3);
    EXPECT_EQ (fillAt (3), palette[5]);
    EXPECT_EQ (fillAt (2), palette[7]);

    // The marker: green, at the progress across the cell.
    const auto image = paintToImage (timeline);
    // At progress 0.5 across the 40 px cell the marker covers x + 20 but not x + 12.
    EXPECT_EQ (image.getPixelAt (cell (3).getX() + 20, cell (3).getY() + 6), palette[8]);
    EXPECT_NE (image.getPixelAt (cell (3).getX() + 12, cell (3).getY() + 6), palette[8]);

    // Progress beyond the ends is held to the cell.
    drums.arrangerProgress = 1.7f;
    page.timerCallback();
    // 1.7 is held to 1.0.
    EXPECT_EQ (page.getPlayingProgress(), 1.0f);

    // A scene forced by the host overrides the arranger: nothing shows as playing.
    drums.pendingHostScene = 4;
    {
        RepaintProbe probe (timeline);
        page.timerCallback();
        // Clearing the highlight repaints cell 3 and its marker at the held progress of 1.0.
        EXPECT_EQ (probe.total(), cell (3).getUnion (timeline.markerArea (3, 1.0f)));
    }
    EXPECT_EQ (page.getPlayingEntry(), -1);
    EXPECT_EQ (fillAt (3), palette[7]);
}

TEST (ArrangerPage, HostRestoreShowsTheRestoredChain)
{
    ArrangerRig rig;
    // Cell 0 is selected beforehand, so the check below shows the restore moving the selection to
    // the append cell.
    rig.pressCell (0);

    auto source = makeProcessor (false);
    // After the reset the chain holds one entry, shown as "1"; each insert below then adds after
    // it.
    source->drumProcessor.resetArrangement();
    source->drumProcessor.insertArrangerEntry (1, 4, 3);
    source->drumProcessor.insertArrangerEntry (2, 9, 1);
    juce::MemoryBlock state;
    source->getStateInformation (state);
    rig.processor->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (rig.chain(), "1 5:3 10");
    EXPECT_EQ (rig.page().getSelectedCell(), 3);
    // Three entries put the append cell in column 3: 66 + 3 * 50 = 216.
    EXPECT_EQ (rig.timeline().appendBounds, juce::Rectangle<int> (216, 54, 40, 40));
}

TEST (ArrangerPage, ActionsOutsideAnEditorStillEdit)
{
    auto processor = makeProcessor (false);
    ArrangerTab page (*processor);
    page.setSize (1012, 556);

    // tapScene takes the stored scene from 0 (chain() would show this as 7), unlike the rig's
    // tapKey. With the append cell selected it appends.
    page.tapScene (6);
    page.selectCell (0);
    page.setCellBars (4);
    EXPECT_EQ (processor->drumProcessor.chainSize.load(), 2);
    EXPECT_EQ (processor->drumProcessor.chain[0].load().bars, 4);
    EXPECT_EQ (processor->drumProcessor.chain[1].load().scene, 6);

    // With two entries the append cell is index 2, so 3 is out of range and the selection stays on
    // 0.
    page.selectCell (3); // past the append cell: ignored
    EXPECT_EQ (page.getSelectedCell(), 0);
}
