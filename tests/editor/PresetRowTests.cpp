#include "EditorTestSupport.h"

#include "editor/InlineDialog.h"
#include "editor/PresetPanel.h"
#include "editor/tabs/ArrangerTimeline.h"
#include "plugin/PresetStore.h"

#include <optional>
#include <vector>

using namespace editor_test;

namespace
{
constexpr int snareLane = 1;
const juce::KeyPress escapeKey (juce::KeyPress::escapeKey);
const juce::KeyPress returnKey (juce::KeyPress::returnKey);
const juce::KeyPress spaceKey (juce::KeyPress::spaceKey, {}, ' ');

juce::File presetsFolder()
{
    return PresetStore::getUserPresetsFile().getParentDirectory();
}

// Every test starts without user presets (the test program shares one HOME)
// and with a fresh editor showing "Default".
struct PresetRow : ::testing::Test
{
    PresetRow()
    {
        removeUserPresets();
        fixture = std::make_unique<EditorFixture>();
    }

    ~PresetRow() override
    {
        fixture.reset();
        pumpMessages(); // deferred deletions run before the next test
        removeUserPresets();
    }

    static void removeUserPresets()
    {
        presetsFolder().deleteRecursively();
        presetsFolder().deleteFile(); // the unwritable-folder test leaves a file in its place
    }

    BrindleAudioProcessorEditor& editor() { return *fixture->editor; }
    BrindleAudioProcessor& processor() { return *fixture->processor; }
    PresetStore& store() { return processor().presetStore; }
    int selectedId() { return editor().presetBox.getSelectedId(); }

    // Each saved state is told apart by the one snare step it has on.
    void markState (int step)
    {
        for (int s = 0; s < 32; ++s)
            processor().drumProcessor.pattern[0][snareLane][(size_t) s] = s == step ? 1 : 0;
    }

    int stateMark()
    {
        for (int s = 0; s < 32; ++s)
            if (processor().drumProcessor.pattern[0][snareLane][(size_t) s] != 0)
                return s;
        return -1;
    }

    // The dialog on top of the canvas, if any.
    InlineDialog* openDialog()
    {
        for (int i = editor().content.getNumChildComponents(); --i >= 0;)
            if (auto* dialog = dynamic_cast<InlineDialog*> (editor().content.getChildComponent (i)))
                return dialog;
        return nullptr;
    }

    InlineDialog* clickSave()
    {
        click (editor().savePresetButton);
        return openDialog();
    }

    void answer (InlineDialog& dialog, const juce::String& name, int button)
    {
        dialog.getTextEditor ("name")->setText (name);
        click (*dialog.getButton (button));
        pumpMessages();
    }

    void saveAs (const juce::String& name, int mark)
    {
        markState (mark);
        auto* dialog = clickSave();
        ASSERT_NE (dialog, nullptr);
        answer (*dialog, name, 1);
    }

    PresetPanel* openPanel()
    {
        click (editor().presetBox); // the box asks for its popup from the message loop
        pumpMessages();
        return editor().getPresetPanel();
    }

    std::vector<int> patternCells()
    {
        std::vector<int> values;
        for (const auto& scene : processor().drumProcessor.pattern)
            for (const auto& lane : scene)
                for (const auto& cell : lane)
                    values.push_back (cell.load());
        return values;
    }

    // Everything a stray key or click could change: every pattern cell, the
    // chain, the transport, the presets and the one selected.
    std::vector<int> everything()
    {
        auto& drum = processor().drumProcessor;
        auto values = patternCells();
        values.push_back (drum.chainSize.load());
        for (const auto& entry : drum.chain)
            values.push_back (entry.load().scene * 8 + entry.load().bars);
        values.push_back (processor().transportPlaying.load() ? 1 : 0);
        values.push_back ((int) store().allPresets.size());
        values.push_back (selectedId());
        return values;
    }

    // The grid step under a point of the canvas.
    StepButton* stepUnder (juce::Point<float> onCanvas)
    {
        auto& grid = editor().drumTab;
        return dynamic_cast<StepButton*> (grid.getComponentAt (grid.getLocalPoint (&editor().content, onCanvas).roundToInt()));
    }

    // A point inside a dialog button, clear of its edges, that lies over a grid step.
    std::optional<juce::Point<float>> pointOverAStep (juce::Component& button)
    {
        for (int y = 3; y < button.getHeight() - 3; y += 2)
            for (int x = 3; x < button.getWidth() - 3; x += 2)
                if (const juce::Point<float> point ((float) x, (float) y); stepUnder (editor().content.getLocalPoint (&button, point)) != nullptr)
                    return point;

        return std::nullopt;
    }

    std::unique_ptr<EditorFixture> fixture;
};
} // namespace

TEST_F (PresetRow, PreviousAndNextWrapAroundFromAnySelection)
{
    saveAs ("One", 1);
    saveAs ("Two", 2);
    ASSERT_EQ (store().allPresets.size(), 35u);

    struct Case
    {
        int from;
        bool next;
        int to;
    };
    for (const auto& c : { Case { 35, true, 1 }, Case { 1, false, 35 }, Case { 0, true, 1 }, Case { 0, false, 35 },
                           Case { 5, true, 6 }, Case { 5, false, 4 }, Case { 34, true, 35 } })
    {
        editor().presetBox.setSelectedId (c.from, juce::dontSendNotification);
        markState (20);
        click (c.next ? editor().nextPresetButton : editor().prevPresetButton);

        const auto& record = store().allPresets[(size_t) c.to - 1];
        EXPECT_EQ (selectedId(), c.to) << c.from << (c.next ? " >" : " <");
        EXPECT_NE (stateMark(), 20) << "loaded " << record.name;
        EXPECT_EQ (shown (editor()), "Loaded preset: \"" + record.name + "\"");
        EXPECT_EQ (editor().savePresetButton.getButtonText(), record.factory ? "Save" : "Edit");
        EXPECT_EQ (processor().showUserPresets, ! record.factory);
    }
    EXPECT_EQ (stateMark(), 2); // "Two" was the last one loaded
}

TEST_F (PresetRow, SaveTrimsTheNameAndRefusesBlankNames)
{
    auto* dialog = clickSave();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getFieldText ("name"), "");
    EXPECT_EQ (dialog->getButton (2), nullptr); // a factory preset: Save As and Cancel only
    EXPECT_NE (dialog->getButton (0), nullptr);

    // Blank names keep the dialog open and write nothing.
    for (const auto* blank : { "", "   " })
    {
        answer (*dialog, blank, 1);
        EXPECT_EQ (openDialog(), dialog);
        EXPECT_FALSE (PresetStore::getUserPresetsFile().exists());
    }

    // Return in the name field acts as Save As.
    markState (7);
    auto& field = *dialog->getTextEditor ("name");
    field.setText ("  My Beat  ");
    field.keyPressed (returnKey);
    field.keyPressed (returnKey); // a second Return queued before the first one was handled
    pumpMessages();

    EXPECT_EQ (openDialog(), nullptr);
    ASSERT_EQ (store().allPresets.size(), 34u); // saved once
    EXPECT_EQ (store().allPresets.back().name, "My Beat");
    EXPECT_EQ (selectedId(), 34);
    EXPECT_EQ (editor().presetBox.getText(), "My Beat");
    EXPECT_EQ (editor().savePresetButton.getButtonText(), "Edit");
    EXPECT_TRUE (processor().showUserPresets);
    EXPECT_EQ (shown (editor()), "Saved preset: \"My Beat\"");
    EXPECT_EQ (stateMark(), 7); // nothing was applied
}

TEST_F (PresetRow, EscapeOutsideClicksAndCancelCloseTheSaveDialog)
{
    auto* dialog = clickSave();
    ASSERT_NE (dialog, nullptr);
    auto& field = *dialog->getTextEditor ("name");
    field.setText ("Kept?");
    field.keyPressed (escapeKey); // the field takes the key itself and reports it from the loop
    pumpMessages();
    EXPECT_EQ (openDialog(), nullptr);

    dialog = clickSave();
    click (*dialog, { 2.0f, 2.0f });
    EXPECT_EQ (openDialog(), nullptr);

    dialog = clickSave();
    answer (*dialog, "Kept?", 0);
    EXPECT_EQ (openDialog(), nullptr);
    EXPECT_EQ (store().allPresets.size(), 33u);
}

TEST_F (PresetRow, OverwriteAndDeleteWithConfirmation)
{
    saveAs ("A", 1);
    saveAs ("B", 2);
    saveAs ("C", 3);
    editor().presetBox.setSelectedId (35, juce::sendNotificationSync); // "B"

    auto* dialog = clickSave();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getFieldText ("name"), "B");
    const std::pair<int, const char*> buttons[] = { { 1, "Save As" }, { 2, "Overwrite" }, { 3, "Delete" }, { 0, "Cancel" } };
    for (const auto& [code, text] : buttons)
        EXPECT_EQ (dialog->getButton (code)->getButtonText(), text);

    const auto idOfB = store().allPresets[34].id;
    markState (12);
    answer (*dialog, " B2 ", 2);
    EXPECT_EQ (openDialog(), nullptr);
    EXPECT_EQ (store().allPresets.size(), 36u);
    EXPECT_EQ (store().allPresets[34].id, idOfB);
    EXPECT_EQ (store().allPresets[34].name, "B2");
    EXPECT_EQ (selectedId(), 35);
    EXPECT_EQ (shown (editor()), "Updated preset: \"B2\"");

    // Delete asks first; whatever the field holds, the stored name is asked about.
    dialog = clickSave();
    dialog->getTextEditor ("name")->setText ("typed");
    click (*dialog->getButton (3));
    auto* confirm = openDialog();
    ASSERT_NE (confirm, nullptr);
    ASSERT_NE (confirm, dialog);
    EXPECT_EQ (confirm->getButton (1)->getButtonText(), "Delete");
    EXPECT_EQ (confirm->getButton (1)->findColour (juce::TextButton::textColourOffId), juce::Colour (0xffff0000));
    EXPECT_EQ (confirm->getButton (0)->getButtonText(), "Cancel");
    EXPECT_EQ (confirm->getTextEditor ("name"), nullptr);

    confirm->keyPressed (escapeKey);
    pumpMessages();
    EXPECT_EQ (openDialog(), nullptr);
    EXPECT_EQ (store().allPresets.size(), 36u);

    // Return in the confirmation deletes; the preset that followed is loaded.
    click (*clickSave()->getButton (3));
    openDialog()->keyPressed (returnKey);
    pumpMessages();
    EXPECT_EQ (openDialog(), nullptr);
    ASSERT_EQ (store().allPresets.size(), 35u);
    EXPECT_EQ (store().allPresets[34].name, "C");
    EXPECT_EQ (selectedId(), 35);
    EXPECT_EQ (stateMark(), 3);
    EXPECT_EQ (shown (editor()), "Deleted preset: \"B2\"");

    // Deleting the last user preset loads "Default".
    click (*clickSave()->getButton (3));
    click (*openDialog()->getButton (1));
    pumpMessages();
    EXPECT_EQ (store().allPresets.size(), 34u);
    EXPECT_EQ (editor().presetBox.getText(), "Default");
    EXPECT_EQ (selectedId(), 1);
    EXPECT_EQ (stateMark(), -1);
    EXPECT_EQ (editor().savePresetButton.getButtonText(), "Save");
    EXPECT_EQ (shown (editor()), "Deleted preset: \"C\"");
}

TEST_F (PresetRow, DeletingAPresetNamedLikeTheNextOneStillLoadsIt)
{
    saveAs ("Twin", 1);
    saveAs ("Twin", 2);
    editor().presetBox.setSelectedId (34, juce::sendNotificationSync);
    ASSERT_EQ (stateMark(), 1);

    click (*clickSave()->getButton (3));
    click (*openDialog()->getButton (1));
    pumpMessages();
    EXPECT_EQ (selectedId(), 34);
    EXPECT_EQ (stateMark(), 2);
}

TEST_F (PresetRow, TheSelectionIsFoundAgainByIdentifier)
{
    saveAs ("Foo", 1);
    saveAs ("Foo", 2);
    saveAs ("Default", 3);
    EXPECT_EQ (selectedId(), 36);
    EXPECT_EQ (editor().savePresetButton.getButtonText(), "Edit");

    // Reloading the store for the panel keeps the user's "Default", not the factory one.
    ASSERT_NE (openPanel(), nullptr);
    editor().closePresetPanel (-1);
    pumpMessages();
    EXPECT_EQ (selectedId(), 36);
    EXPECT_EQ (editor().savePresetButton.getButtonText(), "Edit");

    // The second "Foo" stays chosen through a reload and is the one overwritten.
    editor().presetBox.setSelectedId (35, juce::sendNotificationSync);
    const auto firstFoo = store().allPresets[33].id, secondFoo = store().allPresets[34].id;
    openPanel();
    editor().closePresetPanel (-1);
    pumpMessages();
    EXPECT_EQ (selectedId(), 35);

    answer (*clickSave(), "Bar", 2);
    EXPECT_EQ (store().allPresets[33].id, firstFoo);
    EXPECT_EQ (store().allPresets[33].name, "Foo");
    EXPECT_EQ (store().allPresets[34].id, secondFoo);
    EXPECT_EQ (store().allPresets[34].name, "Bar");
}

TEST_F (PresetRow, PanelGeometryAndLists)
{
    auto* panel = openPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getBounds(), editor().content.getLocalBounds());
    EXPECT_EQ (panel->getPanelBounds(), juce::Rectangle<int> (753, 56, 160, 554));
    EXPECT_EQ (panel->getSystemButton().getBounds(), juce::Rectangle<int> (761, 64, 69, 24));
    EXPECT_EQ (panel->getUserButton().getBounds(), juce::Rectangle<int> (836, 64, 69, 24));
    EXPECT_EQ (panel->getList().getBounds(), juce::Rectangle<int> (761, 94, 144, 508));
    EXPECT_FALSE (panel->isShowingUser());
    EXPECT_EQ (panel->getNumRows(), 33);
    EXPECT_EQ (panel->getList().getSelectedRow(), 0); // "Default", the preset in use
    EXPECT_EQ (panel->getList().getViewport()->getViewPositionY(), 0);

    // A second request while it is open does nothing.
    editor().openPresetPanel();
    EXPECT_EQ (editor().getPresetPanel(), panel);

    // The empty User list: the smallest panel, with its notice.
    click (panel->getUserButton());
    EXPECT_TRUE (panel->isShowingUser());
    EXPECT_TRUE (processor().showUserPresets);
    EXPECT_EQ (panel->getNumRows(), 0);
    EXPECT_EQ (panel->getPanelBounds(), juce::Rectangle<int> (753, 56, 160, 70));
    const auto image = paintToImage (*panel);
    const auto notice = panel->getList().getBounds();
    EXPECT_TRUE (containsColour (image, (*currentPalette)[9], notice));

    // The next panel opens on the list shown last.
    editor().closePresetPanel (-1);
    pumpMessages();
    EXPECT_TRUE (openPanel()->isShowingUser());
    editor().closePresetPanel (-1);
    pumpMessages();

    // The current preset is scrolled to the middle of the list, as far as the list goes.
    for (const auto& [id, top] : { std::pair { 16, 24 * 15 - (508 - 24) / 2 }, std::pair { 31, 24 * 33 - 508 } })
    {
        editor().presetBox.setSelectedId (id, juce::sendNotificationSync);
        panel = openPanel();
        EXPECT_FALSE (panel->isShowingUser());
        EXPECT_EQ (panel->getList().getSelectedRow(), id - 1);
        EXPECT_EQ (panel->getList().getViewport()->getViewPositionY(), top) << id;
        editor().closePresetPanel (-1);
        pumpMessages();
    }
}

TEST_F (PresetRow, PanelInTheStandaloneLayout)
{
    fixture = std::make_unique<EditorFixture> (true);
    auto* panel = openPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getPanelBounds(), juce::Rectangle<int> (753, 88, 160, 554));
}

TEST_F (PresetRow, ChoosingFromThePanelLoadsOnlyAnotherPreset)
{
    auto* panel = openPanel();
    auto& list = panel->getList();
    auto* row = list.getComponentAt (list.getRowPosition (2, true).getCentre());
    ASSERT_NE (row, nullptr);
    click (*row);
    EXPECT_EQ (editor().getPresetPanel(), nullptr); // off the canvas at once
    EXPECT_FALSE (editor().content.isParentOf (panel));
    EXPECT_EQ (selectedId(), 1);                   // the load waits for the loop
    pumpMessages();
    EXPECT_EQ (selectedId(), 3);
    EXPECT_EQ (shown (editor()), "Loaded preset: \"" + store().allPresets[2].name + "\"");

    // The preset in use again: nothing is loaded.
    markState (9);
    panel = openPanel();
    panel->returnKeyPressed (2);
    pumpMessages();
    EXPECT_EQ (selectedId(), 3);
    EXPECT_EQ (stateMark(), 9);

    // Rows out of range report nothing.
    panel = openPanel();
    panel->returnKeyPressed (-1);
    panel->returnKeyPressed (33);
    EXPECT_EQ (editor().getPresetPanel(), panel);
}

TEST_F (PresetRow, PanelClosesOnEscapeAndClicksOutside)
{
    PointerOnScreen pointer (editor());

    auto* panel = openPanel();
    ASSERT_NE (panel, nullptr);
    auto* peer = editor().getPeer();
    ASSERT_NE (peer, nullptr);

    // The panel hands the keyboard to its list; the keys the list does not
    // use reach the panel: Left and Right switch the lists, Escape dismisses.
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), &panel->getList());
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_TRUE (panel->isShowingUser());
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::leftKey));
    EXPECT_FALSE (panel->isShowingUser());
    peer->handleKeyPress (escapeKey);
    EXPECT_EQ (editor().getPresetPanel(), nullptr);
    pumpMessages();
    EXPECT_EQ (selectedId(), 1);

    // Down and Return choose the row below the current preset.
    openPanel();
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    peer->handleKeyPress (returnKey);
    pumpMessages();
    EXPECT_EQ (editor().getPresetPanel(), nullptr);
    EXPECT_EQ (editor().presetBox.getText(), "Empty");

    // A click on the box while the panel is open lands on the panel, outside its rectangle.
    panel = openPanel();
    ASSERT_NE (panel, nullptr);
    pointer.press (editor().presetBox, { 20.0f, 10.0f });
    pointer.release (editor().presetBox, { 20.0f, 10.0f });
    EXPECT_EQ (editor().getPresetPanel(), nullptr);
    pumpMessages();
    EXPECT_EQ (editor().getPresetPanel(), nullptr);
    EXPECT_EQ (editor().presetBox.getText(), "Empty");

    // Inside the panel's rectangle a click on its background does nothing; beside it, it dismisses.
    panel = openPanel();
    const auto rectangle = panel->getPanelBounds();
    click (*panel, rectangle.getTopLeft().toFloat());
    EXPECT_EQ (editor().getPresetPanel(), panel);
    click (*panel, { (float) rectangle.getRight(), (float) rectangle.getY() + 10.0f });
    EXPECT_EQ (editor().getPresetPanel(), nullptr);
    pumpMessages();
    EXPECT_EQ (editor().presetBox.getText(), "Empty");
}

TEST_F (PresetRow, APanelOrADeferredCloseOutlivedByTheEditorIsFreed)
{
    openPanel();
    fixture->closeEditor(); // the open panel dies with the editor

    fixture = std::make_unique<EditorFixture>();
    auto* panel = openPanel();
    panel->returnKeyPressed (4);
    fixture->closeEditor(); // the posted close finds no editor and only frees the panel
    pumpMessages();
}

TEST_F (PresetRow, AFailedWriteIsShownAndKeepsTheDialogOpen)
{
    saveAs ("Mine", 1);
    ASSERT_EQ (selectedId(), 34);

    // The presets folder cannot be written: a file stands in its place.
    presetsFolder().deleteRecursively();
    ASSERT_TRUE (presetsFolder().create());
    ASSERT_TRUE (presetsFolder().existsAsFile());

    struct Case
    {
        int button;
        const char* failure;
    };
    for (const auto& c : { Case { 1, "Could not save preset: \"New\"" },
                           Case { 2, "Could not update preset: \"New\"" },
                           Case { 3, "Could not delete preset: \"Mine\"" } })
    {
        auto* dialog = clickSave();
        dialog->getTextEditor ("name")->setText ("New");
        click (*dialog->getButton (c.button));
        if (c.button == 3)
        {
            dialog = openDialog();
            click (*dialog->getButton (1));
        }
        pumpMessages();

        EXPECT_EQ (openDialog(), dialog) << c.failure;
        EXPECT_EQ (shown (editor()), c.failure);
        EXPECT_EQ (shownColour (editor()), warningColour);
        EXPECT_EQ (store().allPresets.size(), 34u);
        EXPECT_EQ (editor().presetBox.getText(), "Mine");
        click (*dialog->getButton (0));
    }

    // The failure stands until a write succeeds, which puts back the warning it covered.
    EXPECT_EQ (shown (editor()), "Could not delete preset: \"Mine\"");
    presetsFolder().deleteFile();
    saveAs ("Later", 2);
    EXPECT_EQ (shown (editor()), "Saved preset: \"Later\"");
    letMessageRunOut (editor());
    EXPECT_EQ (shown (editor()), "");
}

TEST_F (PresetRow, MissingSamplesOfALoadedPresetShowAsTheWarning)
{
    // A user preset naming a sample file that is gone.
    const juce::String text = R"({"presets": [{"id": "0badc0de", "name": "Lost", "description": "",
        "samplePaths": [["/nowhere/gone.wav", "", "", ""]]}]})";
    ASSERT_TRUE (presetsFolder().createDirectory());
    ASSERT_TRUE (PresetStore::getUserPresetsFile().replaceWithText (text));

    editor().showMessage ("An older message"); // the warning does not wait for it
    auto* panel = openPanel();                  // picks up the file
    ASSERT_EQ (panel->getNumRows(), 33);
    panel->showList (true);
    ASSERT_EQ (panel->getNumRows(), 1);
    panel->returnKeyPressed (0);
    pumpMessages();

    EXPECT_EQ (selectedId(), 34);
    EXPECT_EQ (shown (editor()), "Missing sample(s): gone.wav");
    EXPECT_EQ (shownColour (editor()), warningColour);

    // A preset that loads completely clears it.
    click (editor().nextPresetButton);
    EXPECT_EQ (shown (editor()), "Loaded preset: \"Default\"");
    letMessageRunOut (editor());
    EXPECT_EQ (shown (editor()), "");
}

// Closing an overlay hides the component that had the keyboard focus. No page
// control may take it then: a Return would press Random or Play, a Space too.
TEST_F (PresetRow, AfterAnOverlayClosesReturnAndSpaceChangeNothing)
{
    for (const bool standalone : { false, true })
    {
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");
        fixture = std::make_unique<EditorFixture> (standalone);
        PointerOnScreen pointer (editor());
        saveAs ("Mine", 3); // a user preset: the save dialog offers Overwrite and Delete too

        const auto centre = [] (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); };
        const auto pressDialogButton = [&] (int code)
        {
            if (auto* dialog = openDialog())
                pointer.click (*dialog->getButton (code), centre (*dialog->getButton (code)));
        };
        const auto openClear = [&]
        {
            editor().tabs.setCurrentTabIndex (1);
            auto& clearAll = editor().arrangerTab.getTimeline().clearButton;
            pointer.click (clearAll, centre (clearAll));
        };

        const std::pair<const char*, std::function<void()>> closes[] = {
            { "a preset chosen in the panel", [&]
              {
                  auto& list = openPanel()->getList();
                  pointer.click (list, list.getRowPosition (0, true).getCentre().toFloat());
              } },
            { "the panel's Escape", [&] { openPanel(); pointer.pressKey (escapeKey); } },
            { "a click beside the panel", [&]
              {
                  auto* panel = openPanel();
                  pointer.click (*panel, panel->getPanelBounds().getBottomLeft().translated (-30, 10).toFloat());
              } },
            { "Cancel", [&] { clickSave(); pressDialogButton (0); } },
            { "the dialog's Escape", [&] { clickSave(); pointer.pressKey (escapeKey); } },
            { "Return in the name field", [&] { clickSave(); pointer.pressKey (returnKey); } },
            { "Save As", [&] { clickSave(); pressDialogButton (1); } },
            { "Overwrite", [&] { clickSave(); pressDialogButton (2); } },
            { "Delete, then Cancel", [&] { clickSave(); pressDialogButton (3); pumpMessages(); pressDialogButton (0); } },
            { "Delete, then Delete", [&] { clickSave(); pressDialogButton (3); pumpMessages(); pressDialogButton (1); } },
            { "Clear All, then Clear", [&] { openClear(); pressDialogButton (1); } },
            { "Clear All, then Cancel", [&] { openClear(); pressDialogButton (0); } },
        };

        for (const auto& [what, close] : closes)
        {
            SCOPED_TRACE (what);
            close();
            pumpMessages();
            ASSERT_EQ (openDialog(), nullptr);
            ASSERT_EQ (editor().getPresetPanel(), nullptr);

            const auto before = everything();
            pointer.pressKey (returnKey);
            pointer.pressKey (spaceKey);
            pumpMessages();
            EXPECT_EQ (everything(), before);
        }
    }
}

// The first click of a double-click closes the overlay; the second must not
// land on the grid beneath it.
TEST_F (PresetRow, TheRestOfADoubleClickThatClosedAnOverlayIsSwallowed)
{
    PointerOnScreen pointer (editor());
    processor().showUserPresets = false;

    // A System row, over the grid's last step columns.
    auto& list = openPanel()->getList();
    const auto row = list.getRowPosition (3, true).getCentre().toFloat();
    const auto rowOnCanvas = editor().content.getLocalPoint (&list, row);
    pointer.doubleClick (list, row);
    pumpMessages();
    ASSERT_EQ (editor().getPresetPanel(), nullptr);
    ASSERT_EQ (selectedId(), 4);
    ASSERT_NE (stepUnder (rowOnCanvas), nullptr);

    const auto loaded = everything();
    ASSERT_TRUE (store().applyPresetAt (3));
    EXPECT_EQ (everything(), loaded) << "the preset as loaded, without a step of the second click";

    // "Save As", over the middle of the grid.
    auto* dialog = clickSave();
    dialog->getTextEditor ("name")->setText ("Twice");
    auto& saveAsButton = *dialog->getButton (1);
    const auto overStep = pointOverAStep (saveAsButton);
    ASSERT_TRUE (overStep.has_value());
    const auto button = *overStep;

    const auto before = patternCells();
    pointer.doubleClick (saveAsButton, button);
    pumpMessages();
    ASSERT_EQ (openDialog(), nullptr);
    ASSERT_EQ (store().allPresets.size(), 34u) << "saved once";
    EXPECT_EQ (patternCells(), before);

    // "Delete" opens the confirmation with its first click; the second is no
    // click beside the confirmation's panel.
    auto& deleteButton = *clickSave()->getButton (3);
    pointer.doubleClick (deleteButton, deleteButton.getLocalBounds().getCentre().toFloat());
    pumpMessages();
    auto* confirm = openDialog();
    ASSERT_NE (confirm, nullptr);
    EXPECT_EQ (confirm->getButton (1)->getButtonText(), "Delete");
    click (*confirm->getButton (0));
    pumpMessages();

    // A click elsewhere at once is a click of its own: it reaches the grid.
    auto& step = editor().drumTab.stepButtons[2][4];
    const auto cell = processor().drumProcessor.pattern[0][2][4].load();
    pointer.click (step, step.getLocalBounds().getCentre().toFloat());
    EXPECT_NE (processor().drumProcessor.pattern[0][2][4].load(), cell);
}

// The second press of a double-click waits in the queue, stamped when the hand
// made it, while the first one's close runs; the framework still counts it as
// the second click, however long the close took and whatever the wall clock
// says of its time.
TEST_F (PresetRow, ASlowCloseStillSwallowsTheRestOfItsDoubleClick)
{
    PointerOnScreen pointer (editor());

    struct Case
    {
        const char* what;
        int workMilliseconds;
        juce::int64 clockOffset;
    };
    const Case cases[] = {
        { "a Delete whose load takes 600 ms", 600, 0 },
        { "events stamped an hour behind the wall clock, as after a suspend", 0, -3600 * 1000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        pointer.clockOffset = c.clockOffset;
        saveAs ("Mine", 1);
        auto* dialog = clickSave();
        click (*dialog->getButton (3));
        pumpMessages();
        auto* confirm = openDialog();
        ASSERT_NE (confirm, nullptr);
        confirm->onResult = [work = c.workMilliseconds, handle = confirm->onResult] (int result, InlineDialog* from)
        {
            juce::Thread::sleep (work);
            handle (result, from);
        };

        auto& deleteButton = *confirm->getButton (1);
        const auto spot = pointOverAStep (deleteButton);
        ASSERT_TRUE (spot.has_value());
        const auto at = editor().getLocalPoint (&deleteButton, *spot);

        const auto first = pointer.now();
        pointer.clickStamped (at, first); // the Delete runs as its release is handled
        pointer.clickStamped (at, first + 120);
        pumpMessages();
        ASSERT_EQ (openDialog(), nullptr);
        ASSERT_EQ (store().allPresets.size(), 33u) << "deleted";

        const auto loaded = everything();
        ASSERT_TRUE (store().applyPresetAt (selectedId() - 1));
        EXPECT_EQ (everything(), loaded) << "the next preset as loaded, without a step of the second press";
    }
}

// The first click of a double-click opens an overlay; the second lands where
// the first did, on the overlay's backdrop, and must leave it open with its
// keys. A separate click there later still closes it.
TEST_F (PresetRow, ADoubleClickThatOpensAnOverlayLeavesItOpen)
{
    PointerOnScreen pointer (editor());
    const auto centre = [] (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); };
    const auto overlayOpen = [&] { return openDialog() != nullptr || editor().getPresetPanel() != nullptr; };
    auto& clearAll = editor().arrangerTab.getTimeline().clearButton;

    struct Case
    {
        const char* what;
        juce::Component& opener;
        int page;
        bool userPresetFirst; // the button then reads "Edit"
    };
    const Case cases[] = {
        { "Save", editor().savePresetButton, 0, false },
        { "Edit", editor().savePresetButton, 0, true },
        { "the preset box", editor().presetBox, 0, false },
        { "Clear All", clearAll, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.userPresetFirst)
            saveAs ("Mine", 1);
        editor().tabs.setCurrentTabIndex (c.page);

        pointer.doubleClick (c.opener, centre (c.opener));
        pumpMessages();
        ASSERT_TRUE (overlayOpen());

        if (auto* dialog = openDialog(); dialog != nullptr && dialog->getTextEditor ("name") != nullptr)
        {
            auto& field = *dialog->getTextEditor ("name");
            field.setText ("Mine");
            pointer.pressKey (juce::KeyPress ('2', {}, '2'));
            EXPECT_EQ (field.getText(), "Mine2") << "the field has the keys";
        }
        pointer.pressKey (escapeKey);
        pumpMessages();
        EXPECT_FALSE (overlayOpen()) << "Escape closes it";

        pointer.letTimePass (1000);
        pointer.doubleClick (c.opener, centre (c.opener));
        pumpMessages();
        ASSERT_TRUE (overlayOpen());
        pointer.letTimePass (500);
        pointer.click (editor(), editor().getLocalPoint (&c.opener, centre (c.opener)));
        pumpMessages();
        EXPECT_FALSE (overlayOpen()) << "a separate click on the backdrop closes it";
        pointer.letTimePass (1000);
    }
    EXPECT_EQ (store().allPresets.size(), 34u) << "nothing saved but Mine";
}

// A Return the name field queued, delivered after the dialog was dismissed
// and the host closed the editor, reaches no result function.
TEST_F (PresetRow, AKeyQueuedByADismissedDialogRunsNothing)
{
    auto* dialog = clickSave();
    ASSERT_NE (dialog, nullptr);
    bool ran = false;
    dialog->onResult = [&ran] (int, InlineDialog*) { ran = true; };

    dialog->getTextEditor ("name")->keyPressed (returnKey); // the field posts it to the loop
    editor().dismissDialog (dialog);
    fixture->closeEditor();
    pumpMessages();
    EXPECT_FALSE (ran);
}

// A grid step takes no keys: once clicked, the framework would hand the focus
// to the page's first control ("Random"), for the next Return to press.
TEST_F (PresetRow, AClickOnAStepLeavesTheKeysToNoControl)
{
    PointerOnScreen pointer (editor());
    auto& step = editor().drumTab.stepButtons[2][4];
    pointer.click (step, step.getLocalBounds().getCentre().toFloat());
    ASSERT_NE (processor().drumProcessor.pattern[0][2][4].load(), 0);

    const auto before = everything();
    pointer.pressKey (returnKey);
    pointer.pressKey (spaceKey);
    pumpMessages();
    EXPECT_EQ (everything(), before);
}

// A press inside the panel on a part that takes no keys (a tab, its scroll
// bar, a row the pointer then leaves with the button held) leaves the panel
// its keys: Left and Right switch the lists, Down and Return choose a row,
// Escape dismisses. (Every part of the save dialog takes keys or hands them to
// the dialog on its own: it needs no such case.)
TEST_F (PresetRow, ThePanelKeepsItsKeysAfterAPressInsideIt)
{
    PointerOnScreen pointer (editor());
    saveAs ("Mine", 1); // both lists have rows
    const auto centre = [] (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); };
    const auto openByClick = [&]
    {
        pointer.click (editor().presetBox, centre (editor().presetBox));
        pumpMessages();
        return editor().getPresetPanel();
    };

    struct Case
    {
        const char* what;
        std::function<void (PresetPanel&)> press;
        bool held; // the button is still down while the keys come
    };
    const Case cases[] = {
        { "the User tab", [&] (PresetPanel& panel) { pointer.click (panel.getUserButton(), centre (panel.getUserButton())); }, false },
        { "the System tab", [&] (PresetPanel& panel) { pointer.click (panel.getSystemButton(), centre (panel.getSystemButton())); }, false },
        { "the scroll bar", [&] (PresetPanel& panel)
          {
              panel.showList (false);
              auto& bar = panel.getList().getVerticalScrollBar();
              ASSERT_TRUE (bar.isShowing());
              const auto thumb = juce::Point<float> ((float) bar.getWidth() / 2.0f, 12.0f);
              pointer.press (bar, thumb);
              pointer.dragTo (bar, thumb.translated (0.0f, 30.0f));
              pointer.release (bar, thumb.translated (0.0f, 30.0f));
          }, false },
        { "a row, left with the button held", [&] (PresetPanel& panel)
          {
              panel.showList (false);
              auto& list = panel.getList();
              pointer.press (list, list.getRowPosition (2, true).getCentre().toFloat());
              pointer.dragTo (panel, panel.getPanelBounds().getTopLeft().translated (3, 3).toFloat());
          }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto releaseIfHeld = [&]
        {
            if (c.held)
                pointer.release (editor(), {});
            pumpMessages();
        };

        editor().presetBox.setSelectedId (34, juce::sendNotificationSync); // "Mine", on no System row
        auto* panel = openByClick();
        ASSERT_NE (panel, nullptr);
        c.press (*panel);
        ASSERT_EQ (editor().getPresetPanel(), panel);

        pointer.pressKey (juce::KeyPress (juce::KeyPress::rightKey));
        EXPECT_TRUE (panel->isShowingUser());
        pointer.pressKey (juce::KeyPress (juce::KeyPress::leftKey));
        EXPECT_FALSE (panel->isShowingUser());
        pointer.pressKey (escapeKey);
        EXPECT_EQ (editor().getPresetPanel(), nullptr);
        releaseIfHeld();
        EXPECT_EQ (selectedId(), 34) << "Escape loads nothing";

        panel = openByClick();
        c.press (*panel);
        pointer.pressKey (juce::KeyPress (juce::KeyPress::leftKey)); // the System list: "Mine" is on no row there
        pointer.pressKey (juce::KeyPress (juce::KeyPress::downKey));
        pointer.pressKey (returnKey);
        EXPECT_EQ (editor().getPresetPanel(), nullptr);
        releaseIfHeld();
        EXPECT_NE (selectedId(), 34) << "Return chose a row";
    }
}

// A double-click on "Delete" opens the confirmation, whose keys still work:
// Escape cancels, Return deletes.
TEST_F (PresetRow, AConfirmationOpenedByADoubleClickKeepsItsKeys)
{
    PointerOnScreen pointer (editor());
    saveAs ("Mine", 1);

    const auto doubleClickDelete = [&]
    {
        auto& deleteButton = *clickSave()->getButton (3);
        pointer.doubleClick (deleteButton, deleteButton.getLocalBounds().getCentre().toFloat());
        pumpMessages();
        auto* confirm = openDialog();
        return confirm != nullptr && confirm->getButton (1)->getButtonText() == "Delete";
    };

    ASSERT_TRUE (doubleClickDelete());
    pointer.pressKey (escapeKey);
    pumpMessages();
    EXPECT_EQ (openDialog(), nullptr);
    EXPECT_EQ (store().allPresets.size(), 34u);

    ASSERT_TRUE (doubleClickDelete());
    pointer.pressKey (returnKey);
    pumpMessages();
    EXPECT_EQ (openDialog(), nullptr);
    EXPECT_EQ (store().allPresets.size(), 33u);
    EXPECT_EQ (shown (editor()), "Deleted preset: \"Mine\"");
}

// An overlay closed by a key leaves the next click where the last one was
// alone: it opens the overlay again. Only a press this canvas heard go down,
// and not yet come up, makes a close a press's: a pen's presses in another
// instance's editor, in this editor before it was closed and opened again, or
// one whose release never reached the canvas, count for nothing.
TEST_F (PresetRow, AnOverlayClosedByAKeyLeavesTheNextClickAlone)
{
    using Source = juce::MouseInputSource::InputSourceType;
    const auto centre = [] (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); };
    const auto overlayOpen = [&] { return openDialog() != nullptr || editor().getPresetPanel() != nullptr; };
    const auto penTap = [&] (BrindleAudioProcessorEditor& on)
    {
        PointerOnScreen pen (on);
        pen.type = Source::pen;
        auto& step = on.drumTab.stepButtons[3][6];
        pen.click (step, centre (step));
        pumpMessages();
    };

    const std::pair<const char*, std::function<void()>> histories[] = {
        { "nothing before", [] {} },
        { "a pen tap in another instance's editor", [&]
          {
              EditorFixture other;
              penTap (*other.editor);
          } },
        { "a pen tap here, then the editor closed and opened again", [&]
          {
              penTap (editor());
              fixture->reopenEditor();
          } },
        { "a pen press here whose release the canvas never heard", [&]
          {
              PointerOnScreen pointer (editor());
              pointer.click (editor().presetBox, centre (editor().presetBox));
              pumpMessages();
              auto& list = editor().getPresetPanel()->getList();
              const auto row = editor().getLocalPoint (&list, list.getRowPosition (0, true).getCentre().toFloat());
              pointer.type = Source::pen;
              pointer.send (row, juce::ModifierKeys::leftButtonModifier);
              pointer.pressKey (escapeKey); // the row goes with the panel: its release reaches nothing
              pointer.send (row, {});
              pumpMessages (100);
              pointer.type = Source::mouse;
              pointer.letTimePass (1000);
          } },
    };

    for (const auto& [history, make] : histories)
    {
        SCOPED_TRACE (history);
        removeUserPresets();
        fixture = std::make_unique<EditorFixture>();
        make();
        ASSERT_FALSE (overlayOpen());
        PointerOnScreen pointer (editor());

        struct Case
        {
            const char* what;
            juce::Component& opener;
            juce::KeyPress closingKey;
        };
        const Case cases[] = {
            { "Save, then Escape", editor().savePresetButton, escapeKey },
            { "the preset box, then Escape", editor().presetBox, escapeKey },
            { "Edit, then Return in the name field", editor().savePresetButton, returnKey },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            if (c.closingKey == returnKey)
                saveAs ("Mine", 1); // a user preset: the button reads "Edit"

            pointer.click (c.opener, centre (c.opener));
            pumpMessages();
            ASSERT_TRUE (overlayOpen());
            pointer.pressKey (c.closingKey);
            pumpMessages (120);
            ASSERT_FALSE (overlayOpen());

            pointer.click (c.opener, centre (c.opener));
            pumpMessages();
            EXPECT_TRUE (overlayOpen());

            if (auto* dialog = openDialog())
                click (*dialog->getButton (0));
            if (auto* panel = editor().getPresetPanel())
                panel->onDismiss();
            pumpMessages();
            pointer.letTimePass (500); // past any double-click time
        }
        EXPECT_EQ (store().allPresets.size(), 35u) << "Return saved";
    }
}

// A press held past the double-click time can no longer become a
// double-click: the click after the close it made reaches the page.
TEST_F (PresetRow, AClosingPressHeldPastTheDoubleClickTimeLeavesTheNextClickAlone)
{
    PointerOnScreen pointer (editor());
    auto& cancel = *clickSave()->getButton (0);
    const auto spot = pointOverAStep (cancel);
    ASSERT_TRUE (spot.has_value());
    auto& step = *stepUnder (editor().content.getLocalPoint (&cancel, *spot));
    const auto onStep = step.getLocalPoint (&cancel, *spot);

    pointer.press (cancel, *spot);
    pointer.letTimePass (juce::MouseEvent::getDoubleClickTimeout() + 50);
    pointer.release (cancel, *spot);
    ASSERT_EQ (openDialog(), nullptr);

    const auto before = patternCells();
    pointer.click (step, onStep);
    EXPECT_NE (patternCells(), before);
}

// However an overlay opened by a click is closed, nothing is left modal once
// the press that closed it has ended, even when its release reaches no
// component (the overlay it pressed is gone, or it comes outside the window);
// on macOS and Windows a modal component would keep every key from the host.
// A later lone click on the grid reaches its step.
TEST_F (PresetRow, NothingStaysModalOnceTheClosingPressEnds)
{
    PointerOnScreen pointer (editor());
    saveAs ("Mine", 1); // the save dialog offers Delete, which asks for confirmation
    const auto centre = [] (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); };
    const auto inWindow = [&] (juce::Component& c, juce::Point<float> local) { return editor().getLocalPoint (&c, local); };
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // A click as a hand makes it: the message loop runs while the button is
    // down, and deletes what the press closed. (Not on a step: there the loop
    // would deliver the display server's own stale moves, for the pointer the
    // test warps, as drags.)
    const auto clickAt = [&] (juce::Point<float> at, juce::ModifierKeys button, juce::Point<float> releaseAt)
    {
        pointer.send (at, {});
        pointer.send (at, button);
        pumpMessages();
        if (releaseAt != at)
        {
            pointer.send (releaseAt, button);
            pumpMessages();
        }
        pointer.send (releaseAt, {});
    };
    const auto click = [&] (juce::Component& c, juce::Point<float> local) { clickAt (inWindow (c, local), left, inWindow (c, local)); };
    const auto escapeWhileHeld = [&] (juce::Component& c, juce::Point<float> local)
    {
        const auto at = inWindow (c, local);
        pointer.send (at, left);
        pumpMessages();
        pointer.pressKey (escapeKey);
        pumpMessages();
        pointer.send (at, {});
    };

    const auto openPanel = [&]
    {
        click (editor().presetBox, centre (editor().presetBox));
        pumpMessages();
        return editor().getPresetPanel();
    };
    const auto openSave = [&]
    {
        click (editor().savePresetButton, centre (editor().savePresetButton));
        pumpMessages();
        return openDialog();
    };
    const auto besidePanel = [] (PresetPanel& panel) { return panel.getPanelBounds().getBottomLeft().translated (-30, 10).toFloat(); };
    const auto besideDialog = [] (InlineDialog& dialog) { return dialog.getPanelBounds().getTopLeft().translated (-30, -30).toFloat(); };
    const auto firstRow = [] (PresetPanel& panel) { return panel.getList().getRowPosition (0, true).getCentre().toFloat(); };

    const std::pair<const char*, std::function<void()>> closes[] = {
        { "a click on the panel's backdrop", [&] { auto* panel = openPanel(); click (*panel, besidePanel (*panel)); } },
        { "a click on a preset row", [&] { auto* panel = openPanel(); click (panel->getList(), firstRow (*panel)); } },
        { "a click on the dialog's backdrop", [&] { auto* dialog = openSave(); click (*dialog, besideDialog (*dialog)); } },
        { "Cancel", [&] { auto& cancel = *openSave()->getButton (0); click (cancel, centre (cancel)); } },
        { "the confirmation's Cancel", [&]
          {
              auto& deleteButton = *openSave()->getButton (3);
              click (deleteButton, centre (deleteButton));
              pumpMessages();
              auto& cancel = *openDialog()->getButton (0);
              click (cancel, centre (cancel));
          } },
        { "Escape while a row is held", [&] { auto* panel = openPanel(); escapeWhileHeld (panel->getList(), firstRow (*panel)); } },
        { "Escape while Cancel is held", [&] { auto& cancel = *openSave()->getButton (0); escapeWhileHeld (cancel, centre (cancel)); } },
        { "a right-click on the panel's backdrop", [&]
          {
              auto* panel = openPanel();
              const auto at = inWindow (*panel, besidePanel (*panel));
              clickAt (at, juce::ModifierKeys::rightButtonModifier, at);
          } },
        { "a drag on the dialog's backdrop", [&]
          {
              auto* dialog = openSave();
              const auto at = inWindow (*dialog, besideDialog (*dialog));
              clickAt (at, left, at.translated (40.0f, 40.0f));
          } },
        { "a press on the backdrop released outside the window", [&]
          {
              auto* panel = openPanel();
              clickAt (inWindow (*panel, besidePanel (*panel)), left, { -40.0f, -40.0f });
          } },
    };

    auto& step = editor().drumTab.stepButtons[5][9];
    for (const auto& [what, close] : closes)
    {
        SCOPED_TRACE (what);
        close();
        pumpMessages (100);
        ASSERT_EQ (openDialog(), nullptr);
        ASSERT_EQ (editor().getPresetPanel(), nullptr);
        EXPECT_TRUE (nothingModalSoon());

        pointer.letTimePass (1000);
        const auto cell = processor().drumProcessor.pattern[0][5][9].load();
        pointer.click (step, centre (step));
        EXPECT_NE (processor().drumProcessor.pattern[0][5][9].load(), cell) << "a lone click toggles the step";
        pointer.letTimePass (1000);
    }
}

// A pen is a source of its own, as Windows delivers it (and a finger, for
// which the framework makes no source on Linux): its double-click on Cancel,
// over a grid step, is judged as the mouse's is.
TEST_F (PresetRow, APenDoubleClickIsJudgedAsTheMouseIs)
{
    PointerOnScreen pointer (editor());
    using Source = juce::MouseInputSource::InputSourceType;

    for (const auto source : { Source::mouse, Source::pen })
    {
        SCOPED_TRACE (source == Source::mouse ? "mouse" : "pen");
        pointer.type = Source::mouse;
        auto& cancel = *clickSave()->getButton (0);
        const auto spot = pointOverAStep (cancel);
        ASSERT_TRUE (spot.has_value());

        const auto before = patternCells();
        pointer.type = source;
        pointer.doubleClick (cancel, *spot);
        pumpMessages (100);
        ASSERT_EQ (openDialog(), nullptr);
        EXPECT_EQ (patternCells(), before);
        EXPECT_TRUE (nothingModalSoon());
        pointer.letTimePass (1000);
    }
}

// The rest of a double-click that closed the save dialog, held over a grid
// step while the host hides the editor in its window: the framework ends the
// modal state that blocked it, and nothing stays modal. Once the editor is
// shown again its release reaches the step, which never saw the press: it
// must change nothing, however soon the editor comes back.
TEST_F (PresetRow, ASwallowedPressReleasedOnceTheEditorIsShownAgainChangesNothing)
{
    juce::Component hostWindow;
    hostWindow.setSize (editor().getWidth(), editor().getHeight());
    hostWindow.addAndMakeVisible (editor());
    PointerOnScreen pointer (hostWindow);

    for (const int hiddenMilliseconds : { 0, 100 })
    {
        SCOPED_TRACE ("hidden for " + juce::String (hiddenMilliseconds) + " ms");
        auto& cancel = *clickSave()->getButton (0);
        const auto spot = pointOverAStep (cancel);
        ASSERT_TRUE (spot.has_value());

        const auto before = patternCells();
        const auto at = pointer.holdSecondClick (cancel, *spot);
        ASSERT_EQ (openDialog(), nullptr);
        ASSERT_EQ (juce::Component::getNumCurrentlyModalComponents(), 1) << "the second press is swallowed";

        editor().setVisible (false);
        EXPECT_TRUE (nothingModalSoon());
        pumpMessages (hiddenMilliseconds);
        editor().setVisible (true);
        pointer.send (at, {});
        pumpMessages();
        EXPECT_EQ (patternCells(), before);
        EXPECT_TRUE (nothingModalSoon());
        pointer.letTimePass (1000);
    }
    hostWindow.removeChildComponent (&editor());
}

// Tab and Shift-Tab move through the open overlay's own controls only: the
// page's controls lie under its backdrop, where a Return would press them.
TEST_F (PresetRow, TabStaysInsideAnOpenOverlay)
{
    PointerOnScreen pointer (editor());
    const auto centre = [] (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); };
    const auto shiftTab = juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    const auto tab = juce::KeyPress (juce::KeyPress::tabKey);

    auto& clearAll = editor().arrangerTab.getTimeline().clearButton;

    struct Case
    {
        const char* what;
        juce::Component& opener;
        int page;
        juce::KeyPress key;
    };
    const Case cases[] = {
        { "the panel, Tab", editor().presetBox, 0, tab },
        { "the panel, Shift-Tab", editor().presetBox, 0, shiftTab },
        { "the save dialog, Tab", editor().savePresetButton, 0, tab },
        { "the save dialog, Shift-Tab", editor().savePresetButton, 0, shiftTab },
        { "a confirmation, which holds the keys itself, Tab", clearAll, 1, tab },
        { "a confirmation, Shift-Tab", clearAll, 1, shiftTab },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        editor().tabs.setCurrentTabIndex (c.page);
        pointer.click (c.opener, centre (c.opener));
        pumpMessages();
        juce::Component* overlay = editor().getPresetPanel();
        if (overlay == nullptr)
            overlay = openDialog();
        ASSERT_NE (overlay, nullptr);

        const auto before = everything();
        for (int press = 1; press <= 6; ++press)
        {
            pointer.pressKey (c.key);
            const auto* focused = juce::Component::getCurrentlyFocusedComponent();
            EXPECT_TRUE (focused == overlay || overlay->isParentOf (focused)) << "after press " << press;
        }

        pointer.pressKey (escapeKey);
        pumpMessages();
        EXPECT_EQ (editor().getPresetPanel(), nullptr);
        EXPECT_EQ (openDialog(), nullptr);
        EXPECT_EQ (everything(), before);
        pointer.letTimePass (1000);
    }
}

// While the rest of a double-click that opened an overlay is held, the
// shield takes that press's pointer events only: keys reach the overlay.
TEST_F (PresetRow, KeysReachTheOverlayWhileTheRestOfItsDoubleClickIsHeld)
{
    PointerOnScreen pointer (editor());
    saveAs ("Mine", 1);
    const auto centre = [] (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); };

    {
        SCOPED_TRACE ("the preset box, then Escape");
        const auto at = pointer.holdSecondClick (editor().presetBox, centre (editor().presetBox));
        ASSERT_NE (editor().getPresetPanel(), nullptr);
        pointer.pressKey (escapeKey);
        EXPECT_EQ (editor().getPresetPanel(), nullptr);
        pointer.send (at, {});
        pumpMessages();
        EXPECT_EQ (selectedId(), 34) << "Escape loads nothing";
        pointer.letTimePass (1000);
    }
    {
        SCOPED_TRACE ("Edit, then a letter");
        const auto at = pointer.holdSecondClick (editor().savePresetButton, centre (editor().savePresetButton));
        auto* dialog = openDialog();
        ASSERT_NE (dialog, nullptr);
        auto& field = *dialog->getTextEditor ("name");
        field.setText ("Mine");
        pointer.pressKey (juce::KeyPress ('2', {}, '2'));
        EXPECT_EQ (field.getText(), "Mine2");
        pointer.send (at, {});
        pumpMessages();
        pointer.pressKey (escapeKey);
        pumpMessages();
        EXPECT_EQ (openDialog(), nullptr);
        pointer.letTimePass (1000);
    }
    {
        SCOPED_TRACE ("Delete, then Escape in the confirmation");
        auto& deleteButton = *clickSave()->getButton (3);
        const auto at = pointer.holdSecondClick (deleteButton, centre (deleteButton));
        pumpMessages();
        auto* confirm = openDialog();
        ASSERT_NE (confirm, nullptr);
        ASSERT_EQ (confirm->getButton (1)->getButtonText(), "Delete");
        pointer.pressKey (escapeKey);
        pumpMessages();
        EXPECT_EQ (openDialog(), nullptr);
        EXPECT_TRUE (nothingModalSoon()) << "the press held lies on nothing now";
        pointer.send (at, {});
        pumpMessages();
        EXPECT_EQ (store().allPresets.size(), 34u) << "nothing deleted";
    }
    EXPECT_TRUE (nothingModalSoon());
}
