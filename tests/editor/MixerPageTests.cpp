/*
 * Tests the Mixer page against the processor's parameters: the FX/EQ view switch, the texts its
 * faders and knobs post, the rule that a lane's mute and solo exclude each other, resets to
 * default, the level meters and their repaints, the layout and the theme colours. Controls are
 * driven through the helpers' clicks, pointer and parameter setters. Results are read back through
 * parameterValue, the control states and the message strip. HostSpy listens on the processor to
 * see which parameter changes reach the host.
 */
#include "EditorTestSupport.h"

#include "editor/PageHelpers.h"

#include <thread>

using namespace editor_test;

namespace
{
// Records what the host is told about parameter changes.
struct HostSpy : juce::AudioProcessorListener
{
    // Keeps each change's parameter index and new value, in the order they arrive.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<std::pair<int, float>> changes;
};

int parameterIndex (BrindleAudioProcessor& processor, const juce::String& id)
{
    // Looks up the parameter by ID and returns its index, the number HostSpy records.
    return processor.parameters.getParameter (id)->getParameterIndex();
}
} // namespace

TEST (MixerPage, OpensInTheFxViewAndOneButtonSwitchesEveryStrip)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& mixer = showPage (editor, editor.mixerTab);

    const auto expectView = [&mixer] (bool fx)
    {
        // Each lane strip must show its three FX controls and hide the three EQ ones, or the
        // reverse, and its button names the view in use.
        for (int strip = 0; strip < MixerTab::numStrips; ++strip)
        {
            const auto controls = mixer.getStrip (strip);
            for (size_t k = 0; k < 3; ++k)
            {
                EXPECT_EQ (controls.fxKnobs[k]->isVisible(), fx) << strip;
                EXPECT_EQ (controls.fxLabels[k]->isVisible(), fx) << strip;
                EXPECT_EQ (controls.eqKnobs[k]->isVisible(), ! fx) << strip;
                EXPECT_EQ (controls.eqLabels[k]->isVisible(), ! fx) << strip;
            }
            EXPECT_EQ (controls.viewButton->getButtonText(), fx ? "FX" : "EQ") << strip;
        }
    };

    // Built before it had a parent: the view is FX and nothing was posted.
    expectView (true);
    EXPECT_EQ (shown (editor), "");

    // One strip's button switches all strips to EQ and posts the new view.
    click (mixer.viewButtons[3]);
    expectView (false);
    EXPECT_EQ (shown (editor), withHelp ("Mixer view: EQ", "action.mixerview"));

    // The master's button switches back; asking for the view in use posts nothing.
    click (mixer.masterViewButton);
    expectView (true);
    EXPECT_EQ (shown (editor), withHelp ("Mixer view: FX", "action.mixerview"));

    showPage (editor, mixer);
    mixer.setMixerView (true);
    EXPECT_EQ (shown (editor), "");
}

TEST (MixerPage, FaderKnobAndPanTexts)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& mixer = showPage (editor, editor.mixerTab);
    // Hints show only while the pointer is over the control; each entry pairs a control and a
    // value with the hint text and help key it must post.
    PointerOnScreen pointer (editor);

    // The FX view the page opens in.
    expectValueHints (editor, pointer, {
        { mixer.laneFaders[0], 0.0, "Kick Vol: -inf dB", "drumkickvol" },
        { mixer.laneFaders[0], 0.07, "Kick Vol: -inf dB", "drumkickvol" },
        { mixer.laneFaders[0], 0.08, "Kick Vol: -58.6 dB", "drumkickvol" },
        { mixer.laneFaders[0], 0.5, "Kick Vol: -11.7 dB", "drumkickvol" },
        { mixer.laneFaders[3], 0.7, "Closed Hat Vol: -3.1 dB", "drumchatvol" },
        { mixer.laneFaders[7], 1.0, "Cymbal Vol: +6.0 dB", "drumcymbalvol" },
        { mixer.masterFader, 0.5, "Master Vol: -12.1 dB", "drummastervol" },
        { mixer.masterFader, 0.71, "Master Vol: -6.0 dB", "drummastervol" },
        { mixer.masterFader, 1.0, "Master Vol: +0.0 dB", "drummastervol" },
        { mixer.masterFader, 1.5, "Master Vol: +3.5 dB", "drummastervol" },
        { mixer.masterFader, 2.0, "Master Vol: +6.0 dB", "drummastervol" },
        { mixer.panKnobs[1], -0.25, "Snare Pan: L 25", "drumsnarepan" },
        { mixer.panKnobs[1], 0.0, "Snare Pan: C", "drumsnarepan" },
        { mixer.panKnobs[4], 1.0, "Open Hat Pan: R 100", "drumohatpan" },
        { mixer.delaySendKnobs[2], 0.4, "Clap Delay Send: 0.40", "drumclapdelaysend" },
        { mixer.verbSendKnobs[5], 0.25, "Tom Reverb Send: 0.25", "drumtomverbsend" },
        { mixer.driveKnobs[6], 1.0, "Perc Drive: 1.00", "drumpercdrive" },
        { mixer.masterDelaySendKnob, 0.05, "Master Delay Send: 0.05", "drummasterdelaysend" },
        { mixer.masterVerbSendKnob, 0.0, "Master Reverb Send: 0.00", "drummasterverbsend" },
        { mixer.masterDriveKnob, 0.3, "Master Drive: 0.30", "drummasterdrive" },
    });

    // The EQ knobs are visible only in the EQ view, which is switched to before their texts are
    // checked.
    mixer.setMixerView (false);
    expectValueHints (editor, pointer, {
        { mixer.lowKnobs[0], 0.0, "Kick Low: +0.0 dB", "drumkickeqlow" },
        { mixer.midKnobs[1], -3.5, "Snare Mid: -3.5 dB", "drumsnareeqmid" },
        { mixer.highKnobs[2], 12.0, "Clap High: +12.0 dB", "drumclapeqhigh" },
        { mixer.masterLowKnob, -12.0, "Master Low: -12.0 dB", "drummastereqlow" },
        { mixer.masterMidKnob, 0.0, "Master Mid: +0.0 dB", "drummastereqmid" },
        { mixer.masterHighKnob, 0.1, "Master High: +0.1 dB", "drummastereqhigh" },
    });

    // formatDecibels takes a gain: −1 and 0.001 (−60 dB) read −inf, 0.5 gives 20·log10 0.5 ≈ −6.0
    // dB, and 0.9999 gives about −0.0009 dB, which must print as +0.0.
    EXPECT_EQ (MixerTab::formatDecibels (-1.0f), "-inf dB");
    EXPECT_EQ (MixerTab::formatDecibels (0.001f), "-inf dB");
    EXPECT_EQ (MixerTab::formatDecibels (0.5f), "-6.0 dB");
    EXPECT_EQ (MixerTab::formatDecibels (0.9999f), "+0.0 dB"); // never "-0.0"
}

TEST (MixerPage, ValueHintsOnlyUnderThePointer)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& mixer = showPage (editor, editor.mixerTab);
    auto& fader = mixer.laneFaders[1];
    PointerOnScreen pointer (editor);

    // A real drag posts on every change.
    const auto centre = fader.getLocalBounds().getCentre().toFloat();
    pointer.press (fader, centre);
    pointer.dragTo (fader, centre.translated (0.0f, -40.0f));
    const auto first = shown (editor);
    EXPECT_TRUE (first.startsWith ("Snare Vol: ")) << first;
    pointer.dragTo (fader, centre.translated (0.0f, -80.0f));
    EXPECT_TRUE (shown (editor).startsWith ("Snare Vol: "));
    EXPECT_NE (shown (editor), first);
    pointer.release (fader, centre.translated (0.0f, -80.0f));
    // Dragging 80 px up leaves the snare volume above 0.7.
    EXPECT_GT (parameterValue (*fixture.processor, "drumsnarevol"), 0.7f);

    // The host moves a fader and a knob while the pointer is on another control.
    showPage (editor, mixer);
    // With the pointer on lane 5's fader, the host's changes to lane 1's fader and lane 0's delay
    // send move those controls without posting.
    pointer.moveTo (mixer.laneFaders[5], { 5.0f, 5.0f });
    setParameter (*fixture.processor, "drumsnarevol", 0.2f);
    setParameter (*fixture.processor, "drumkickdelaysend", 0.6f);
    EXPECT_NEAR (fader.getValue(), 0.2, 1.0e-6);
    EXPECT_EQ (shown (editor), "");
}

TEST (MixerPage, MuteAndSoloExcludeEachOtherWithinALane)
{
    EditorFixture fixture;
    auto& processor = *fixture.processor;
    auto& editor = *fixture.editor;
    auto& mixer = showPage (editor, editor.mixerTab);

    // Soloing a muted lane turns its mute off.
    click (mixer.muteButtons[0]);
    EXPECT_EQ (shown (editor), withHelp ("Kick muted", "drumkickmute"));
    // Soloing lane 0 while it is muted clears the mute in both the parameter and the button, and
    // the solo's text is posted.
    click (mixer.soloButtons[0]);
    EXPECT_EQ (parameterValue (processor, "drumkickmute"), 0.0f);
    EXPECT_FALSE (mixer.muteButtons[0].getToggleState());
    EXPECT_EQ (parameterValue (processor, "drumkicksolo"), 1.0f);
    EXPECT_EQ (shown (editor), withHelp ("Kick solo on", "drumkicksolo"));

    // Muting a soloed lane turns its solo off; the mute's text is the one shown.
    click (mixer.muteButtons[0]);
    EXPECT_EQ (parameterValue (processor, "drumkicksolo"), 0.0f);
    EXPECT_FALSE (mixer.soloButtons[0].getToggleState());
    EXPECT_EQ (shown (editor), withHelp ("Kick muted", "drumkickmute"));

    click (mixer.muteButtons[0]);
    EXPECT_EQ (shown (editor), withHelp ("Kick unmuted", "drumkickmute"));

    // Lanes do not exclude each other.
    click (mixer.soloButtons[1]);
    click (mixer.soloButtons[2]);
    click (mixer.muteButtons[3]);
    EXPECT_EQ (parameterValue (processor, "drumsnaresolo"), 1.0f);
    EXPECT_EQ (parameterValue (processor, "drumclapsolo"), 1.0f);
    EXPECT_EQ (parameterValue (processor, "drumchatmute"), 1.0f);
    click (mixer.soloButtons[2]);
    EXPECT_EQ (shown (editor), withHelp ("Clap solo off", "drumclapsolo"));
    EXPECT_EQ (parameterValue (processor, "drumsnaresolo"), 1.0f);
}

TEST (MixerPage, TurningOneOffLeavesTheOtherAlone)
{
    EditorFixture fixture;
    auto& processor = *fixture.processor;

    // Both on while no editor watched: the new editor keeps one of them.
    fixture.closeEditor();
    setParameter (processor, "drumtommute", 1.0f);
    setParameter (processor, "drumtomsolo", 1.0f);
    fixture.reopenEditor();
    auto& mixer = showPage (*fixture.editor, fixture.editor->mixerTab);
    // The reopened page resolves the pair so that exactly one button is on; which one is not fixed
    // here.
    EXPECT_NE (mixer.muteButtons[5].getToggleState(), mixer.soloButtons[5].getToggleState());

    // Turning it off touches nothing else.
    auto& on = mixer.muteButtons[5].getToggleState() ? mixer.muteButtons[5] : mixer.soloButtons[5];
    click (on);
    EXPECT_EQ (parameterValue (processor, "drumtommute"), 0.0f);
    EXPECT_EQ (parameterValue (processor, "drumtomsolo"), 0.0f);

    // Solo on and then off again ends with both off, so neither click brought the mute back.
    click (mixer.soloButtons[5]);
    click (mixer.soloButtons[5]);
    EXPECT_EQ (parameterValue (processor, "drumtommute"), 0.0f);
    EXPECT_EQ (parameterValue (processor, "drumtomsolo"), 0.0f);
}

TEST (MixerPage, HostTurningMuteOnSwitchesSoloOffWhileTheEditorExists)
{
    EditorFixture fixture;
    auto& processor = *fixture.processor;
    auto& editor = *fixture.editor;
    auto& mixer = showPage (editor, editor.mixerTab);
    HostSpy host;
    processor.addListener (&host);

    // Solo goes on first, then the host's record is cleared so that only the changes caused by the
    // mute remain.
    setParameter (processor, "drumpercsolo", 1.0f);
    host.changes.clear();
    setParameter (processor, "drumpercmute", 1.0f);

    EXPECT_EQ (parameterValue (processor, "drumpercsolo"), 0.0f);
    EXPECT_FALSE (mixer.soloButtons[6].getToggleState());
    EXPECT_TRUE (mixer.muteButtons[6].getToggleState());
    const std::pair<int, float> soloOff { parameterIndex (processor, "drumpercsolo"), 0.0f };
    // The forced solo-off was announced to the host, not just set inside the processor.
    EXPECT_NE (std::find (host.changes.begin(), host.changes.end(), soloOff), host.changes.end());
    EXPECT_EQ (shown (editor), withHelp ("Perc muted", "drumpercmute"));

    // From the host's own thread the page follows once the message loop runs.
    std::thread ([&processor] { setParameter (processor, "drumpercsolo", 1.0f); }).join();
    pumpMessages (50);
    EXPECT_EQ (parameterValue (processor, "drumpercmute"), 0.0f);
    EXPECT_TRUE (mixer.soloButtons[6].getToggleState());
    EXPECT_EQ (shown (editor), withHelp ("Perc solo on", "drumpercsolo"));

    processor.removeListener (&host);

    // With the editor closed the render's rule applies alone: both stay on.
    fixture.closeEditor();
    setParameter (processor, "drumpercmute", 1.0f);
    EXPECT_EQ (parameterValue (processor, "drumpercsolo"), 1.0f);
    EXPECT_EQ (parameterValue (processor, "drumpercmute"), 1.0f);
}

TEST (MixerPage, DoubleClickOrAltClickReturnsToTheDefault)
{
    EditorFixture fixture;
    auto& processor = *fixture.processor;
    auto& mixer = showPage (*fixture.editor, fixture.editor->mixerTab);

    struct Case
    {
        juce::Slider& control;
        const char* parameterId;
        float moved;
        float defaultValue;
    };

    // Each case moves a parameter off its default; it runs once with a double-click and once with
    // an alt-click, and must land back on the default within 1e-6.
    const Case cases[] = {
        { mixer.laneFaders[2], "drumclapvol", 0.2f, 0.7f },
        { mixer.masterFader, "drummastervol", 1.6f, 0.71f },
        { mixer.panKnobs[0], "drumkickpan", -0.5f, 0.0f },
        { mixer.driveKnobs[4], "drumohatdrive", 0.9f, 0.0f },
    };

    for (const bool alt : { false, true })
    {
        for (const auto& c : cases)
        {
            setParameter (processor, c.parameterId, c.moved);
            const auto centre = c.control.getLocalBounds().getCentre().toFloat();
            if (alt)
                click (c.control, centre, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
            else
                c.control.mouseDoubleClick (mouseEvent (c.control, centre, centre, 2));

            EXPECT_NEAR (parameterValue (processor, c.parameterId), c.defaultValue, 1.0e-6f) << c.parameterId << alt;
        }
    }
}

TEST (MixerPage, MetersHoldThePeakAndFallByTicks)
{
    EditorFixture fixture;
    auto& processor = *fixture.processor;
    auto& mixer = showPage (*fixture.editor, fixture.editor->mixerTab);
    auto& fader = mixer.laneFaders[1];

    // A lane peak of 1.0 and a master peak of 0.25, both read by the next tick.
    processor.laneMeters[1] = 1.0f;
    processor.masterMeter = 0.25f;
    mixer.timerCallback();
    EXPECT_FLOAT_EQ (fader.level, 1.0f);
    EXPECT_FLOAT_EQ (mixer.masterFader.level, gainToMeterPosition (0.25f));
    // The tick resets the processor's meter to 0 after reading it, so each peak is used once.
    EXPECT_EQ (processor.laneMeters[1].load(), 0.0f); // taken, not peeked
    // Lane 0 had no peak and stays at 0.
    EXPECT_EQ (mixer.laneFaders[0].level, 0.0f);

    // Without signal the held level falls by 0.85 a tick: empty after 43 ticks, about 1.4 s.
    float held = 1.0f;
    // The expected level is tracked as a gain and mapped with gainToMeterPosition: after 42 ticks
    // 0.85^42 ≈ 0.0011 is still above zero, and the 43rd tick empties the meter.
    for (int tick = 1; tick <= 42; ++tick)
    {
        mixer.timerCallback();
        held *= 0.85f;
        ASSERT_FLOAT_EQ (fader.level, gainToMeterPosition (held)) << tick;
    }
    EXPECT_GT (fader.level, 0.0f);
    mixer.timerCallback();
    EXPECT_EQ (fader.level, 0.0f);

    // A peak lifts it at once; a smaller one than the held level does not.
    processor.laneMeters[1] = 0.5f;
    mixer.timerCallback();
    EXPECT_FLOAT_EQ (fader.level, gainToMeterPosition (0.5f));
    // 0.1 is below the held 0.5 × 0.85 = 0.425, so this tick only lets the held level decay.
    processor.laneMeters[1] = 0.1f;
    mixer.timerCallback();
    EXPECT_FLOAT_EQ (fader.level, gainToMeterPosition (0.5f * 0.85f));
}

TEST (MixerPage, TicksRepaintOnlyTheMetersThatMoved)
{
    EditorFixture fixture;
    auto& processor = *fixture.processor;
    auto& mixer = showPage (*fixture.editor, fixture.editor->mixerTab);
    RepaintProbe probe (mixer);

    mixer.timerCallback();
    EXPECT_TRUE (probe.nothing());

    // One lane peak repaints exactly that lane's fader.
    processor.laneMeters[2] = 0.5f;
    mixer.timerCallback();
    EXPECT_EQ (probe.total(), mixer.laneFaders[2].getBounds());

    probe.clear();
    processor.masterMeter = 0.5f;
    mixer.timerCallback();
    EXPECT_EQ (probe.areas.getNumRectangles(), 2); // the master and the still falling lane
    EXPECT_TRUE (probe.areas.containsRectangle (mixer.masterFader.getBounds()));
    EXPECT_TRUE (probe.areas.containsRectangle (mixer.laneFaders[2].getBounds()));

    // Once the meters have fallen to the bottom, ticks repaint nothing.
    for (int tick = 0; tick < 60; ++tick)
        mixer.timerCallback();
    // The 60 ticks above are more than the 43 a full-scale peak needs to fall to 0.
    probe.clear();
    mixer.timerCallback();
    EXPECT_TRUE (probe.nothing());
}

TEST (MixerPage, LayoutIsTheSameInBothBuilds)
{
    for (const bool standalone : { false, true })
    {
        EditorFixture fixture (standalone);
        auto& editor = *fixture.editor;
        auto& mixer = showPage (editor, editor.mixerTab);
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");

        // The page is 1012×556 in both builds; only its place in the content differs, 32 px lower
        // in the standalone (86 against 54).
        EXPECT_EQ (mixer.getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 1012, 556));
        EXPECT_EQ (editor.content.getLocalPoint (&mixer, juce::Point<int>()), juce::Point<int> (0, standalone ? 86 : 54));

        EXPECT_EQ (mixer.nameLabels[0].getBounds(), juce::Rectangle<int> (16, 16, 100, 18));
        EXPECT_EQ (mixer.delaySendKnobs[0].getBounds(), juce::Rectangle<int> (46, 48, 40, 40));
        // The delay send and the high EQ knob share one place, the spot the two views swap
        // between.
        EXPECT_EQ (mixer.highKnobs[0].getBounds(), juce::Rectangle<int> (46, 48, 40, 40));
        EXPECT_EQ (mixer.verbLabels[1].getBounds(), juce::Rectangle<int> (126, 146, 100, 14));
        EXPECT_EQ (mixer.lowKnobs[2].getBounds(), juce::Rectangle<int> (266, 162, 40, 40));
        EXPECT_EQ (mixer.viewButtons[0].getBounds(), juce::Rectangle<int> (36, 226, 60, 20));
        EXPECT_EQ (mixer.laneFaders[0].getBounds(), juce::Rectangle<int> (50, 249, 32, 193));
        EXPECT_EQ (mixer.volLabels[0].getBounds(), juce::Rectangle<int> (16, 444, 100, 18));
        EXPECT_EQ (mixer.panKnobs[3].getBounds(), juce::Rectangle<int> (376, 466, 40, 40));
        EXPECT_EQ (mixer.panLabels[3].getBounds(), juce::Rectangle<int> (346, 508, 100, 18));
        EXPECT_EQ (mixer.muteButtons[7].getBounds(), juce::Rectangle<int> (792, 530, 42, 20));
        EXPECT_EQ (mixer.soloButtons[7].getBounds(), juce::Rectangle<int> (838, 530, 42, 20));
        EXPECT_EQ (mixer.masterNameLabel.getBounds(), juce::Rectangle<int> (896, 16, 100, 18));
        EXPECT_EQ (mixer.masterFader.getBounds(), juce::Rectangle<int> (930, 249, 32, 281));
        EXPECT_EQ (mixer.masterVolLabel.getBounds(), juce::Rectangle<int> (896, 534, 100, 18));

        // Every visible control sits inside its strip's panel and on no other control.
        expectChildrenInPanelsApart (mixer, [] (juce::Rectangle<int> bounds)
        {
            // Strips repeat every 110 px from x = 16 and each panel is 100 wide: lane 0's fader at
            // x 50 gives (50 − 16) / 110 = 0, the master's at 930 gives 8, whose panel starts at
            // 16 + 8 × 110 = 896.
            const auto strip = (bounds.getX() - 16) / 110;
            return juce::Rectangle<int> (16 + strip * 110, 10, 100, 546);
        });
    }
}

TEST (MixerPage, ColoursFollowTheTheme)
{
    EditorFixture fixture;
    auto& editor = *fixture.editor;
    auto& mixer = editor.mixerTab; // hidden pages follow too

    for (const int theme : { 0, 1 })
    {
        editor.setTheme (theme);
        const auto& palette = *currentPalette;
        EXPECT_EQ (mixer.laneFaders[4].findColour (juce::Slider::backgroundColourId), palette[7]);
        EXPECT_EQ (mixer.masterFader.findColour (juce::Slider::thumbColourId), palette[4]);
        EXPECT_EQ (mixer.soloButtons[0].findColour (juce::TextButton::buttonOnColourId), palette[8]);
        // The mute's on colour is one fixed colour in both themes; the other checked colours come
        // from the palette.
        EXPECT_EQ (mixer.muteButtons[0].findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffc24a4a));
        EXPECT_EQ (mixer.muteButtons[0].findColour (juce::TextButton::textColourOffId), palette[6]);
        EXPECT_EQ (mixer.driveLabels[2].findColour (juce::Label::textColourId), palette[6]);
    }
}
