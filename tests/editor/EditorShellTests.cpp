/*
 * Tests for the editor's outer shell, each building a processor with its editor through
 * EditorFixture or openEditor and then reading the editor's public members. The tests cover the
 * window's size and resize limits, and where the transport bar, tabs, preset row and message strip
 * sit in the standalone and plug-in builds. They also check how the fixed-size canvas scales and
 * centres in any window, the page order, the opening message and preset, and the transport
 * controls. The last tests cover host restores, and opening and closing the editor while another
 * thread renders audio.
 */
#include "EditorTestSupport.h"

#include <thread>

using namespace editor_test;

namespace
{
// Bounds in the parent's coordinates, so each expected rectangle in the layout table is relative
// to that child's parent.
juce::Rectangle<int> boundsOf (const juce::Component& component)
{
    return component.getBounds();
}

// Expected bounds of one canvas child in each build. In the plug-in build the transport controls
// expect empty bounds, and every other row sits 32 pixels higher. That 32 is the difference
// between the two canvas heights (704 and 672).
struct ChildLayout
{
    const char* name;
    juce::Rectangle<int> standalone;
    juce::Rectangle<int> plugin;
};
} // namespace

TEST (EditorShell, WindowSizeAndLimitsOfBothBuilds)
{
    struct Case
    {
        bool standalone;
        int width, height, minWidth, minHeight, maxWidth, maxHeight, canvasHeight;
    };

    // Plug-in first, then standalone. The standalone case is 32 pixels taller in every height: 528
    // = 704 × 0.75 and 1408 = 704 × 2.
    for (const auto& c : { Case { false, 961, 638, 759, 504, 2024, 1344, 672 },
                           Case { true, 961, 669, 759, 528, 2024, 1408, 704 } })
    {
        EditorFixture fixture (c.standalone);
        auto& editor = *fixture.editor;
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
        EXPECT_TRUE (editor.isResizable());

        auto* constrainer = editor.getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumWidth(), c.minWidth);
        EXPECT_EQ (constrainer->getMinimumHeight(), c.minHeight);
        EXPECT_EQ (constrainer->getMaximumWidth(), c.maxWidth);
        EXPECT_EQ (constrainer->getMaximumHeight(), c.maxHeight);
        // The ratio is width over height of the unscaled canvas, e.g. 1012 / 672 ≈ 1.506 in the
        // plug-in.
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1012.0 / c.canvasHeight);
        // The canvas keeps its unscaled size at the origin; scaling it to the window is left to
        // its transform.
        EXPECT_EQ (editor.content.getBounds(), juce::Rectangle<int> (0, 0, 1012, c.canvasHeight));
    }
}

TEST (EditorShell, CanvasLayoutOfBothBuilds)
{
    for (const bool standalone : { false, true })
    {
        EditorFixture fixture (standalone);
        auto& editor = *fixture.editor;

        // Rows must stay in the same order as the children array below, since the two are matched
        // by index.
        const ChildLayout table[] = {
            { "play", { 16, 16, 70, 24 }, {} },
            { "bpm", { 94, 16, 40, 24 }, {} },
            { "tempo", { 134, 16, 90, 24 }, {} },
            { "tabs", { 0, 48, 1012, 594 }, { 0, 16, 1012, 594 } },
            { "presets label", { 667, 58, 52, 26 }, { 667, 26, 52, 26 } },
            { "previous", { 725, 58, 22, 26 }, { 725, 26, 22, 26 } },
            { "box", { 753, 58, 160, 26 }, { 753, 26, 160, 26 } },
            { "next", { 913, 58, 22, 26 }, { 913, 26, 22, 26 } },
            { "save", { 941, 58, 55, 26 }, { 941, 26, 55, 26 } },
            { "strip", { 16, 652, 980, 36 }, { 16, 620, 980, 36 } },
        };

        // The strip is checked through the label's parent, the container that holds the strip
        // label.
        const juce::Component* children[] = { &editor.playButton, &editor.bpmLabel, &editor.tempoStepper,
                                               &editor.tabs, &editor.presetsLabel, &editor.prevPresetButton,
                                               &editor.presetBox, &editor.nextPresetButton, &editor.savePresetButton,
                                               editor.getStripLabel().getParentComponent() };

        // The row name and build are streamed into the failure message, so a mismatch names the
        // child that moved.
        for (size_t i = 0; i < std::size (table); ++i)
            EXPECT_EQ (boundsOf (*children[i]), standalone ? table[i].standalone : table[i].plugin)
                << table[i].name << (standalone ? " standalone" : " plug-in");

        // The transport row exists only in the standalone build.
        EXPECT_EQ (editor.playButton.isVisible(), standalone);
        EXPECT_EQ (editor.bpmLabel.isVisible(), standalone);
        EXPECT_EQ (editor.tempoStepper.isVisible(), standalone);
    }
}

// The expected scale is the smaller of width / 1012 and height / 672, and the spare space is split
// evenly on both sides. For example, 2200 × 1344 gives a scale of min(2.17, 2.0) = 2.0; the canvas
// is then 2024 wide, which leaves 176 pixels and an x offset of 88. 1012 × 1000 gives a scale of
// 1.0; the canvas is 672 tall, which leaves 328 pixels and a y offset of 164. A zero size expects
// 1/1012 rather than zero, so the transform stays invertible.
TEST (EditorShell, CanvasScalesUniformlyAndCentres)
{
    struct Case
    {
        int width, height;
        float scale;
        int x, y;
    };

    // Plug-in canvas 1012 x 672.
    const Case cases[] = {
        { 2024, 1344, 2.0f, 0, 0 },
        { 2200, 1344, 2.0f, 88, 0 },             // wider than the aspect ratio: centred horizontally
        { 1012, 1000, 1.0f, 0, 164 },            // taller: centred vertically
        { 961, 638, 638.0f / 672.0f, 0, 0 },
        { 0, 0, 1.0f / 1012.0f, 0, 0 },          // no size at all still gives a valid transform
    };

    // One default (plug-in) editor is resized for every case.
    EditorFixture fixture;
    auto& editor = *fixture.editor;

    for (const auto& c : cases)
    {
        // The transform is read straight after setSize with no messages pumped, so the layout must
        // update synchronously.
        editor.setSize (c.width, c.height);
        const auto expected = juce::AffineTransform::scale (c.scale).translated ((float) c.x, (float) c.y);
        const auto actual = editor.content.getTransform();
        // The scale terms get a small tolerance because 638 / 672 may round differently in the
        // editor. The offsets must match exactly.
        EXPECT_NEAR (actual.mat00, expected.mat00, 1.0e-6f) << c.width << " x " << c.height;
        EXPECT_NEAR (actual.mat11, expected.mat11, 1.0e-6f) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ (actual.mat02, expected.mat02) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ (actual.mat12, expected.mat12) << c.width << " x " << c.height;
    }

    // The margins beside a centred canvas show the window background.
    editor.setSize (2200, 1344);
    // With a 2200-wide window, the canvas fills 88 to 2112. x = 10 and x = 2190 therefore fall in
    // the left and right margins, where only the editor's own background is painted.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (10, 700).getARGB(), darkPalette[0].getARGB());
    EXPECT_EQ (image.getPixelAt (2190, 700).getARGB(), darkPalette[0].getARGB());
}

// Seven pages, Grid first and selected on opening, with a 38-pixel tab bar.
TEST (EditorShell, PagesAndTheirOrder)
{
    EditorFixture fixture;
    auto& tabs = fixture.editor->tabs;
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "Grid", "Arranger", "Kit", "Sample", "Mixer", "FX", "Settings" }));
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    // The first and last pages are the editor's drumTab and settingsTab members themselves, not
    // copies or wrappers.
    EXPECT_EQ (tabs.getTabContentComponent (0), &fixture.editor->drumTab);
    EXPECT_EQ (tabs.getTabContentComponent (6), &fixture.editor->settingsTab);
    EXPECT_EQ (tabs.getTabbedButtonBar().getHeight(), 38);
}

// A fresh editor greets on the strip and shows the Default preset.
TEST (EditorShell, OpensWithWelcomeAndDefaultPreset)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    EXPECT_EQ (shown (editor), "Welcome to Brindle. Let's have some fun!");
    EXPECT_EQ (editor.presetBox.getText(), "Default");
    EXPECT_EQ (editor.savePresetButton.getButtonText(), "Save");
}

TEST (EditorShell, OpeningDuringARestoreShowsNoWelcome)
{
    auto processor = makeProcessor (false);
    // The flag is set only while the editor is being created, so the editor must check it during
    // construction.
    processor->restoring = true;
    auto editor = openEditor (*processor);
    processor->restoring = false;

    auto& shell = dynamic_cast<BrindleAudioProcessorEditor&> (*editor);
    EXPECT_EQ (shown (shell), "");
}

// A host state with no preset leaves the box with no selection; a ComboBox reports id 0 when
// nothing is selected.
TEST (EditorShell, HostStateKeepsThePresetBoxEmpty)
{
    auto processor = makeProcessor (false);
    const juce::String state = R"({"version": 3})";
    processor->setStateInformation (state.toRawUTF8(), (int) state.getNumBytesAsUTF8());

    auto editor = openEditor (*processor);
    auto& shell = dynamic_cast<BrindleAudioProcessorEditor&> (*editor);
    EXPECT_EQ (shell.presetBox.getSelectedId(), 0);
}

// Only the standalone build shows the transport bar. Each press flips the processor's transport
// flag and posts the new state with the help text for action.play.
TEST (EditorShell, TransportBarPlaysStopsAndSetsTheTempo)
{
    EditorFixture fixture (true);
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;
    EXPECT_EQ (editor.playButton.getButtonText(), "Play");

    click (editor.playButton);
    EXPECT_TRUE (processor.transportPlaying.load());
    EXPECT_EQ (editor.playButton.getButtonText(), "Stop");
    EXPECT_EQ (editor.getStripText(), withHelp ("Transport: Playing", "action.play"));

    click (editor.playButton);
    EXPECT_FALSE (processor.transportPlaying.load());
    EXPECT_EQ (editor.playButton.getButtonText(), "Play");
    EXPECT_EQ (editor.getStripText(), withHelp ("Transport: Stopped", "action.play"));

    // "+" is the stepper's last child; a press steps at once.
    pressStepper (editor.tempoStepper, 2);
    EXPECT_DOUBLE_EQ (processor.tempoBpm.load(), 121.0);
    EXPECT_EQ (editor.getStripText(), withHelp ("BPM: 121", "action.bpm"));
}

// A restore that names a missing file warns once the welcome has run out. The warning shows only
// the file name, in warningColour.
TEST (EditorShell, HostRestoreRefreshesAndShowsMissingSamples)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& processor = *fixture.processor;

    const juce::String state = R"({"samplePaths": [["/nowhere/gone.wav"]]})";
    processor.setStateInformation (state.toRawUTF8(), (int) state.getNumBytesAsUTF8());

    // The restore posts nothing; the warning shows once the welcome times out.
    letMessageRunOut (editor);

    EXPECT_EQ (shown (editor), "Missing sample(s): gone.wav");
    EXPECT_EQ (shownColour (editor), warningColour);

    const juce::String clean = R"({"version": 3})";
    processor.setStateInformation (clean.toRawUTF8(), (int) clean.getNumBytesAsUTF8());
    // The strip is checked right after setStateInformation, with no ticks or messages in between,
    // so the clean restore clears it synchronously.
    EXPECT_EQ (shown (editor), "");

    // Closing must empty the processor's onStateRestored callback, so no callback remains that
    // reaches the deleted editor.
    fixture.closeEditor();
    EXPECT_FALSE (static_cast<bool> (processor.onStateRestored));
}

// A stress test: a second thread calls processBlock in a loop while the editor is opened, switched
// to a page, painted and closed twelve times. The test passes when nothing asserts or crashes.
TEST (EditorShell, OpensAndClosesRepeatedlyWhileTheAudioThreadRenders)
{
    auto processor = makeProcessor (true);
    processor->prepareToPlay (48000.0, 256);
    processor->setStandalonePlaying (true);

    // This atomic flag is the only way to stop the rendering loop; it is written by this thread
    // and read by the audio thread.
    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (! done.load())
        {
            buffer.clear();
            midi.clear();
            processor->processBlock (buffer, midi);
        }
    });

    for (int round = 0; round < 12; ++round)
    {
        auto editor = openEditor (*processor);
        ASSERT_NE (editor, nullptr);
        auto& shell = dynamic_cast<BrindleAudioProcessorEditor&> (*editor);
        // round % 7 walks through all seven pages, so twelve rounds show every page at least once.
        shell.tabs.setCurrentTabIndex (round % 7);
        shell.createComponentSnapshot (shell.getLocalBounds(), true, 1.0f);
        pumpMessages (5);
    }

    done = true;
    // The thread is joined before releaseResources, so processBlock is no longer running when the
    // processor frees its buffers.
    audio.join();
    processor->releaseResources();
}
