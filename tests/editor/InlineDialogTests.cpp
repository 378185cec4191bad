/*
 * Checks the in-editor dialog's layout, its keys, fields, clicks and colours, and how the editor
 * shows and removes it. DialogProbe builds a dialog inside a 1012×672 canvas with a chosen number
 * of text fields and buttons. listen() attaches a result function that records each reported code,
 * so a test can compare the whole sequence at the end. Before listen() is called there is no
 * result function, which the key test uses to check the unhandled path.
 */
#include "EditorTestSupport.h"

#include "editor/InlineDialog.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace editor_test;

namespace
{
struct DialogProbe
{
    DialogProbe (const juce::String& message, int numFields, int numButtons)
        : dialog ("Title", message)
    {
        canvas.setSize (1012, 672);
        canvas.addAndMakeVisible (dialog);
        for (int i = 0; i < numFields; ++i)
            dialog.addTextField ("field" + juce::String (i), "text", "Label:");
        // Button i gets result code i + 1, so B0 reports 1 and B1 reports 2; getButton and
        // setButtonColour take these codes, not the index.
        for (int i = 0; i < numButtons; ++i)
            dialog.addButton ("B" + juce::String (i), i + 1);
    }

    void listen()
    {
        // Each call of the result function must come from the probe's own dialog, and its code is
        // appended in order.
        dialog.onResult = [this] (int code, InlineDialog* from)
        {
            EXPECT_EQ (from, &dialog);
            results.push_back (code);
        };
    }

    juce::Component canvas;
    InlineDialog dialog;
    std::vector<int> results;
};
} // namespace

TEST (InlineDialog, PanelArithmetic)
{
    DialogProbe one ("message", 1, 0);
    EXPECT_EQ (one.dialog.getBounds(), one.canvas.getLocalBounds());
    EXPECT_EQ (one.dialog.getPanelBounds().getWidth(), 340);
    EXPECT_EQ (one.dialog.getPanelBounds().getHeight(), 166);
    // The panel is centred in the 1012×672 canvas: x = 506 − 170 = 336 and y = (672 − 166) / 2 =
    // 253.
    EXPECT_EQ (one.dialog.getPanelBounds().getPosition(), juce::Point<int> (506 - 170, (672 - 166) / 2));
    EXPECT_EQ (one.dialog.getTextEditor ("field0")->getBounds().getY(), one.dialog.getPanelBounds().getY() + 88);

    DialogProbe four ("", 0, 4);
    const auto panel = four.dialog.getPanelBounds();
    EXPECT_EQ (panel.getWidth(), 382);
    EXPECT_EQ (panel.getHeight(), 90);
    // Four 80 px buttons end 16 px inside the panel's right edge and span 350 px, which leaves 350
    // − 4 × 80 = 30 px for the three gaps.
    EXPECT_EQ (four.dialog.getButton (1)->getX(), panel.getRight() - 16 - 350);
    // The last button is 80×28 with a 16 px margin to the right and below: right − 96 = right − 16
    // − 80, and bottom − 44 = bottom − 16 − 28.
    EXPECT_EQ (four.dialog.getButton (4)->getBounds(),
               juce::Rectangle<int> (panel.getRight() - 96, panel.getBottom() - 44, 80, 28));
}

TEST (InlineDialog, KeysAndClicks)
{
    DialogProbe probe ("message", 1, 2);
    const auto escape = juce::KeyPress (juce::KeyPress::escapeKey);
    const auto enter = juce::KeyPress (juce::KeyPress::returnKey);

    // Without a result function Escape is swallowed and Return falls through.
    EXPECT_TRUE (probe.dialog.keyPressed (escape));
    EXPECT_FALSE (probe.dialog.keyPressed (enter));

    probe.listen();
    EXPECT_TRUE (probe.dialog.keyPressed (escape));
    EXPECT_TRUE (probe.dialog.keyPressed (enter));
    // Shift+Return is not taken as Return; it is passed on and records nothing.
    EXPECT_FALSE (probe.dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));

    // Return and Escape in the text field act on the dialog.
    auto& field = *probe.dialog.getTextEditor ("field0");
    field.onReturnKey();
    field.onEscapeKey();

    const auto panel = probe.dialog.getPanelBounds().toFloat();
    click (probe.dialog, { panel.getX() + 100.0f, panel.getBottom() - 30.0f }); // between the buttons
    click (probe.dialog, { panel.getRight(), panel.getCentreY() });            // one pixel outside
    click (*probe.dialog.getButton (2));

    // Trace: Escape 0, Return 1, the field's Return 1, the field's Escape 0; the click between the
    // buttons adds nothing, the click at getRight(), the first column past the panel, reports 0,
    // and button 2 reports its code 2.
    EXPECT_EQ (probe.results, (std::vector<int> { 0, 1, 1, 0, 0, 2 }));
}

TEST (InlineDialog, FieldsAndButtonColours)
{
    DialogProbe probe ("", 1, 1);
    EXPECT_EQ (probe.dialog.getFieldText ("field0"), "text");
    EXPECT_EQ (probe.dialog.getFieldText ("nope"), "");

    probe.dialog.setButtonColour (1, juce::Colour (0xffff0000));
    // Code 9 matches no button, so nothing checked here changes.
    probe.dialog.setButtonColour (9, juce::Colour (0xff00ff00));
    // The one colour is set for both the off and the on text state.
    EXPECT_EQ (probe.dialog.getButton (1)->findColour (juce::TextButton::textColourOffId), juce::Colour (0xffff0000));
    EXPECT_EQ (probe.dialog.getButton (1)->findColour (juce::TextButton::textColourOnId), juce::Colour (0xffff0000));
}

TEST (InlineDialog, PrefilledTextTakesTheThemeTextColour)
{
    // The light theme's text is dark; text inserted before the colours were set shows white.
    const auto* previous = std::exchange (currentPalette, &lightPalette);
    DialogProbe probe ("", 1, 1);
    auto& field = *probe.dialog.getTextEditor ("field0");
    const auto image = field.createComponentSnapshot (field.getLocalBounds(), true, 2.0f);
    // The snapshot is already taken in the light theme, and putting the previous palette back here
    // keeps later tests on their theme.
    currentPalette = previous;

    float darkest = 1.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            darkest = std::min (darkest, image.getPixelAt (x, y).getPerceivedBrightness());
    // The darkest pixel must come within 0.1 brightness of the light palette's entry 6.
    EXPECT_LT (darkest, lightPalette[6].getPerceivedBrightness() + 0.1f);
}

TEST (InlineDialog, EditorDismissesDialogsSafely)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;

    auto* dialog = editor.showDialog ("Clear?", "");
    dialog->addButton ("OK", 1);
    bool handled = false;
    dialog->onResult = [&] (int, InlineDialog* from)
    {
        // Dismissing inside the handler detaches the dialog from content at once, as the check
        // after the click shows, while the object must stay usable until the handler returns.
        editor.dismissDialog (from);
        from->setVisible (false); // still alive inside its own handler
        handled = true;
    };
    EXPECT_EQ (dialog->getParentComponent(), &editor.content);

    click (*dialog->getButton (1));
    EXPECT_TRUE (handled);
    EXPECT_EQ (editor.content.getIndexOfChildComponent (dialog), -1);
    // Lets queued messages run while the editor is still open, before the next dialog is shown.
    pumpMessages();

    // Open dialogs die with the editor.
    editor.showDialog ("Left open", "");
    // Closing the editor with a dialog still shown must not fail; nothing more is checked.
    fixture.closeEditor();
}
