/*
 * Tests for the FX page's four sections: delay, reverb, drive and compressor. They cover the value
 * hints its knobs post and how its combo boxes follow and post parameter changes. They also cover
 * the delay and reverb modes swapping controls in place, the section mute flags shared with the
 * engine, and how the level meters decay and repaint. The last tests check that hints post only
 * under the pointer, the layout in both builds and the theme colours. Most tests show the page
 * through showPage, so the welcome has run out and the strip is empty before they act.
 */
#include "EditorTestSupport.h"

#include "editor/PageHelpers.h"

using namespace editor_test;

// sectionKnobs holds the four section levels, in the order delay return, reverb return, drive mix
// and comp mix. Most hints show two decimals; pre-delay, release and gate show whole milliseconds,
// and attack and ratio show one decimal. Attack and ratio are each set twice to cover both ends of
// their formats.
TEST (FxPage, KnobTexts)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& fx = showPage (editor, editor.fxTab);
    // Value hints post only while the pointer is over the knob, so the window goes on screen with
    // a pointer.
    PointerOnScreen pointer (editor);

    expectValueHints (editor, pointer, {
        { fx.sectionKnobs[0], 1.0, "Delay Return: 1.00", "drumdelaylevel" },
        { fx.delayFeedbackKnob, 0.4, "Delay Feedback: 0.40", "drumdelayfb" },
        { fx.delayToneKnob, 0.05, "Delay Tone: 0.05", "drumdelaytone" },
        { fx.sectionKnobs[1], 0.5, "Reverb Return: 0.50", "drumverblevel" },
        { fx.reverbSizeKnob, 0.0, "Reverb Size: 0.00", "drumverbsize" },
        { fx.reverbDecayKnob, 0.9, "Reverb Decay: 0.90", "drumverbdecay" },
        { fx.reverbPreDelayKnob, 20.0, "Reverb Pre-delay: 20 ms", "drumverbpre" },
        { fx.reverbWidthKnob, 1.0, "Reverb Width: 1.00", "drumverbwidth" },
        { fx.sectionKnobs[2], 0.8, "Drive Mix: 0.80", "drumsatmix" },
        { fx.driveAmountKnob, 0.33, "Drive Amount: 0.33", "drumsatamt" },
        { fx.driveCrushKnob, 0.1, "Drive Crush: 0.10", "drumsatcrush" },
        { fx.driveToneKnob, 1.0, "Drive Tone: 1.00", "drumsattone" },
        { fx.sectionKnobs[3], 0.75, "Comp Mix: 0.75", "drummastercompmix" },
        { fx.compAmountKnob, 0.6, "Comp Amount: 0.60", "drummastercomp" },
        { fx.compAttackKnob, 10.0, "Comp Attack: 10.0 ms", "drummastercompatk" },
        { fx.compAttackKnob, 0.5, "Comp Attack: 0.5 ms", "drummastercompatk" },
        { fx.compReleaseKnob, 100.0, "Comp Release: 100 ms", "drummastercomprel" },
        { fx.compRatioKnob, 4.0, "Comp Ratio: 4.0:1", "drummastercompratio" },
        { fx.compRatioKnob, 20.0, "Comp Ratio: 20.0:1", "drummastercompratio" },
    });

    // The knobs that only some modes show.
    setParameter (*fixture.processor, "drumdelaymode", 1.0f);
    // Delay mode 1 shows the free-time knob, and reverb modes 4, 5 and 6 show the shimmer, ducking
    // and gate knobs, as the mode tests below check.
    setParameter (*fixture.processor, "drumverbmode", 4.0f);
    expectValueHints (editor, pointer, {
        { fx.delayFreeKnob, 350.0, "Delay Time: 350 ms", "drumdelayfree" },
        { fx.reverbShimmerKnob, 0.5, "Shimmer Amount: 0.50", "drumverbshimmer" },
    });
    setParameter (*fixture.processor, "drumverbmode", 5.0f);
    expectValueHints (editor, pointer, { { fx.reverbDuckKnob, 0.25, "Reverb Ducking: 0.25", "drumverbduck" } });
    setParameter (*fixture.processor, "drumverbmode", 6.0f);
    expectValueHints (editor, pointer, { { fx.reverbGateKnob, 150.0, "Reverb Gate Hold: 150 ms", "drumverbgate" } });
}

// getItemText takes an index and setSelectedId takes an id, so index 4 (Distortion) and id 4
// (Fuzz) are different items.
TEST (FxPage, BoxesPostTheirChoiceAlsoWhenTheHostChangesIt)
{
    EditorFixture fixture;
    auto& processor = *fixture.processor;
    auto& editor = *fixture.editor;
    auto& fx = showPage (editor, editor.fxTab);

    EXPECT_EQ (fx.delayModeBox.getNumItems(), 4);
    EXPECT_EQ (fx.delayTimeBox.getNumItems(), 12);
    EXPECT_EQ (fx.reverbModeBox.getNumItems(), 7);
    EXPECT_EQ (fx.driveCharacterBox.getItemText (4), "Distortion");
    EXPECT_EQ (fx.delayTimeBox.getText(), "1/8.");

    // Id 7 stores 6 in drumdelaytime, one less than the id.
    fx.delayTimeBox.setSelectedId (7, juce::sendNotificationSync);
    EXPECT_EQ (parameterValue (processor, "drumdelaytime"), 6.0f);
    EXPECT_EQ (shown (editor), withHelp ("Delay Time: 1/4", "drumdelaytime"));

    fx.driveCharacterBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (shown (editor), withHelp ("Drive Character: Fuzz", "drumsatchar"));

    // A change made through the parameter, as a host makes it, posts like a change made on the
    // box.
    setParameter (processor, "drumverbmode", 4.0f);
    EXPECT_EQ (shown (editor), withHelp ("Reverb Mode: Shimmer", "drumverbmode"));

    // While a state is applied the page still follows but posts nothing.
    showPage (editor, fx);
    // The page must still update to the new mode (the gate knob shows) while posting nothing under
    // the restoring flag.
    processor.restoring = true;
    setParameter (processor, "drumverbmode", 6.0f);
    processor.restoring = false;
    EXPECT_TRUE (fx.reverbGateKnob.isVisible());
    EXPECT_EQ (shown (editor), "");

    // A page that is not showing posts nothing either.
    editor.tabs.setCurrentTabIndex (0);
    setParameter (processor, "drumdelaymode", 3.0f);
    EXPECT_EQ (fx.delayModeBox.getText(), "Tape");
    EXPECT_EQ (shown (editor), "");
}

// Only mode 1 (Free) shows the millisecond knob. The order enters and leaves Free twice, and the
// 1/4 chosen first must still be there at the end.
TEST (FxPage, DelayModeSwapsTheTimeBoxAndTheMillisecondKnob)
{
    EditorFixture fixture;
    auto& processor = *fixture.processor;
    auto& fx = showPage (*fixture.editor, fixture.editor->fxTab);

    fx.delayTimeBox.setSelectedId (7, juce::sendNotificationSync);

    for (const int mode : { 1, 0, 2, 1, 3 })
    {
        setParameter (processor, "drumdelaymode", (float) mode);
        const bool free = mode == 1;
        EXPECT_EQ (fx.delayFreeKnob.isVisible(), free) << mode;
        EXPECT_EQ (fx.delayFreeLabel.isVisible(), free) << mode;
        EXPECT_EQ (fx.delayTimeBox.isVisible(), ! free) << mode;
        EXPECT_EQ (fx.delayTimeLabel.isVisible(), ! free) << mode;
    }

    // Both answer to "Time" in the same column, and the note value survived Free mode.
    EXPECT_EQ (fx.delayFreeLabel.getText(), "Time");
    EXPECT_EQ (fx.delayTimeLabel.getText(), "Time");
    // The two labels sit at the same place, so the swap does not move the column.
    EXPECT_EQ (fx.delayFreeLabel.getBounds(), fx.delayTimeLabel.getBounds());
    EXPECT_EQ (fx.delayTimeBox.getText(), "1/4");
}

TEST (FxPage, ReverbModeChoosesTheFourthColumnKnob)
{
    EditorFixture fixture;
    auto& processor = *fixture.processor;
    auto& fx = showPage (*fixture.editor, fixture.editor->fxTab);

    // Indexed by mode: modes 0 to 3 keep the width knob, and 4, 5 and 6 show shimmer, ducking and
    // gate.
    juce::Slider* const expected[] = { &fx.reverbWidthKnob, &fx.reverbWidthKnob, &fx.reverbWidthKnob,
                                       &fx.reverbWidthKnob, &fx.reverbShimmerKnob, &fx.reverbDuckKnob,
                                       &fx.reverbGateKnob };
    const std::pair<juce::Slider*, juce::Label*> column[] = { { &fx.reverbWidthKnob, &fx.reverbWidthLabel },
                                                              { &fx.reverbShimmerKnob, &fx.reverbShimmerLabel },
                                                              { &fx.reverbDuckKnob, &fx.reverbDuckLabel },
                                                              { &fx.reverbGateKnob, &fx.reverbGateLabel } };

    // The shuffled order makes each mode follow a different one, so no swap depends on the mode
    // before it.
    for (const int mode : { 5, 0, 6, 1, 4, 2, 3 })
    {
        setParameter (processor, "drumverbmode", (float) mode);
        for (const auto& [knob, caption] : column)
        {
            EXPECT_EQ (knob->isVisible(), knob == expected[mode]) << mode << " " << caption->getText();
            EXPECT_EQ (caption->isVisible(), knob == expected[mode]) << mode << " " << caption->getText();
            // All four knobs share the width knob's bounds, so only visibility changes between
            // modes.
            EXPECT_EQ (knob->getBounds(), fx.reverbWidthKnob.getBounds());
        }
    }
}

TEST (FxPage, SectionMutesWriteTheEngineAndFollowIt)
{
    EditorFixture fixture;
    auto& processor = *fixture.processor;
    auto& editor = *fixture.editor;
    auto& fx = showPage (editor, editor.fxTab);
    auto& flags = processor.fxProcessor.sectionMuted;

    // Indexed by section; the compressor reads as bypassed and enabled rather than muted.
    const char* const onTexts[] = { "Delay muted", "Reverb muted", "Drive muted", "Comp bypassed" };
    const char* const offTexts[] = { "Delay unmuted", "Reverb unmuted", "Drive unmuted", "Comp enabled" };

    for (size_t section = 0; section < 4; ++section)
    {
        click (fx.sectionMuteButtons[section]);
        EXPECT_TRUE (flags[section].load());
        EXPECT_EQ (shown (editor), withHelp (onTexts[section], "action.fxmute"));

        click (fx.sectionMuteButtons[section]);
        EXPECT_FALSE (flags[section].load());
        EXPECT_EQ (shown (editor), withHelp (offTexts[section], "action.fxmute"));
    }

    // A flag changed elsewhere reaches its button within a tick, silently.
    showPage (editor, fx);
    flags[2] = true;
    fx.timerCallback();
    EXPECT_TRUE (fx.sectionMuteButtons[2].getToggleState());
    EXPECT_EQ (shown (editor), "");

    // A preset load turns every section back on.
    click (fx.sectionMuteButtons[1]);
    EXPECT_TRUE (flags[1].load());
    // Selecting preset id 2 clears the flag at once, but the buttons catch up only on the next
    // tick.
    editor.presetBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (flags[1].load());
    fx.timerCallback();
    EXPECT_FALSE (fx.sectionMuteButtons[1].getToggleState());
    EXPECT_FALSE (fx.sectionMuteButtons[2].getToggleState());

    // The flags outlive the editor: a new page starts from them.
    flags[3] = true;
    fixture.closeEditor();
    fixture.reopenEditor();
    EXPECT_TRUE (fixture.editor->fxTab.sectionMuteButtons[3].getToggleState());

    // Without an editor above it the page still writes the flag.
    fixture.editor->tabs.setCurrentTabIndex (0);
    click (fixture.editor->fxTab.sectionMuteButtons[0]);
    EXPECT_TRUE (flags[0].load());
}

// Gain meters map through gainToMeterPosition: 0.001 (−60 dB) gives 0 and 2.0 clamps to 1. The
// comp meter takes gain reduction in dB over a 20 dB scale, so 10 dB gives 0.5.
TEST (FxPage, MetersHoldThePeakAndFallByTicks)
{
    EditorFixture fixture;
    auto& engine = fixture.processor->fxProcessor;
    auto& fx = showPage (*fixture.editor, fixture.editor->fxTab);
    auto& delay = fx.levelMeters[0];
    auto& comp = fx.levelMeters[3];

    // Gain meters: -60 dB and below show nothing, 0 dB and above fill the meter.
    engine.reverbMeter = 0.001f;
    engine.driveMeter = 2.0f;
    engine.delayMeter = 1.0f;
    engine.compMeter = 10.0f;
    fx.timerCallback();
    EXPECT_EQ (fx.levelMeters[1].level, 0.0f);
    EXPECT_EQ (fx.levelMeters[2].level, 1.0f);
    EXPECT_EQ (delay.level, 1.0f);
    EXPECT_FLOAT_EQ (comp.level, 0.5f); // 20 dB of gain reduction fill it
    // A tick takes the engine's peak and resets it, so the ticks below see no new signal.
    EXPECT_EQ (engine.delayMeter.load(), 0.0f);

    // Without signal each falls by 0.85 a tick; the delay meter is empty after 43.
    float held = 1.0f, reduction = 10.0f;
    for (int tick = 1; tick <= 42; ++tick)
    {
        fx.timerCallback();
        held *= 0.85f;
        reduction *= 0.85f;
        ASSERT_FLOAT_EQ (delay.level, gainToMeterPosition (held)) << tick;
        // 0.02 dB on a 20 dB scale is 0.001 of the meter.
        if (reduction >= 0.02f) // a thousandth of the meter: below that it shows nothing
            ASSERT_FLOAT_EQ (comp.level, reduction / 20.0f) << tick;
        else
            ASSERT_EQ (comp.level, 0.0f) << tick;

        if (tick == 4)
        {
            // 10 × 0.85^4 ≈ 5.22 dB, i.e. 0.261 of the meter.
            EXPECT_NEAR (comp.level, 0.26f, 0.005f); // about half after 4.3 ticks
        }
    }
    EXPECT_GT (delay.level, 0.0f);
    fx.timerCallback();
    EXPECT_EQ (delay.level, 0.0f);

    // 45 dB is over the 20 dB scale, so the meter clamps to full.
    engine.compMeter = 45.0f;
    fx.timerCallback();
    EXPECT_EQ (comp.level, 1.0f);
}

// A tick with every meter at zero repaints nothing. A reverb peak repaints that meter's bounds
// alone. After 60 ticks 0.5 × 0.85^60 ≈ 0.00003, below the −60 dB floor, so the meter rests and
// repaints nothing.
TEST (FxPage, TicksRepaintOnlyTheMetersThatMoved)
{
    EditorFixture fixture;
    auto& engine = fixture.processor->fxProcessor;
    auto& fx = showPage (*fixture.editor, fixture.editor->fxTab);
    RepaintProbe probe (fx);

    fx.timerCallback();
    EXPECT_TRUE (probe.nothing());

    engine.reverbMeter = 0.5f;
    fx.timerCallback();
    EXPECT_EQ (probe.total(), fx.levelMeters[1].getBounds());

    for (int tick = 0; tick < 60; ++tick)
        fx.timerCallback();
    probe.clear();
    fx.timerCallback();
    EXPECT_TRUE (probe.nothing());
}

TEST (FxPage, ValueHintsOnlyUnderThePointer)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& fx = showPage (editor, editor.fxTab);
    auto& knob = fx.delayFeedbackKnob;
    PointerOnScreen pointer (editor);

    // A real drag upwards turns the knob up and posts as it goes.
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    pointer.press (knob, centre);
    // Dragging 20 pixels up raises the knob from 0.4 and posts during the drag.
    pointer.dragTo (knob, centre.translated (0.0f, -20.0f));
    EXPECT_TRUE (shown (editor).startsWith ("Delay Feedback: ")) << shown (editor);
    pointer.release (knob, centre.translated (0.0f, -20.0f));
    EXPECT_GT (parameterValue (*fixture.processor, "drumdelayfb"), 0.4f);

    // The strip is cleared; then the pointer rests on the reverb size knob while the host changes
    // two other knobs. The feedback knob follows the change but nothing is posted.
    showPage (editor, fx);
    pointer.moveTo (fx.reverbSizeKnob, { 35.0f, 35.0f });
    setParameter (*fixture.processor, "drumdelayfb", 0.1f);
    setParameter (*fixture.processor, "drumsatmix", 0.2f);
    EXPECT_NEAR (knob.getValue(), 0.1, 1.0e-6);
    EXPECT_EQ (shown (editor), "");
}

TEST (FxPage, LayoutIsTheSameInBothBuilds)
{
    for (const bool standalone : { false, true })
    {
        EditorFixture fixture (standalone);
        auto& editor = *fixture.editor;
        auto& fx = showPage (editor, editor.fxTab);
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");

        // The page is 1012 × 556 in both builds. It sits below the 38-pixel tab bar: 48 + 38 = 86
        // standalone, 16 + 38 = 54 plug-in.
        EXPECT_EQ (fx.getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 1012, 556));
        EXPECT_EQ (editor.content.getLocalPoint (&fx, juce::Point<int>()), juce::Point<int> (0, standalone ? 86 : 54));

        EXPECT_EQ (fx.sectionTitles[3].getBounds(), juce::Rectangle<int> (30, 426, 62, 40));
        EXPECT_EQ (fx.levelMeters[2].getBounds(), juce::Rectangle<int> (106, 278, 14, 83));
        EXPECT_EQ (fx.sectionKnobs[1].getBounds(), juce::Rectangle<int> (134, 161, 36, 36));
        EXPECT_EQ (fx.sectionMuteButtons[0].getBounds(), juce::Rectangle<int> (138, 77, 28, 24));
        EXPECT_EQ (fx.delayModeBox.getBounds(), juce::Rectangle<int> (201, 46, 109, 26));
        EXPECT_EQ (fx.delayFeedbackKnob.getBounds(), juce::Rectangle<int> (545, 24, 70, 70));
        EXPECT_EQ (fx.reverbGateKnob.getBounds(), juce::Rectangle<int> (869, 150, 70, 70));
        EXPECT_EQ (fx.compRatioLabel.getBounds(), juce::Rectangle<int> (666, 474, 152, 16));

        // Every visible control sits inside one band and on no other control.
        expectChildrenInPanelsApart (fx, [] (juce::Rectangle<int> bounds)
        {
            // Bands 116 tall start every 126 pixels from y = 10. For example, a title at y = 426
            // gives (426 − 10) / 126 = 3, the band from 388 to 504.
            const auto band = (bounds.getY() - 10) / 126;
            return juce::Rectangle<int> (16, 10 + 126 * band, 980, 116);
        });
    }
}

// Labels take palette entry 6 and mute buttons entry 3 in both themes, while a muted button's
// colour stays the same red.
TEST (FxPage, ColoursFollowTheTheme)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& fx = editor.fxTab;

    for (const int theme : { 0, 1 })
    {
        editor.setTheme (theme);
        const auto& palette = *currentPalette;
        EXPECT_EQ (fx.sectionTitles[0].findColour (juce::Label::textColourId), palette[6]);
        EXPECT_EQ (fx.reverbGateLabel.findColour (juce::Label::textColourId), palette[6]);
        EXPECT_EQ (fx.sectionMuteButtons[3].findColour (juce::TextButton::buttonColourId), palette[3]);
        EXPECT_EQ (fx.sectionMuteButtons[3].findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffc24a4a));
    }
}
