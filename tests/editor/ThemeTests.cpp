/*
 * Checks the shared theme. setTheme and the Settings theme button switch a palette used by the
 * whole process, save the choice at once, and push it to every open editor, hidden pages included.
 * Because currentPalette and the stored value outlive each fixture, tests that change the theme
 * end by setting dark again, which the next test expects at its start. The second half paints
 * single widgets with the custom look-and-feel into images and checks chosen pixels for button
 * corners, combo-box label bounds, meter fill and tab margins.
 */
#include "EditorTestSupport.h"

#include "editor/DrumMachineLookAndFeel.h"

using namespace editor_test;

namespace
{
// Path of the file the theme is saved to, under the user's home directory; the tests only check
// that it exists.
juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile ("Corvane Audio").getChildFile ("Brindle.settings");
}

// A page that counts the look-and-feel changes it is sent.
struct ThemeProbe : juce::Component
{
    // Each call shows that a theme switch reached this component.
    void lookAndFeelChanged() override { ++changes; }
    int changes = 0;
};
} // namespace

TEST (Theme, SwitchingRepaintsEveryPageAndIsSavedAtOnce)
{
    {
        // The inner scopes destroy the first editor before the second is built, so the second can
        // only get the light theme from what was stored.
        EditorFixture fixture;
        auto& editor = *fixture.editor;
        EXPECT_EQ (currentPalette, &darkPalette);

        // Theme 0 is light and 1 is dark, and the switch is stored at once, while the editor is
        // still open.
        editor.setTheme (0);
        EXPECT_EQ (currentPalette, &lightPalette);
        EXPECT_EQ (storedTheme(), 0);
        EXPECT_EQ (shownColour (editor), lightPalette[6]); // the welcome
        EXPECT_EQ (editor.getTheme(), 0);

        // Popup and combo-box colours come from the look-and-feel, so a menu opened after the
        // switch uses the new palette: white highlighted text in light, black in dark.
        auto& lookAndFeel = editor.getLookAndFeel();
        EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), lightPalette[5]);
        EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colour (0xffffffff));
        EXPECT_EQ (lookAndFeel.findColour (juce::ComboBox::outlineColourId), lightPalette[4]);

    }

    // A new editor starts in the stored theme.
    {
        EditorFixture fixture;
        EXPECT_EQ (currentPalette, &lightPalette);
        // Switching back to dark leaves the stored value at 1 for the tests that follow.
        fixture.editor->setTheme (1);
        EXPECT_EQ (currentPalette, &darkPalette);
        EXPECT_EQ (fixture.editor->getLookAndFeel().findColour (juce::PopupMenu::highlightedTextColourId),
                   juce::Colour (0xff000000));
        EXPECT_EQ (storedTheme(), 1);
    }
}

TEST (Theme, OutOfRangeStoredValues)
{
    EditorFixture fixture;
    // Values above 1 clamp to dark and values below 0 to light, and the clamped value is what gets
    // stored.
    fixture.editor->setTheme (7); // limited: dark
    EXPECT_EQ (currentPalette, &darkPalette);
    EXPECT_EQ (storedTheme(), 1);

    fixture.editor->setTheme (-3);
    EXPECT_EQ (currentPalette, &lightPalette);
    EXPECT_EQ (storedTheme(), 0);
    // Sets dark again because the palette and the stored theme outlast the fixture.
    fixture.editor->setTheme (1);
}

TEST (Theme, HiddenPagesReceiveTheChange)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    ThemeProbe probe;
    // addChildComponent adds the probe without making it visible, on a tab that is not in front,
    // so this checks that hidden components are reached too.
    editor.fxTab.addChildComponent (probe);
    const auto before = probe.changes;

    editor.setTheme (0);
    EXPECT_GT (probe.changes, before);
    // The probe is removed before it goes out of scope, because it is a local while the tab lives
    // on in the fixture.
    editor.fxTab.removeChildComponent (&probe);
    editor.setTheme (1);
    ASSERT_TRUE (settingsFile().existsAsFile());
}

// Two plug-in windows of one process: the theme is the process's, so a switch
// in one reaches the other whole, its Settings button included.
TEST (Theme, ASwitchReachesEveryOpenEditor)
{
    // Both editors live in one process and share currentPalette. The test starts dark, so the
    // first click gives light and the second dark, matching the loop's order.
    EditorFixture first, second;
    first.editor->tabs.setCurrentTabIndex (6);

    for (const auto* palette : { &lightPalette, &darkPalette })
    {
        click (first.editor->settingsTab.themeButton);
        ASSERT_EQ (currentPalette, palette);

        for (auto* editor : { first.editor, second.editor })
        {
            // Each editor's look-and-feel, a label and its Settings button must follow, including
            // the editor that was not clicked.
            EXPECT_EQ (editor->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), (*palette)[0]);
            EXPECT_EQ (editor->presetsLabel.findColour (juce::Label::textColourId), (*palette)[6]);
            EXPECT_EQ (editor->settingsTab.themeButton.getButtonText(), palette == &darkPalette ? "Dark" : "Light");
        }
    }
}

namespace
{
// Paints with the given look-and-feel and detaches it before returning, so the button is not left
// pointing at a look-and-feel that is destroyed first.
juce::Image paintButton (juce::TextButton& button, juce::LookAndFeel& lookAndFeel)
{
    button.setLookAndFeel (&lookAndFeel);
    auto image = paintToImage (button);
    button.setLookAndFeel (nullptr);
    return image;
}
} // namespace

TEST (LookAndFeel, StarButtonAndConnectedCorners)
{
    DrumMachineLookAndFeel lookAndFeel;
    const juce::Colour fill (0xff0000ff), text (0xffff0000);

    juce::TextButton star ("*");
    star.setSize (24, 24);
    star.setColour (juce::TextButton::buttonColourId, fill);
    star.setColour (juce::TextButton::textColourOffId, text);
    auto image = paintButton (star, lookAndFeel);
    // The centre pixel carries the text colour, so the star is drawn over the fill rather than
    // leaving it blank.
    EXPECT_EQ (image.getPixelAt (12, 12).getARGB(), text.getARGB());
    EXPECT_EQ (image.getPixelAt (12, 4).getARGB(), fill.getARGB()); // outer radius 6.5: no text above the star

    struct Case
    {
        int flags;
        bool topLeftRound, topRightRound;
    };

    // A connected edge gets square corners, so its corner pixel is filled, while a rounded corner
    // leaves that pixel fully transparent. ConnectedOnRight alone squares only the right side.
    for (const auto& c : { Case { 0, true, true },
                           Case { juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight, false, false },
                           Case { juce::Button::ConnectedOnRight, true, false } })
    {
        juce::TextButton button ("x");
        button.setSize (40, 24);
        button.setColour (juce::TextButton::buttonColourId, fill);
        button.setConnectedEdges (c.flags);
        image = paintButton (button, lookAndFeel);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha() == 0, c.topLeftRound) << c.flags;
        EXPECT_EQ (image.getPixelAt (39, 0).getAlpha() == 0, c.topRightRound) << c.flags;
    }
}

TEST (LookAndFeel, ComboBoxTextUsesTheWholeBox)
{
    DrumMachineLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setSize (160, 26);
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // The label inside the box fills everything but a 1 px border: 160 x 26 gives 158 x 24 at (1,
    // 1).
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 1, 158, 24));
    // Detached before the local look-and-feel is destroyed.
    box.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, MeterLevels)
{
    const juce::Colour track (0xff101010);
    const auto meterImage = [&] (float level)
    {
        // A 10 x 100 image cleared to transparent; the meter is drawn over its whole area.
        juce::Image image (juce::Image::ARGB, 10, 100, true);
        juce::Graphics g (image);
        drawMeter (g, { 0.0f, 0.0f, 10.0f, 100.0f }, level, track);
        return image;
    };

    // Zero and negative levels draw only the track, even near the bottom.
    for (const auto level : { -1.0f, 0.0f })
        EXPECT_EQ (meterImage (level).getPixelAt (5, 90).getARGB(), track.getARGB()) << level;

    // At half level the fill rises to y 50 from the bottom, so y 90 is filled and y 40 is still
    // track.
    auto half = meterImage (0.5f);
    EXPECT_EQ (half.getPixelAt (5, 40).getARGB(), track.getARGB());
    EXPECT_EQ (half.getPixelAt (5, 90).getARGB(), juce::Colour (0xff4ab86b).getARGB());

    auto full = meterImage (1.0f);
    const auto top = full.getPixelAt (5, 3);
    // At full level the fill reaches the top, where the colour has more red than green.
    EXPECT_GT (top.getRed(), top.getGreen()); // red at the top
    EXPECT_EQ (full.getPixelAt (5, 80).getARGB(), juce::Colour (0xff4ab86b).getARGB());
}

TEST (LookAndFeel, TabStripKeepsSixteenPixelsAtItsEnds)
{
    EditorFixture fixture;
    auto& bar = fixture.editor->tabs.getTabbedButtonBar();
    auto* first = bar.getTabButton (0);
    auto* last = bar.getTabButton (bar.getNumTabs() - 1);
    ASSERT_NE (first, nullptr);

    auto image = paintToImage (*first);
    // The first tab leaves its leftmost 16 px empty; the last tab does the same at its right end.
    EXPECT_EQ (image.getPixelAt (8, 20).getAlpha(), 0);                              // inside the 16 px margin
    EXPECT_EQ (image.getPixelAt (24, 20).getARGB(), darkPalette[1].getARGB());       // front tab: surface colour

    image = paintToImage (*last);
    EXPECT_EQ (image.getPixelAt (last->getWidth() - 8, 20).getAlpha(), 0);
    EXPECT_NE (image.getPixelAt (last->getWidth() - 24, 20).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (last->getWidth() / 2, 5).getAlpha(), 0);              // 10 px below the bar's top
}

TEST (LookAndFeel, FrontTabStandsOutInBothThemes)
{
    EditorFixture fixture;
    auto& bar = fixture.editor->tabs.getTabbedButtonBar();

    // Runs dark and then light. In both, the front tab is painted in the palette's second colour
    // and must differ from a tab behind it.
    for (const int theme : { 1, 0 })
    {
        fixture.editor->setTheme (theme);
        const auto front = paintToImage (*bar.getTabButton (0)).getPixelAt (40, 20);
        const auto back = paintToImage (*bar.getTabButton (1)).getPixelAt (40, 20);
        EXPECT_EQ (front, currentPalette->colours[1]) << theme;
        EXPECT_NE (front, back) << theme;
    }
    // Ends on dark so that later tests start from it.
    fixture.editor->setTheme (1);
}
