/*
 * Drives the editor's Settings page through a fixture that puts that tab in front. It checks the
 * page's layout in both the plug-in and standalone builds, the note and output-bus rows, mute/solo
 * exclusion, and the polyrhythm, phase, MIDI and theme switches. It also checks the text each
 * action posts to the strip. Controls write processor parameters, and changes made on the host
 * side reach the page either at once or only at the next timerCallback, which the tests call by
 * hand in place of the running timer. value() reads parameters back in their real range for the
 * assertions.
 */
#include "EditorTestSupport.h"

#include "plugin/ParameterLayout.h"

#include <functional>
#include <thread>

using namespace editor_test;

namespace
{
// Tab index of the Settings page; ThemeTests selects the same index with a literal 6.
constexpr int settingsPage = 6;

// The editor with the Settings page showing, so its actions reach the strip.
struct SettingsRig : EditorFixture
{
    // standalone picks the build whose layout hides the MIDI and audio-out switches and each
    // lane's output controls, as LayoutOfBothBuilds checks.
    explicit SettingsRig (bool standalone = false) : EditorFixture (standalone)
    {
        editor->tabs.setCurrentTabIndex (settingsPage);
    }

    SettingsTab& page() { return editor->settingsTab; }
    // The lane is cast to size_t to index the rows container; lanes run from 0 to numLanes - 1 and
    // are not checked here.
    SettingsTab::LaneRow& row (int lane) { return page().rows[(size_t) lane]; }

    // Reads the parameter in its real range rather than 0..1, so a MIDI note reads back as, say,
    // 38.0 and a switch as 0.0 or 1.0.
    float value (const juce::String& id)
    {
        // The id must name an existing parameter, since the result is dereferenced without a
        // check.
        auto* parameter = processor->parameters.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    juce::String strip() { return editor->getStripText(); }
};
} // namespace

TEST (SettingsPage, LayoutOfBothBuilds)
{
    // Runs every check once per build, and SCOPED_TRACE tags any failure with the build it came
    // from.
    for (const bool standalone : { false, true })
    {
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");
        SettingsRig rig (standalone);
        auto& page = rig.page();
        // Turning polyrhythm on and ticking once makes the phase button visible, so its position
        // can be checked in both builds.
        rig.processor->drumProcessor.polymeterOn = true;
        page.timerCallback();

        EXPECT_EQ (page.themeButton.getBounds(), juce::Rectangle<int> (94, 19, 80, 28));
        for (auto* toggle : { &page.midiInSwitch, &page.midiOutSwitch, &page.soundOutSwitch })
            EXPECT_EQ (toggle->isVisible(), ! standalone);
        EXPECT_EQ (page.midiOutSwitch.getBounds(), standalone ? juce::Rectangle<int>() : juce::Rectangle<int> (404, 19, 110, 28));

        // In standalone the polyrhythm switch moves left into the space the three hidden switches
        // leave; the phase button sits 126 px to its right in either build.
        const int x = standalone ? 254 : 744;
        EXPECT_EQ (page.polyrhythmSwitch.getBounds(), juce::Rectangle<int> (x, 19, 110, 28));
        EXPECT_EQ (page.phaseButton.getX(), x + 126);
        EXPECT_TRUE (page.phaseButton.isVisible());
        EXPECT_GE (page.phaseButton.getWidth(), 100);

        for (int lane = 0; lane < numLanes; ++lane)
        {
            auto& row = rig.row (lane);
            // Rows are 44 px apart starting at y 122, and each control sits 6 px below its row's
            // top: lane 2 gives r = 210 and a mute button at y 216.
            const int r = 122 + 44 * lane;
            EXPECT_EQ (row.muteButton.getBounds(), juce::Rectangle<int> (154, r + 6, 28, 28));
            EXPECT_EQ (row.noteStepper.getBounds(), juce::Rectangle<int> (418, r + 6, 90, 28));
            EXPECT_EQ (row.outputBox.getBounds(), juce::Rectangle<int> (668, r + 6, 80, 28));
            for (auto* control : { static_cast<juce::Component*> (&row.outputCaption),
                                   static_cast<juce::Component*> (&row.outputBox),
                                   static_cast<juce::Component*> (&row.outputStatus) })
                EXPECT_EQ (control->isVisible(), ! standalone);
        }
        EXPECT_EQ (rig.row (0).name.getText(), "Kick");
        EXPECT_EQ (rig.row (3).name.getText(), "Closed Hat");

        // The links: one centred line in the footer, 6 px apart, to well-formed https addresses.
        EXPECT_EQ (page.linkSeparator.getX(), page.makerLink.getRight() + 6);
        EXPECT_EQ (page.manualLink.getX(), page.linkSeparator.getRight() + 6);
        // Centring is checked as equal margins, within 1 px, between a 16 px left inset and x 996
        // on the right.
        EXPECT_NEAR (page.makerLink.getX() - 16, 996 - page.manualLink.getRight(), 1);
        EXPECT_EQ (page.makerLink.getY(), 503);
        for (auto* link : { &page.manualLink, &page.makerLink })
        {
            EXPECT_TRUE (link->getURL().isWellFormed());
            EXPECT_TRUE (link->getURL().toString (false).startsWith ("https://"));
        }
        EXPECT_EQ (page.makerLink.getButtonText(), "Discover more nice things from Corvane Audio");
        EXPECT_EQ (page.manualLink.getButtonText(), "read the manual");
    }
}

TEST (SettingsPage, NotesFollowTheHostAtTenHertz)
{
    SettingsRig rig;
    auto& page = rig.page();
    auto& kick = rig.row (0);
    // A 100 ms interval is the ten hertz in the test's name.
    EXPECT_EQ (page.getTimerInterval(), 100);
    EXPECT_EQ (kick.noteName.getText(), "C2");

    struct Case
    {
        int note;
        const char* name;
    };

    // Names follow octave = note / 12 - 1 with C-1 at note 0: 61 is 5 * 12 + 1, so C# in octave 4,
    // and 127 is 10 * 12 + 7, so G9. The cases 0 and 127 cover both ends of the MIDI range.
    for (const auto& c : { Case { 0, "C-1" }, Case { 36, "C2" }, Case { 61, "C#4" }, Case { 127, "G9" } })
    {
        setParameter (*rig.processor, "drumkickmidinote", (float) c.note);
        // The page polls rather than following the host directly, so the label only changes after
        // a tick.
        page.timerCallback();
        EXPECT_EQ (kick.noteName.getText(), c.name) << c.note;
        EXPECT_EQ (kick.noteStepper.getValue(), c.note);
    }

    // With nothing changed, a tick repaints nothing.
    RepaintProbe probe (page);
    page.timerCallback();
    EXPECT_TRUE (probe.nothing());
}

TEST (SettingsPage, NoteStepperWritesTheNoteAndDoubleClickRestoresTheDefault)
{
    SettingsRig rig;
    auto& kick = rig.row (0).noteStepper;

    // Child 2 of the stepper raises the note by one per press: 36 + 2 = 38, which is D2.
    pressStepper (kick, 2);
    pressStepper (kick, 2);
    EXPECT_EQ (rig.value ("drumkickmidinote"), 38.0f);
    EXPECT_EQ (rig.row (0).noteName.getText(), "D2");
    EXPECT_EQ (rig.strip(), withHelp ("Kick MIDI Note: 38 (D2)", "drumkickmidinote"));

    // Two presses on child 1, the label, form a double-click that restores the kick's default of
    // 36.
    pressStepper (kick, 1, 2);
    EXPECT_EQ (rig.value ("drumkickmidinote"), 36.0f);
    EXPECT_EQ (rig.strip(), withHelp ("Kick MIDI Note: 36 (C2)", "drumkickmidinote"));

    // Each lane's default is its own.
    setParameter (*rig.processor, "drumcymbalmidinote", 80.0f);
    // The tick brings the cymbal stepper in line with the host value 80 before the double-click,
    // so restoring 49 is a real change.
    rig.page().timerCallback();
    pressStepper (rig.row (7).noteStepper, 1, 2);
    EXPECT_EQ (rig.value ("drumcymbalmidinote"), 49.0f);
}

TEST (SettingsPage, OutputBusStatusFollowsTheHost)
{
    SettingsRig rig;
    auto& kick = rig.row (0);
    // An empty status means the selected output needs nothing from the host; the main output is
    // the starting choice.
    EXPECT_EQ (kick.outputStatus.getText(), "");
    EXPECT_EQ (kick.outputBox.getTooltip(), "Stereo output. Connect this output in your host.");

    // Box ids are one above the parameter value: id 3 writes 2.0 and shows as output 3, and id 1
    // is output 1, shown as (Main).
    kick.outputBox.setSelectedId (3, juce::sendNotificationSync); // a choice from the box's menu
    EXPECT_EQ (rig.value ("drumkickaudioout"), 2.0f);
    EXPECT_EQ (kick.outputStatus.getText(), "Not Mapped");
    EXPECT_EQ (rig.strip(), "Kick Audio Out: 3 Not Mapped. Enable this output in your host.");
    EXPECT_EQ (kick.outputBox.getTooltip(), kick.outputStatus.getTooltip());

    // The host enables output 3; the render publishes the mask at its next block.
    ASSERT_TRUE (rig.processor->getBus (false, 2)->enable (true));
    rig.processor->updateActiveBusMask();
    EXPECT_EQ (kick.outputStatus.getText(), "Not Mapped");
    rig.page().timerCallback();
    EXPECT_EQ (kick.outputStatus.getText(), "");

    kick.outputBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (rig.strip(), "Kick Audio Out: 1 (Main)");

    // A host change of the bus shows at once: the box follows and refreshes.
    setParameter (*rig.processor, "drumsnareaudioout", 5.0f);
    EXPECT_EQ (rig.row (1).outputBox.getText(), "6");
    EXPECT_EQ (rig.row (1).outputStatus.getText(), "Not Mapped");
}

TEST (SettingsPage, MuteAndSoloExcludeEachOtherFromAnySource)
{
    SettingsRig rig;
    auto& processor = *rig.processor;
    auto& kick = rig.row (0);

    // There are three ways to turn a switch on, and each Case runs the same sequence through one
    // of them.
    const auto fromMessageThread = [&] (const char* id) { setParameter (processor, id, 1.0f); };
    const auto fromAudioThread = [&] (const char* id)
    {
        // Setting the parameter from another thread and then pumping messages lets any work the
        // editor defers to the message thread finish before the checks.
        std::thread host ([&] { setParameter (processor, id, 1.0f); });
        host.join();
        pumpMessages (20);
    };
    const auto fromTheButton = [&] (const char* id)
    {
        // A click toggles the button, so this only turns the switch on because each case starts
        // with both switches off.
        click (juce::String (id).endsWith ("mute") ? kick.muteButton : kick.soloButton);
    };

    struct Case
    {
        const char* source;
        std::function<void (const char*)> turnOn;
    };

    for (const auto& c : { Case { "host", fromMessageThread }, Case { "host from its audio thread", fromAudioThread },
                           Case { "the page's buttons", fromTheButton } })
    {
        SCOPED_TRACE (c.source);
        // Mute goes on first and solo second: the later one wins and clears the other.
        c.turnOn ("drumkickmute");
        c.turnOn ("drumkicksolo");
        EXPECT_EQ (rig.value ("drumkicksolo"), 1.0f);
        EXPECT_EQ (rig.value ("drumkickmute"), 0.0f);
        EXPECT_FALSE (kick.muteButton.getToggleState());

        c.turnOn ("drumkickmute");
        EXPECT_EQ (rig.value ("drumkicksolo"), 0.0f);
        EXPECT_TRUE (kick.muteButton.getToggleState());
        EXPECT_FALSE (kick.soloButton.getToggleState());
        // Clears the mute so that the next case starts with both off; solo was already cleared
        // when mute went on above.
        setParameter (processor, "drumkickmute", 0.0f);
    }

    click (kick.soloButton);
    EXPECT_EQ (rig.strip(), withHelp ("Kick solo on", "drumkicksolo"));
    // The second click turns solo off again and must leave mute untouched.
    click (kick.soloButton);
    EXPECT_EQ (rig.strip(), withHelp ("Kick solo off", "drumkicksolo"));
    EXPECT_EQ (rig.value ("drumkickmute"), 0.0f) << "solo off changes nothing else";
    click (rig.row (4).muteButton);
    EXPECT_EQ (rig.strip(), withHelp ("Open Hat muted", "drumohatmute"));
    EXPECT_EQ (rig.value ("drumkickmute"), 0.0f);

    // A preset holding both for one lane comes out with one of them.
    auto state = processor.buildStateObject();
    state["params"].getDynamicObject()->setProperty ("drumtommute", true);
    state["params"].getDynamicObject()->setProperty ("drumtomsolo", true);
    processor.applyStateObject (state);
    EXPECT_EQ (rig.value ("drumtommute") + rig.value ("drumtomsolo"), 1.0f);

    // Without an editor nothing enforces it.
    rig.closeEditor();
    // closeEditor runs before these writes, and the sum of 2 shows that the processor by itself
    // allows both flags on.
    setParameter (processor, "drumkickmute", 1.0f);
    setParameter (processor, "drumkicksolo", 1.0f);
    EXPECT_EQ (rig.value ("drumkickmute") + rig.value ("drumkicksolo"), 2.0f);
}

TEST (SettingsPage, SwitchesPolyrhythmPhaseAndChannels)
{
    SettingsRig rig;
    auto& page = rig.page();
    auto& drums = rig.processor->drumProcessor;

    // MIDI In starts on, so one click turns it off and writes 0.
    click (page.midiInSwitch);
    EXPECT_EQ (rig.value ("drummidiin"), 0.0f);
    EXPECT_EQ (rig.strip(), withHelp ("MIDI In: off", "drummidiin"));
    setParameter (*rig.processor, "drumsoundout", 0.0f); // the host's change shows and posts too
    EXPECT_FALSE (page.soundOutSwitch.getToggleState());
    EXPECT_EQ (rig.strip(), withHelp ("Audio Out: off", "drumsoundout"));

    EXPECT_FALSE (page.phaseButton.isVisible());
    click (page.polyrhythmSwitch);
    EXPECT_TRUE (drums.polymeterOn.load());
    EXPECT_TRUE (page.phaseButton.isVisible());
    EXPECT_EQ (page.phaseButton.getButtonText(), "Phase: Sync");
    EXPECT_EQ (rig.strip(), withHelp ("Polyrhythm: on", "action.polyrhythm"));

    // The width is captured so that changing the label from Sync to Drift must not resize the
    // button.
    const auto width = page.phaseButton.getWidth();
    click (page.phaseButton);
    EXPECT_FALSE (drums.polyPhaseSync.load());
    EXPECT_EQ (page.phaseButton.getButtonText(), "Phase: Drift");
    EXPECT_EQ (page.phaseButton.getWidth(), width);
    EXPECT_EQ (rig.strip(), withHelp ("Poly phase: Drift", "action.polyphase"));

    click (page.polyrhythmSwitch);
    EXPECT_FALSE (drums.polymeterOn.load());
    EXPECT_FALSE (page.phaseButton.isVisible());
    EXPECT_FALSE (drums.polyPhaseSync.load()) << "turning polyrhythm off keeps the phase mode";

    // Flags changed elsewhere (a preset) show at the next tick.
    drums.polymeterOn = true;
    // These are atomic flags on the drum processor, not parameters, so the page has to pick them
    // up on its tick.
    drums.polyPhaseSync = true;
    page.timerCallback();
    EXPECT_TRUE (page.polyrhythmSwitch.getToggleState());
    EXPECT_TRUE (page.phaseButton.isVisible());
    EXPECT_EQ (page.phaseButton.getButtonText(), "Phase: Sync");

    auto& channel = rig.row (0).channelBox;
    // Channel 10 is the kick's starting channel; box id 1 is Off and writes 0.
    EXPECT_EQ (channel.getText(), "10");
    channel.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (rig.value ("drumkickmidich"), 0.0f);
    EXPECT_EQ (rig.strip(), withHelp ("Kick MIDI Ch: Off", "drumkickmidich"));
}

TEST (SettingsPage, ThemeButtonShowsTheThemeInUseAfterAnyChange)
{
    SettingsRig rig;
    auto& page = rig.page();
    // Dark is the starting theme because the theme tests set theme 1 again when they finish.
    EXPECT_EQ (page.themeButton.getButtonText(), "Dark");

    // A switch made elsewhere (the screenshot run goes through setTheme).
    rig.editor->setTheme (0);
    EXPECT_EQ (page.themeButton.getButtonText(), "Light");
    EXPECT_EQ (rig.row (0).outputStatus.findColour (juce::Label::textColourId), lightPalette[5]);

    click (page.themeButton);
    EXPECT_EQ (currentPalette, &darkPalette);
    EXPECT_EQ (page.themeButton.getButtonText(), "Dark");
    EXPECT_EQ (rig.strip(), withHelp ("Theme: Dark", "action.theme"));

    click (page.themeButton);
    EXPECT_EQ (currentPalette, &lightPalette);
    EXPECT_EQ (page.themeButton.getButtonText(), "Light");
    EXPECT_EQ (rig.strip(), withHelp ("Theme: Light", "action.theme"));

    // Sets dark again, because the process shares and stores the theme, so later tests start from
    // dark.
    rig.editor->setTheme (1);
    EXPECT_EQ (page.themeButton.getButtonText(), "Dark");
}
