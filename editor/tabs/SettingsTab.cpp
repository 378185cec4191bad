/*
 * Builds the settings page and keeps it in step with the processor. The host switches, mute, solo,
 * MIDI channel and output boxes are bound to parameters by attachments, and their extra handlers
 * only post help messages or refresh status. The polyrhythm switch and phase button are not
 * parameters: they write the drum processor's atomics directly. The note stepper has no attachment
 * either: onMidiNoteChange writes the parameter, and refreshRouting (run at 10 Hz and after an
 * output change) copies it back so host changes show. Layout uses fixed pixel positions; colours
 * come from the current palette and are reapplied on every look-and-feel change.
 */
#include "editor/tabs/SettingsTab.h"

#include "editor/BrindleAudioProcessorEditor.h"
#include "editor/PageHelpers.h"
#include "editor/ThemePalette.h"
#include "plugin/BrindleAudioProcessor.h"
#include "plugin/ParameterLayout.h"

#include <cmath>

namespace
{
const juce::String notEnabledTip ("The host has not enabled this output. Its direct audio is silent until enabled.");
const juce::String enabledTip ("Stereo output. Connect this output in your host.");

juce::Font plainFont()
{
    return juce::Font (juce::FontOptions (15.0f));
}

juce::Font boldFont()
{
    return juce::Font (juce::FontOptions (15.0f, juce::Font::bold));
}

// Measured in the 15 px plain font; used to size the footer links and the phase button.
int textWidth (const juce::String& text)
{
    return (int) juce::GlyphArrangement::getStringWidth (plainFont(), text);
}

juce::String noteName (int note)
{
    // Sharps, with middle C as octave 4: 60 gives "C4", 61 "C#4".
    return juce::MidiMessage::getMidiNoteName (note, true, true, 4);
}

void setUpLink (juce::HyperlinkButton& link, const juce::String& text, const char* address)
{
    link.setButtonText (text);
    link.setURL (juce::URL (address));
    link.setFont (juce::Font (juce::FontOptions (15.0f).withUnderline (true)), false,
                  juce::Justification::centredLeft);
}
} // namespace

SettingsTab::SettingsTab (BrindleAudioProcessor& owner)
    : processor (owner)
{
    auto& state = processor.parameters;
    auto& drums = processor.drumProcessor;

    // Returns the attachment so the caller owns it; the parameter id doubles as the help key of
    // the click message.
    const auto bindSwitch = [this, &state] (juce::ToggleButton& toggle, const char* parameterId)
    {
        toggle.onClick = [this, &toggle, parameterId] { postSwitch (toggle, parameterId); };
        addAndMakeVisible (toggle);
        return std::make_unique<ButtonAttachment> (state, parameterId, toggle);
    };

    midiInAttachment = bindSwitch (midiInSwitch, "drummidiin");
    midiOutAttachment = bindSwitch (midiOutSwitch, "drummidiout");
    soundOutAttachment = bindSwitch (soundOutSwitch, "drumsoundout");

    // Read from the processor's atomic rather than a parameter; the timer keeps it in step
    // afterwards.
    polyrhythmSwitch.setToggleState (drums.polymeterOn.load(), juce::dontSendNotification);
    polyrhythmSwitch.onClick = [this] { onPolyrhythmClicked(); };
    addAndMakeVisible (polyrhythmSwitch);

    phaseButton.setButtonText (phaseText());
    phaseButton.onClick = [this] { onPhaseClicked(); };
    // Added hidden; it shows only while polyrhythm is on.
    addChildComponent (phaseButton);
    phaseButton.setVisible (drums.polymeterOn.load());

    // The standalone build hides the three host switches, and resized gives them no bounds there.
    if (processor.isStandalone())
        for (auto* toggle : { &midiInSwitch, &midiOutSwitch, &soundOutSwitch })
            toggle->setVisible (false);

    routingTitle.setText ("Routing", juce::dontSendNotification);
    routingTitle.setJustificationType (juce::Justification::centredLeft);
    routingTitle.setFont (boldFont());
    addAndMakeVisible (routingTitle);

    themeCaption.setText ("Theme", juce::dontSendNotification);
    themeCaption.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (themeCaption);

    themeButton.onClick = [this] { onThemeClicked(); };
    addAndMakeVisible (themeButton);

    for (int lane = 0; lane < numLanes; ++lane)
        buildLaneRow (lane);

    setUpLink (manualLink, "read the manual", manualAddress);
    manualLink.onClick = [this] { postHelpMessage (*this, "Opening manual...", "action.manual"); };
    addAndMakeVisible (manualLink);

    setUpLink (makerLink, "Discover more nice things from Corvane Audio", makerAddress);
    makerLink.onClick = [this] { postHelpMessage (*this, "Opening Corvane Audio...", "action.corvane"); };
    addAndMakeVisible (makerLink);

    linkSeparator.setText ("or", juce::dontSendNotification);
    linkSeparator.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (linkSeparator);

    applyColours();
    // Fills the status labels and note names before the first timer tick.
    refreshRouting();
    startTimerHz (10);
}

SettingsTab::~SettingsTab()
{
    // Stops the timer in the body so no refresh runs while the member rows are being destroyed,
    // which happens before the Timer base goes.
    stopTimer();
}

void SettingsTab::buildLaneRow (int lane)
{
    auto& row = rows[(size_t) lane];
    const auto& info = laneTable[(size_t) lane];
    auto& state = processor.parameters;
    const bool standalone = processor.isStandalone();

    row.name.setText (info.displayName, juce::dontSendNotification);
    row.name.setJustificationType (juce::Justification::centredLeft);
    row.name.setFont (boldFont());
    addAndMakeVisible (row.name);

    for (auto [caption, text] : { std::pair (&row.channelCaption, "Ch"), std::pair (&row.noteCaption, "Note"),
                                  std::pair (&row.outputCaption, "Audio Out") })
    {
        caption->setText (text, juce::dontSendNotification);
        caption->setJustificationType (juce::Justification::centredRight);
        addAndMakeVisible (*caption);
    }

    row.noteName.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (row.noteName);

    // Null when the parameter is missing or not an int parameter; the note controls are then left
    // untouched by the refresh and change handlers.
    row.noteParameter = dynamic_cast<juce::AudioParameterInt*> (state.getParameter (laneParamId (info.id, "midinote")));

    // Item ids start at 1 because a ComboBox treats id 0 as no selection, so channel 16 has id 17.
    row.channelBox.addItem ("Off", 1);
    for (int channel = 1; channel <= 16; ++channel)
        row.channelBox.addItem (juce::String (channel), channel + 1);
    addAndMakeVisible (row.channelBox);
    row.channelAttachment = std::make_unique<ComboBoxAttachment> (state, laneParamId (info.id, "midich"), row.channelBox);
    row.channelBox.onChange = [this, lane] { onMidiChannelChange (lane); };

    row.outputParameter = dynamic_cast<juce::AudioParameterInt*> (state.getParameter (laneParamId (info.id, "audioout")));
    // Nine buses with ids equal to the bus number, the first being the main output.
    row.outputBox.addItem ("1 (Main)", 1);
    for (int bus = 2; bus <= 9; ++bus)
        row.outputBox.addItem (juce::String (bus), bus);
    addAndMakeVisible (row.outputBox);
    row.outputAttachment = std::make_unique<ComboBoxAttachment> (state, laneParamId (info.id, "audioout"), row.outputBox);
    row.outputBox.onChange = [this, lane] { onLaneOutputChange (lane); };

    row.outputStatus.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (row.outputStatus);

    // Every lane runs on the main output in the standalone build.
    if (standalone)
        for (auto* control : { static_cast<juce::Component*> (&row.outputCaption),
                               static_cast<juce::Component*> (&row.outputBox),
                               static_cast<juce::Component*> (&row.outputStatus) })
            control->setVisible (false);

    // The stepper's default is the parameter's default mapped from 0–1 into its real range and
    // rounded.
    row.noteStepper.setRange (0.0, 127.0, 1.0);
    if (row.noteParameter != nullptr)
    {
        const auto& parameter = static_cast<const juce::RangedAudioParameter&> (*row.noteParameter);
        row.noteStepper.setValue (row.noteParameter->get(), false);
        row.noteStepper.defaultValue = std::round (parameter.convertFrom0to1 (parameter.getDefaultValue()));
    }
    row.noteStepper.onChange = [this, lane] (double value) { onMidiNoteChange (lane, value); };
    addAndMakeVisible (row.noteStepper);

    for (auto* button : { &row.muteButton, &row.soloButton })
    {
        // Toggling buttons, so the attachments and the click handlers see the new on or off state.
        button->setClickingTogglesState (true);
        addAndMakeVisible (*button);
    }

    row.muteAttachment = std::make_unique<ButtonAttachment> (state, laneParamId (info.id, "mute"), row.muteButton);
    row.soloAttachment = std::make_unique<ButtonAttachment> (state, laneParamId (info.id, "solo"), row.soloButton);

    // The attachments click the buttons for host and preset changes too, so
    // the exclusion holds whatever turned one of them on.
    row.muteButton.onClick = [this, lane] { onMuteClicked (lane); };
    row.soloButton.onClick = [this, lane] { onSoloClicked (lane); };
}

//==============================================================================
void SettingsTab::updateThemeButton (int theme)
{
    themeButton.setButtonText (theme <= 0 ? "Light" : "Dark");
}

bool SettingsTab::isLaneMapped (int lane) const
{
    // The parameter itself, not the processor's raw copy of it: when the host
    // moves the bus, the box's callback runs before that copy is updated.
    const auto* bus = rows[(size_t) lane].outputParameter;
    // The bus value, clamped to 0–8, picks one bit of the host's active-bus mask: value 2 with
    // mask 0b101 tests bit 2, which is set, so the lane is mapped.
    const int index = bus != nullptr ? juce::jlimit (0, 8, bus->get()) : processor.laneOutputBus (lane);
    return ((processor.activeBusMask.load() >> index) & 1) != 0;
}

juce::String SettingsTab::phaseText() const
{
    return processor.drumProcessor.polyPhaseSync.load() ? "Phase: Sync" : "Phase: Drift";
}

void SettingsTab::refreshRouting()
{
    for (int lane = 0; lane < numLanes; ++lane)
    {
        auto& row = rows[(size_t) lane];
        const bool mapped = isLaneMapped (lane);

        // A mapped lane shows no status text; only unmapped lanes show "Not Mapped".
        row.outputStatus.setText (mapped ? juce::String() : juce::String ("Not Mapped"), juce::dontSendNotification);
        row.outputStatus.setTooltip (notEnabledTip);
        row.outputBox.setTooltip (mapped ? enabledTip : notEnabledTip);

        if (row.noteParameter == nullptr)
            continue;

        const auto note = row.noteParameter->get();
        // Compared as an int so the stepper is only updated when the parameter really moved, e.g.
        // by the host.
        if ((int) row.noteStepper.getValue() != note)
            row.noteStepper.setValue (note, false);

        row.noteName.setText (noteName (note), juce::dontSendNotification);
    }

    const bool polyrhythm = processor.drumProcessor.polymeterOn.load();
    // Both polyrhythm controls are written only on a real difference, since this runs ten times a
    // second.
    if (polyrhythmSwitch.getToggleState() != polyrhythm)
        polyrhythmSwitch.setToggleState (polyrhythm, juce::dontSendNotification);
    phaseButton.setVisible (polyrhythm);

    if (const auto text = phaseText(); phaseButton.getButtonText() != text)
        phaseButton.setButtonText (text);
}

void SettingsTab::timerCallback()
{
    refreshRouting();
}

//==============================================================================
void SettingsTab::postSwitch (juce::ToggleButton& toggle, const char* helpKey)
{
    // E.g. "MIDI In: on", keyed by the parameter id.
    postHelpMessage (*this, toggle.getButtonText() + (toggle.getToggleState() ? ": on" : ": off"), helpKey);
}

void SettingsTab::onPolyrhythmClicked()
{
    const bool on = polyrhythmSwitch.getToggleState();
    // The phase button is shown or hidden at once rather than at the next timer tick.
    processor.drumProcessor.polymeterOn.exchange (on);
    phaseButton.setVisible (on);
    postHelpMessage (*this, on ? "Polyrhythm: on" : "Polyrhythm: off", "action.polyrhythm");
}

void SettingsTab::onPhaseClicked()
{
    auto& phaseSync = processor.drumProcessor.polyPhaseSync;
    const bool wasSync = phaseSync.load();
    // Flips the atomic; the text follows the old value, so a sync phase becomes "Phase: Drift".
    phaseSync.exchange (! wasSync);
    phaseButton.setButtonText (wasSync ? "Phase: Drift" : "Phase: Sync");
    postHelpMessage (*this, wasSync ? "Poly phase: Drift" : "Poly phase: Sync", "action.polyphase");
}

void SettingsTab::onThemeClicked()
{
    // Outside an editor there is no theme to set, so the click does nothing.
    auto* editor = findEditor (*this);
    if (editor == nullptr)
        return;

    // The button names the theme in use; it follows the switch through lookAndFeelChanged.
    const bool dark = themeButton.getButtonText() == "Light";
    // Text "Light" selects theme 1 (dark); any other text selects theme 0.
    editor->setTheme (dark ? 1 : 0);
    postHelpMessage (*this, juce::String ("Theme: ") + (dark ? "Dark" : "Light"), "action.theme");
}

void SettingsTab::onMidiChannelChange (int lane)
{
    const auto& info = laneTable[(size_t) lane];
    // Posts e.g. "<lane name> MIDI Ch: Off", keyed by that lane's channel parameter id.
    postHelpMessage (*this, juce::String (info.displayName) + " MIDI Ch: " + rows[(size_t) lane].channelBox.getText(),
                     laneParamId (info.id, "midich").toRawUTF8());
}

void SettingsTab::onLaneOutputChange (int lane)
{
    // Refreshes every row now so status and tooltips show the new bus without waiting for the
    // timer.
    refreshRouting();

    const auto& info = laneTable[(size_t) lane];
    auto text = juce::String (info.displayName) + " Audio Out: " + rows[(size_t) lane].outputBox.getText();
    // A bus the host has not enabled gets a hint appended to the message.
    if (! isLaneMapped (lane))
        text << " Not Mapped. Enable this output in your host.";

    postHelpMessage (*this, text, laneParamId (info.id, "audioout").toRawUTF8());
}

void SettingsTab::onMidiNoteChange (int lane, double value)
{
    auto& row = rows[(size_t) lane];
    if (row.noteParameter == nullptr)
        return;

    // The stepper's double is truncated to a note; assigning the int parameter notifies the host.
    const auto note = (int) value;
    *row.noteParameter = note;
    row.noteName.setText (noteName (note), juce::dontSendNotification); // not only at the next tick

    const auto& info = laneTable[(size_t) lane];
    postHelpMessage (*this, juce::String (info.displayName) + " MIDI Note: " + juce::String (note) + " (" + noteName (note) + ")",
                     laneParamId (info.id, "midinote").toRawUTF8());
}

void SettingsTab::onMuteClicked (int lane)
{
    // Hands the new toggle state to the shared mute handler along with the parameter state.
    laneMuteChanged (*this, processor.parameters, lane, rows[(size_t) lane].muteButton.getToggleState());
}

void SettingsTab::onSoloClicked (int lane)
{
    // Same for solo, through the shared solo handler.
    laneSoloChanged (*this, processor.parameters, lane, rows[(size_t) lane].soloButton.getToggleState());
}

//==============================================================================
void SettingsTab::applyColours()
{
    const auto& palette = *currentPalette;

    for (auto* toggle : { &midiInSwitch, &midiOutSwitch, &soundOutSwitch, &polyrhythmSwitch })
        toggle->setColour (juce::ToggleButton::textColourId, palette[6]);

    for (auto* label : { &routingTitle, &themeCaption, &linkSeparator })
        label->setColour (juce::Label::textColourId, palette[6]);

    for (auto& row : rows)
    {
        for (auto* label : { &row.name, &row.channelCaption, &row.outputCaption, &row.noteCaption })
            label->setColour (juce::Label::textColourId, palette[6]);

        row.outputStatus.setColour (juce::Label::textColourId, palette[5]);
        row.noteName.setColour (juce::Label::textColourId, palette[9]);

        // Mute uses a fixed colour whatever the theme, solo a palette entry; both get white text
        // when on.
        for (auto [button, onColour] : { std::pair (&row.muteButton, juce::Colour (0xffc24a4a)),
                                         std::pair (&row.soloButton, palette[8]) })
        {
            button->setColour (juce::TextButton::buttonColourId, palette[3]);
            button->setColour (juce::TextButton::buttonOnColourId, onColour);
            button->setColour (juce::TextButton::textColourOffId, palette[6]);
            button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        }
    }

    for (auto* link : { &manualLink, &makerLink })
        link->setColour (juce::HyperlinkButton::textColourId, palette[5]);
}

void SettingsTab::lookAndFeelChanged()
{
    applyColours();

    // The editor sends this on every theme change, whoever made it.
    updateThemeButton (currentPalette->dark);
    // Repaints so the panels and background take the new palette.
    repaint();
}

void SettingsTab::paint (juce::Graphics& g)
{
    const auto& palette = *currentPalette;
    g.fillAll (palette[0]);

    // The three bands come from resized; before the first layout they are empty.
    for (const auto& band : { headerBounds, routingBounds, footerBounds })
        drawPanel (g, palette, band);
}

void SettingsTab::resized()
{
    const int width = getWidth();
    // Bands keep 16 px on each side: a width of 900 gives bands 868 wide.
    const int bandWidth = width - 32;

    headerBounds = { 16, 10, bandWidth, 46 };
    routingBounds = { 16, 66, bandWidth, 418 };
    footerBounds = { 16, 494, bandWidth, 46 };

    themeCaption.setBounds (32, 19, 54, 28);
    themeButton.setBounds (94, 19, 80, 28);

    // In a plugin the host switches take 254 to 664, so the polyrhythm switch moves on to 744.
    int x = 254;
    if (! processor.isStandalone())
    {
        midiInSwitch.setBounds (254, 19, 110, 28);
        midiOutSwitch.setBounds (404, 19, 110, 28);
        soundOutSwitch.setBounds (554, 19, 110, 28);
        x = 744;
    }

    polyrhythmSwitch.setBounds (x, 19, 110, 28);
    // As wide as its longer text, so the button keeps its size when it flips.
    phaseButton.setBounds (x + 126, 19, juce::jmax (100, textWidth ("Phase: Drift") + 24), 28);

    routingTitle.setBounds (32, 80, 300, 28);

    for (int lane = 0; lane < numLanes; ++lane)
    {
        auto& row = rows[(size_t) lane];
        // Rows sit 44 px apart from y = 122 (lane 2 at 210), with 28 px controls centred 6 px down
        // in each 40 px row.
        const int r = 122 + 44 * lane;

        row.name.setBounds (32, r, 110, 40);
        row.muteButton.setBounds (154, r + 6, 28, 28);
        row.soloButton.setBounds (188, r + 6, 28, 28);
        row.channelCaption.setBounds (240, r, 30, 40);
        row.channelBox.setBounds (270, r + 6, 80, 28);
        row.noteCaption.setBounds (374, r, 44, 40);
        row.noteStepper.setBounds (418, r + 6, 90, 28);
        row.noteName.setBounds (520, r, 60, 40);
        row.outputCaption.setBounds (592, r, 76, 40);
        row.outputBox.setBounds (668, r + 6, 80, 28);
        row.outputStatus.setBounds (772, r, 100, 40);
    }

    const int makerWidth = textWidth (makerLink.getButtonText()) + 4;
    const int separatorWidth = textWidth (linkSeparator.getText()) + 12;
    const int manualWidth = textWidth (manualLink.getButtonText()) + 4;
    // Centres maker link, separator and manual link with two 6 px gaps inside the footer band:
    // band 868 with widths 300, 28 and 120 gives x0 = (868 - 460) / 2 + 16 = 220.
    const int x0 = (bandWidth - makerWidth - separatorWidth - manualWidth - 12) / 2 + 16;

    makerLink.setBounds (x0, 503, makerWidth, 28);
    linkSeparator.setBounds (x0 + makerWidth + 6, 503, separatorWidth, 28);
    manualLink.setBounds (x0 + makerWidth + 6 + separatorWidth + 6, 503, manualWidth, 28);
}
