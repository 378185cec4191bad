/*
 * Tests the small custom controls by feeding them synthetic mouse events and reading back their
 * values, callbacks, bounds and painted pixels. The controls are step buttons (click versus
 * vertical volume drag), a number box dragged in 12 px units, and the scene selector's layout and
 * report-only clicks. The last is a stepper with press-and-hold repeat, label drag, range clamping
 * and a double-click default. Probe structs own each control and record what its callbacks report,
 * so each case checks both the control's state and how many notifications it sent. Timer-driven
 * behaviour is stepped by calling timerCallback directly.
 */
#include "EditorTestSupport.h"

#include "editor/StepperControl.h"
#include "editor/tabs/NumberDragBox.h"
#include "editor/tabs/SceneSelectorComponent.h"
#include "editor/tabs/StepButton.h"

#include <vector>

using namespace editor_test;

namespace
{
// Holds a 38 x 38 step button and records its click and volume callbacks for the checks.
struct StepProbe
{
    explicit StepProbe (bool active, float volume)
    {
        button.setSize (38, 38);
        button.active = active;
        button.volume = volume;
        button.onClick = [this] { ++clicks; };
        button.onVolume = [this] (float v) { volumes.push_back (v); };
    }

    StepButton button;
    int clicks = 0;
    std::vector<float> volumes;
};

// Centre of the 38 x 38 step button.
constexpr juce::Point<float> centre { 19.0f, 19.0f };
} // namespace

TEST (StepButton, ClickAndDeadZone)
{
    StepProbe still (false, 1.0f);
    click (still.button, centre);
    EXPECT_EQ (still.clicks, 1);
    EXPECT_TRUE (still.volumes.empty());

    // 3 px up is still a click; sideways movement never counts.
    StepProbe small (true, 0.5f);
    // The drag goes 3 px up and then 30 px right, and only the vertical distance counts toward the
    // 4 px threshold.
    drag (small.button, centre, { centre.translated (0, -3), centre.translated (30, -3) });
    EXPECT_EQ (small.clicks, 1);
    EXPECT_TRUE (small.volumes.empty());

    // 4 px up sets the volume and the release does not click.
    StepProbe moved (true, 0.5f);
    drag (moved.button, centre, { centre.translated (0, -4) });
    EXPECT_EQ (moved.clicks, 0);
    ASSERT_EQ (moved.volumes.size(), 1u);
    // Each pixel upward adds 1/60 of full volume: 0.5 + 4/60 ≈ 0.567.
    EXPECT_NEAR (moved.volumes[0], 0.5f + 4.0f / 60.0f, 1.0e-6f);

    // A drag on an empty step only swallows the click.
    StepProbe empty (false, 1.0f);
    drag (empty.button, centre, { centre.translated (0, -10) });
    EXPECT_EQ (empty.clicks, 0);
    EXPECT_TRUE (empty.volumes.empty());
}

TEST (StepButton, VolumeDragClampsAndKeepsReporting)
{
    StepProbe probe (true, 0.2f);
    // From 0.2, 60 px up gives 1.2, clamped to 1; 90 px up stays at 1 and is reported again; 200
    // px down clamps to 0. Every move is reported, repeated values included.
    drag (probe.button, centre, { centre.translated (0, -60), centre.translated (0, -90), centre.translated (0, 200) });
    EXPECT_EQ (probe.volumes, (std::vector<float> { 1.0f, 1.0f, 0.0f }));
    EXPECT_FLOAT_EQ (probe.button.volume, 0.0f);
    // Dragging the volume down to 0 leaves the step active.
    EXPECT_TRUE (probe.button.active);
}

TEST (StepButton, PaintsVolumeAndSlotText)
{
    StepButton button;
    button.setSize (38, 38);
    button.offColour = juce::Colour (0xff202020);
    button.onColour = juce::Colour (0xff00ff00);
    button.textColour = juce::Colours::white;
    button.active = true;
    button.volume = 0.5f;

    auto image = paintToImage (button);
    // At volume 0.5 the on colour fills from the bottom, so y 30 in the lower half has it and y 8
    // in the upper half does not.
    EXPECT_EQ (image.getPixelAt (19, 30).getARGB(), 0xff00ff00u);
    EXPECT_EQ (image.getPixelAt (19, 8).getARGB(), 0xff202020u);

    // Volume 0: set, but only the off colour and no slot text.
    button.volume = 0.0f;
    button.slotText = "3";
    image = paintToImage (button);
    // Checks the whole centre column inside a 2 px border, so neither a fill nor the slot text may
    // appear.
    for (int y = 2; y < 36; ++y)
        EXPECT_EQ (image.getPixelAt (19, y).getARGB(), 0xff202020u) << y;
}

TEST (NumberDragBox, DragsInTwelvePixelUnitsAndDoubleClicksToSixteen)
{
    struct Case
    {
        int minimum, maximum, start;
        float dragUp;
        int expected;
    };

    // The value moves by drag / 12, rounded to the nearest step: 17 px is 1.42, so +1; 30 px is
    // 2.5, so +3; 3 px is 0.25, so no change. Drags of -100 and 500 clamp to 2 and 8.
    for (const auto& c : { Case { 2, 8, 4, 17.0f, 5 }, Case { 2, 8, 4, 30.0f, 7 }, Case { 2, 8, 4, 3.0f, 4 },
                           Case { 2, 8, 4, -100.0f, 2 }, Case { 2, 8, 4, 500.0f, 8 } })
    {
        NumberDragBox box;
        box.setSize (34, 18);
        box.minimum = c.minimum;
        box.maximum = c.maximum;
        box.value = c.start;
        std::vector<int> reports;
        box.onChange = [&] (int v) { reports.push_back (v); };

        const juce::Point<float> start (17.0f, 9.0f);
        drag (box, start, { start.translated (0, -c.dragUp) });
        EXPECT_EQ (box.value, c.expected) << c.dragUp;
        // A report is sent only when the value actually changes.
        EXPECT_EQ (reports.size(), c.expected != c.start ? 1u : 0u) << c.dragUp;
    }

    NumberDragBox box;
    box.minimum = 2;
    box.maximum = 8;
    box.value = 4;
    int reports = 0;
    box.onChange = [&] (int) { ++reports; };
    // A double-click goes to 16, clamped to the maximum, which is 8 here.
    box.mouseDoubleClick (mouseEvent (box, {}, {}, 2));
    EXPECT_EQ (box.value, 8);

    box.minimum = 3;
    box.maximum = 16;
    box.value = 16;
    // The value is already 16, so this double-click changes nothing and sends no report, and the
    // count stays at the one from the first.
    box.mouseDoubleClick (mouseEvent (box, {}, {}, 2));
    EXPECT_EQ (reports, 1);
}

TEST (SceneSelector, ReportsClicksWithoutSelecting)
{
    struct Listener : SceneSelectorComponent::Listener
    {
        void sceneSelected (int scene) override { scenes.push_back (scene); }
        std::vector<int> scenes;
    };

    SceneSelectorComponent selector;
    selector.setSize (1012, 36);
    // Without a listener a click does nothing, and the selection stays at scene 0.
    click (selector.getButton (4));
    EXPECT_EQ (selector.getSelectedScene(), 0);

    Listener listener;
    selector.setListener (&listener);
    click (selector.getButton (4));
    click (selector.getButton (0));
    // Clicks are reported in order but never move the selection, which changes only through
    // setSelectedScene.
    EXPECT_EQ (listener.scenes, (std::vector<int> { 4, 0 }));
    EXPECT_EQ (selector.getSelectedScene(), 0);
}

TEST (SceneSelector, LayoutAndColours)
{
    SceneSelectorComponent selector;
    selector.setSize (1012, 36);
    // Non-positive metrics fall back to buttons 40 px wide and 50 px apart, as button 2 at x 100
    // shows. Buttons keep a 3 px margin above and below, so a height of 36 gives 30.
    selector.setButtonMetrics (0, -5);
    EXPECT_EQ (selector.getButton (0).getBounds(), juce::Rectangle<int> (0, 3, 40, 30));
    EXPECT_EQ (selector.getButton (2).getBounds(), juce::Rectangle<int> (100, 3, 40, 30));

    selector.setSize (1012, 20);
    selector.setButtonMetrics (38, 48);
    selector.setXOffset (184);
    // Button 1 sits at the 184 px offset plus one 48 px pitch, which is 232; it is 38 wide and 20
    // - 6 = 14 high.
    EXPECT_EQ (selector.getButton (1).getBounds(), juce::Rectangle<int> (232, 3, 38, 14));

    selector.setSelectedScene (3);
    // The selected scene uses palette entry 5 with white text, and the others use entry 7.
    EXPECT_EQ (selector.getButton (3).findColour (juce::TextButton::buttonColourId), (*currentPalette)[5]);
    EXPECT_EQ (selector.getButton (3).findColour (juce::TextButton::textColourOffId), juce::Colours::white);
    EXPECT_EQ (selector.getButton (0).findColour (juce::TextButton::buttonColourId), (*currentPalette)[7]);

    // Scene 16 is out of range for buttons 0 to 15, so no button is marked.
    selector.setSelectedScene (16);
    for (int scene = 0; scene < 16; ++scene)
        EXPECT_EQ (selector.getButton (scene).findColour (juce::TextButton::buttonColourId), (*currentPalette)[7]);
}

namespace
{
struct StepperProbe
{
    StepperProbe (double minimum, double maximum, double start)
    {
        stepper.setSize (90, 24);
        stepper.setRange (minimum, maximum, 1.0);
        stepper.setValue (start, false);
        stepper.onChange = [this] (double v) { reports.push_back (v); };
    }

    juce::Component& child (int index) { return *stepper.getChildComponent (index); }

    // What the framework delivers for a press on a child: its own handler and
    // this control's, as a mouse listener of the child.
    void press (int index)
    {
        auto& target = child (index);
        const auto event = mouseEvent (target, { 5.0f, 5.0f }, { 5.0f, 5.0f });
        target.mouseDown (event);
        stepper.mouseDown (event);
    }

    void release (int index)
    {
        auto& target = child (index);
        const auto event = mouseEvent (target, { 5.0f, 5.0f }, { 5.0f, 5.0f }, 1, false, {});
        target.mouseUp (event);
        stepper.mouseUp (event);
    }

    void dragLabel (float dy)
    {
        auto& label = child (1);
        const juce::Point<float> start (20.0f, 12.0f);
        stepper.mouseDown (mouseEvent (label, start, start));
        stepper.mouseDrag (mouseEvent (label, start.translated (0, dy), start, 1, true));
    }

    juce::String text() { return dynamic_cast<juce::Label&> (child (1)).getText(); }

    StepperControl stepper;
    std::vector<double> reports;
};
} // namespace

TEST (StepperControl, HoldRepeatsWithShrinkingIntervals)
{
    StepperProbe probe (0.0, 100.0, 10.0);
    probe.press (0);
    // Child 0 decrements: the press steps once at once, from 10 to 9, and starts the repeat timer.
    EXPECT_EQ (probe.reports, (std::vector<double> { 9.0 }));

    std::vector<int> intervals { probe.stepper.getTimerInterval() };
    for (int i = 0; i < 9; ++i)
    {
        probe.stepper.timerCallback();
        intervals.push_back (probe.stepper.getTimerInterval());
    }
    // Each interval is 70% of the last, truncated, with a 30 ms floor: 137 × 0.7 = 95.9 gives 95,
    // and 32 × 0.7 = 22.4 gives 30. The nine ticks take the value from 9 down to 0.
    EXPECT_EQ (intervals, (std::vector<int> { 400, 280, 196, 137, 95, 66, 46, 32, 30, 30 }));
    EXPECT_EQ (probe.reports.back(), 0.0);

    // At the bound the repeat keeps running but reports nothing more.
    const auto count = probe.reports.size();
    probe.stepper.timerCallback();
    EXPECT_EQ (probe.reports.size(), count);
    EXPECT_TRUE (probe.stepper.isTimerRunning());

    probe.release (0);
    EXPECT_FALSE (probe.stepper.isTimerRunning());
    EXPECT_EQ (probe.text(), "0");
}

TEST (StepperControl, PressAtTheMaximumReportsNothing)
{
    StepperProbe probe (20.0, 300.0, 300.0);
    // Child 2 increments; at the maximum the press reports nothing, but the repeat timer still
    // starts.
    probe.press (2);
    EXPECT_TRUE (probe.reports.empty());
    EXPECT_TRUE (probe.stepper.isTimerRunning());
    probe.release (2);
}

TEST (StepperControl, LabelDragInHalfStepsPerPixel)
{
    struct Case
    {
        float dy;
        double expected;
    };

    // The label moves half a step per pixel upward, rounded: 7 px gives 5 + 3.5, which rounds to
    // 9; 1 px gives 5.5, which rounds to 6; 4 px down gives 3. A drag of 1000 px up clamps at 100.
    for (const auto& c : { Case { -7.0f, 9.0 }, Case { -1.0f, 6.0 }, Case { 4.0f, 3.0 }, Case { -1000.0f, 100.0 } })
    {
        StepperProbe probe (0.0, 100.0, 5.0);
        probe.dragLabel (c.dy);
        EXPECT_EQ (probe.stepper.getValue(), c.expected) << c.dy;
    }
}

TEST (StepperControl, SetRangeSetValueAndFormat)
{
    StepperProbe probe (0.0, 100.0, 50.0);
    // Narrowing the range clamps the current value of 50 to the new maximum of 30 and updates the
    // label.
    probe.stepper.setRange (0.0, 30.0, 1.0);
    EXPECT_EQ (probe.stepper.getValue(), 30.0);
    EXPECT_EQ (probe.text(), "30");

    probe.stepper.setValue (500.0, false);
    EXPECT_EQ (probe.stepper.getValue(), 30.0);
    // A notifying setValue reports only when the value changes, so a second set to 12 adds
    // nothing.
    probe.stepper.setValue (12.0, true);
    EXPECT_TRUE (probe.reports == std::vector<double> { 12.0 });
    probe.stepper.setValue (12.0, true);
    EXPECT_EQ (probe.reports.size(), 1u);

    probe.stepper.format = "%.0f bars and a very long unit word here";
    probe.stepper.updateLabel();
    // After formatting, the label text is cut to 31 characters.
    EXPECT_EQ (probe.text(), juce::String ("12 bars and a very long unit word here").substring (0, 31));
}

TEST (StepperControl, DoubleClickRestoresTheDefault)
{
    StepperProbe probe (0.0, 127.0, 50.0);
    auto& label = probe.child (1);
    // With no defaultValue set, a double-click does nothing.
    probe.stepper.mouseDoubleClick (mouseEvent (label, {}, {}, 2));
    EXPECT_TRUE (probe.reports.empty());

    probe.stepper.defaultValue = 36.0;
    probe.stepper.mouseDoubleClick (mouseEvent (label, {}, {}, 2));
    // The second double-click finds the value already at 36 and reports nothing.
    probe.stepper.mouseDoubleClick (mouseEvent (label, {}, {}, 2));
    EXPECT_EQ (probe.reports, (std::vector<double> { 36.0 }));

    probe.stepper.defaultValue = 500.0;
    probe.stepper.mouseDoubleClick (mouseEvent (label, {}, {}, 2));
    // A default beyond the range is clamped to the maximum of 127.
    EXPECT_EQ (probe.stepper.getValue(), 127.0);
}
