/*
 * Builds the effects page from four sections, each with a title, a mute toggle, a meter and a
 * header knob, plus a row of knobs and combo boxes bound to their parameters through value-tree
 * attachments. The constructor works in a fixed order: controls are styled first, then attached,
 * and only then given change callbacks, so binding posts no hints. A 30 Hz timer copies the
 * effects engine's section mutes back into the toggles and drains each meter's reading into
 * updateMeter, which holds and decays it. resized sets the four band rectangles that layout and
 * paint both read.
 */
#include "editor/tabs/FXTab.h"

#include "editor/PageHelpers.h"
#include "editor/ThemePalette.h"
#include "plugin/BrindleAudioProcessor.h"

namespace
{
// Per-section text: the page title, the name used in help messages, and the word posted when the
// toggle turns on or off.
struct SectionInfo
{
    const char* title;
    const char* messageName;
    const char* wordOn;
    const char* wordOff;
};

// Indexed by section number, so its order must match the section fields in the knob and box tables
// and the per-section arrays.
constexpr std::array<SectionInfo, FXTab::numSections> sectionInfo { {
    { "Delay", "Delay", "muted", "unmuted" },
    { "Reverb", "Reverb", "muted", "unmuted" },
    { "Drive", "Drive", "muted", "unmuted" },
    { "Master Comp", "Comp", "bypassed", "enabled" },
} };

constexpr int compressorSection = 3;
// Compared against getSelectedItemIndex of the mode boxes, so they must match the order of those
// parameters' choice lists.
constexpr int freeDelayModeIndex = 1;
constexpr int shimmerModeIndex = 4, duckedModeIndex = 5, gatedModeIndex = 6;

// A meter whose held value has fallen below a thousandth of its scale shows
// nothing: it settles at 0 rather than creeping through invisible values.
constexpr float smallestShownPosition = 0.001f;
} // namespace

FXTab::FXTab (BrindleAudioProcessor& owner)
    : processor (&owner)
{
    setOpaque (true); // paint fills the whole page: nothing behind it needs painting

    for (int section = 0; section < numSections; ++section)
    {
        makeSectionHeader (section);
        makeSectionToggle (section);
    }

    for (auto& meter : levelMeters)
        addAndMakeVisible (meter);

    // Every knob: its parameter, the message it posts (label, decimals,
    // unit) and, but for the header knobs, its place in the section's row.
    struct Knob
    {
        juce::Slider* knob;
        const char* parameterId;
        const char* text;
        int decimals;
        const char* unit;
        juce::Label* caption;
        const char* captionText;
        int section;
        // A column of -1 marks a header knob: it has a null caption, so it never enters
        // rowControls and is placed by layoutSectionHeader instead.
        int column;
    };

    // Width, shimmer, ducking and gate hold all take reverb column 4, and the delay time knob
    // shares column 1 with the time box; the mode updaters show one of each group at a time, so
    // they never overlap on screen.
    const Knob knobs[] = {
        { &sectionKnobs[0], "drumdelaylevel", "Delay Return: ", 2, "", nullptr, "", 0, -1 },
        { &delayFreeKnob, "drumdelayfree", "Delay Time: ", 0, " ms", &delayFreeLabel, "Time", 0, 1 },
        { &delayFeedbackKnob, "drumdelayfb", "Delay Feedback: ", 2, "", &delayFeedbackLabel, "Feedback", 0, 2 },
        { &delayToneKnob, "drumdelaytone", "Delay Tone: ", 2, "", &delayToneLabel, "Tone", 0, 3 },
        { &sectionKnobs[1], "drumverblevel", "Reverb Return: ", 2, "", nullptr, "", 1, -1 },
        { &reverbSizeKnob, "drumverbsize", "Reverb Size: ", 2, "", &reverbSizeLabel, "Size", 1, 1 },
        { &reverbDecayKnob, "drumverbdecay", "Reverb Decay: ", 2, "", &reverbDecayLabel, "Decay", 1, 2 },
        { &reverbPreDelayKnob, "drumverbpre", "Reverb Pre-delay: ", 0, " ms", &reverbPreDelayLabel, "Pre-delay", 1, 3 },
        { &reverbWidthKnob, "drumverbwidth", "Reverb Width: ", 2, "", &reverbWidthLabel, "Width", 1, 4 },
        { &reverbShimmerKnob, "drumverbshimmer", "Shimmer Amount: ", 2, "", &reverbShimmerLabel, "Amount", 1, 4 },
        { &reverbDuckKnob, "drumverbduck", "Reverb Ducking: ", 2, "", &reverbDuckLabel, "Ducking", 1, 4 },
        { &reverbGateKnob, "drumverbgate", "Reverb Gate Hold: ", 0, " ms", &reverbGateLabel, "Hold", 1, 4 },
        { &sectionKnobs[2], "drumsatmix", "Drive Mix: ", 2, "", nullptr, "", 2, -1 },
        { &driveAmountKnob, "drumsatamt", "Drive Amount: ", 2, "", &driveAmountLabel, "Amount", 2, 1 },
        { &driveCrushKnob, "drumsatcrush", "Drive Crush: ", 2, "", &driveCrushLabel, "Crush", 2, 2 },
        { &driveToneKnob, "drumsattone", "Drive Tone: ", 2, "", &driveToneLabel, "Tone", 2, 3 },
        { &sectionKnobs[3], "drummastercompmix", "Comp Mix: ", 2, "", nullptr, "", 3, -1 },
        { &compAmountKnob, "drummastercomp", "Comp Amount: ", 2, "", &compAmountLabel, "Amount", 3, 0 },
        { &compAttackKnob, "drummastercompatk", "Comp Attack: ", 1, " ms", &compAttackLabel, "Attack", 3, 1 },
        { &compReleaseKnob, "drummastercomprel", "Comp Release: ", 0, " ms", &compReleaseLabel, "Release", 3, 2 },
        { &compRatioKnob, "drummastercompratio", "Comp Ratio: ", 1, ":1", &compRatioLabel, "Ratio", 3, 3 },
    };

    struct Box
    {
        juce::ComboBox* box;
        const char* parameterId;
        const char* text;
        juce::Label* caption;
        const char* captionText;
        int section;
        int column;
    };

    const Box boxes[] = {
        { &delayModeBox, "drumdelaymode", "Delay Mode: ", &delayModeLabel, "Mode", 0, 0 },
        { &delayTimeBox, "drumdelaytime", "Delay Time: ", &delayTimeLabel, "Time", 0, 1 },
        { &reverbModeBox, "drumverbmode", "Reverb Mode: ", &reverbModeLabel, "Mode", 1, 0 },
        { &driveCharacterBox, "drumsatchar", "Drive Character: ", &driveCharacterLabel, "Character", 2, 0 },
    };

    auto& state = processor->parameters;

    for (const auto& entry : knobs)
    {
        entry.knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        entry.knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        addAndMakeVisible (entry.knob);

        if (entry.caption != nullptr)
        {
            entry.caption->setText (entry.captionText, juce::dontSendNotification);
            rowControls.push_back ({ entry.knob, entry.caption, entry.section, entry.column, false });
        }
    }

    for (const auto& entry : boxes)
    {
        // The items must exist before the attachment below is created, since it selects among the
        // box's items; a parameter that is absent or not a choice parameter leaves the box empty.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (entry.parameterId)))
            entry.box->addItemList (choice->choices, 1);

        addAndMakeVisible (entry.box);
        entry.caption->setText (entry.captionText, juce::dontSendNotification);
        rowControls.push_back ({ entry.box, entry.caption, entry.section, entry.column, true });
    }

    for (const auto& row : rowControls)
    {
        row.caption->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (row.caption);
    }

    // Attachments come after the items and styling, and each loads its parameter's current value
    // into the control.
    for (const auto& entry : knobs)
        sliderAttachments.push_back (makeSliderAttachment (state, entry.parameterId, *entry.knob));

    for (const auto& entry : boxes)
        comboAttachments.push_back (makeComboAttachment (state, entry.parameterId, *entry.box));

    // Callbacks come after the attachments, so binding posts nothing.
    for (const auto& entry : knobs)
    {
        auto* knob = entry.knob;
        // The label and unit are copied into juce::String, while parameterId stays a pointer to a
        // string literal, which outlives the lambda. With decimals 0 and unit " ms" a value of 350
        // posts "Delay Time: 350 ms".
        knob->onValueChange = [this, knob, text = juce::String (entry.text), decimals = entry.decimals,
                               unit = juce::String (entry.unit), parameterId = entry.parameterId]
        {
            postValueHint (*this, *knob, text + juce::String (knob->getValue(), decimals) + unit, parameterId);
        };
    }

    for (const auto& entry : boxes)
    {
        auto* box = entry.box;
        box->onChange = [this, box, text = juce::String (entry.text), parameterId = entry.parameterId]
        {
            // A mode change first updates which controls are visible, then posts its message like
            // any other box.
            if (box == &delayModeBox)
                updateDelayModeControls();
            else if (box == &reverbModeBox)
                updateReverbModeControls();

            postHelpMessage (*this, text + box->getText(), parameterId);
        };
    }

    applyColours();
    // onChange was still unset when the attachments loaded the modes, so visibility is derived
    // here from the loaded values.
    updateDelayModeControls();
    updateReverbModeControls();
    startTimerHz (30);
}

std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>
    FXTab::makeComboAttachment (juce::AudioProcessorValueTreeState& state, const char* parameterId, juce::ComboBox& box)
{
    return std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, parameterId, box);
}

void FXTab::makeSectionHeader (int section)
{
    auto& title = sectionTitles[(size_t) section];
    title.setText (sectionInfo[(size_t) section].title, juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centredLeft);
    title.setFont (juce::Font (juce::FontOptions (15.0f, juce::Font::bold)));
    addAndMakeVisible (title);
}

void FXTab::makeSectionToggle (int section)
{
    auto& button = sectionMuteButtons[(size_t) section];
    button.setButtonText ("M");
    button.setClickingTogglesState (true);
    // The toggle starts from the engine's flag without notification, so opening the page does not
    // post a message.
    button.setToggleState (processor->fxProcessor.sectionMuted[(size_t) section].load(), juce::dontSendNotification);
    button.onClick = [this, section] { onSectionToggled (section); };
    addAndMakeVisible (button);
}

void FXTab::onSectionToggled (int section)
{
    const bool on = sectionMuteButtons[(size_t) section].getToggleState();
    // Writes straight into the engine's atomic flag; the timer reads it back each tick, so engine
    // and button stay in step.
    processor->fxProcessor.sectionMuted[(size_t) section].exchange (on);

    const auto& info = sectionInfo[(size_t) section];
    // Turning the comp toggle on posts "Comp bypassed"; turning delay off posts "Delay unmuted".
    postHelpMessage (*this, juce::String (info.messageName) + " " + (on ? info.wordOn : info.wordOff), "action.fxmute");
}

void FXTab::updateDelayModeControls()
{
    // Only the free mode shows the time knob; every other mode, including no selection, shows the
    // time box in the same column.
    const bool free = delayModeBox.getSelectedItemIndex() == freeDelayModeIndex;
    delayTimeBox.setVisible (! free);
    delayTimeLabel.setVisible (! free);
    delayFreeKnob.setVisible (free);
    delayFreeLabel.setVisible (free);
}

void FXTab::updateReverbModeControls()
{
    const auto mode = reverbModeBox.getSelectedItemIndex();
    // Width shows for modes below shimmer or above gated, and also for no selection (index -1);
    // modes 4, 5 and 6 each show their own knob instead.
    const bool width = mode < shimmerModeIndex || mode > gatedModeIndex;

    reverbWidthKnob.setVisible (width);
    reverbWidthLabel.setVisible (width);
    reverbShimmerKnob.setVisible (mode == shimmerModeIndex);
    reverbShimmerLabel.setVisible (mode == shimmerModeIndex);
    reverbDuckKnob.setVisible (mode == duckedModeIndex);
    reverbDuckLabel.setVisible (mode == duckedModeIndex);
    reverbGateKnob.setVisible (mode == gatedModeIndex);
    reverbGateLabel.setVisible (mode == gatedModeIndex);
}

//==============================================================================
void FXTab::timerCallback()
{
    auto& fx = processor->fxProcessor;

    // A state load clears the mutes: the buttons follow within a tick.
    for (size_t section = 0; section < (size_t) numSections; ++section)
        sectionMuteButtons[section].setToggleState (fx.sectionMuted[section].load(), juce::dontSendNotification);

    // exchange reads and clears each value in one step, so each tick sees only what the engine
    // wrote since the last one.
    updateMeter (0, fx.delayMeter.exchange (0.0f));
    updateMeter (1, fx.reverbMeter.exchange (0.0f));
    updateMeter (2, fx.driveMeter.exchange (0.0f));
    updateMeter (3, fx.compMeter.exchange (0.0f));
}

// The held value falls by 0.85 per tick unless a new peak lifts it; only a
// meter whose held value moved is repainted.
void FXTab::updateMeter (int section, float reading)
{
    auto& shown = shownMeterValues[(size_t) section];
    // Peak hold with decay: a held 1.0 meeting a reading of 0.2 becomes max(0.85, 0.2) = 0.85, and
    // after n silent ticks it is 0.85^n.
    auto value = juce::jmax (shown * 0.85f, reading);

    const auto position = [section] (float v)
    {
        // The compressor's value maps linearly over 0 to 20, so 5 gives a position of 0.25; the
        // other meters go through gainToMeterPosition.
        return section == compressorSection ? juce::jlimit (0.0f, 1.0f, v / 20.0f) : gainToMeterPosition (v);
    };

    if (position (value) < smallestShownPosition)
        value = 0.0f;

    // Once a meter has settled at 0 and its readings stay 0, nothing is repainted.
    if (juce::exactlyEqual (value, shown))
        return;

    shown = value;
    auto& meter = levelMeters[(size_t) section];
    meter.level = position (value);
    meter.repaint();
}

//==============================================================================
void FXTab::applyColours()
{
    const auto& palette = *currentPalette;

    for (auto& title : sectionTitles)
        title.setColour (juce::Label::textColourId, palette[6]);

    for (const auto& row : rowControls)
        row.caption->setColour (juce::Label::textColourId, palette[6]);

    for (auto& button : sectionMuteButtons)
    {
        button.setColour (juce::TextButton::buttonColourId, palette[3]);
        // The on colour is fixed and does not follow the palette.
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffc24a4a));
        button.setColour (juce::TextButton::textColourOffId, palette[6]);
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }
}

void FXTab::lookAndFeelChanged()
{
    // currentPalette is read again in applyColours, so a theme switch reaches every label and
    // button here.
    applyColours();
    repaint();
}

void FXTab::paint (juce::Graphics& g)
{
    const auto& palette = *currentPalette;

    {
        // The bands cover most of the page: fill only around them (2 px
        // inside their edges keeps the rounded corners on the background).
        juce::Graphics::ScopedSaveState state (g);
        for (const auto& band : sectionBounds)
            g.excludeClipRegion (band.reduced (2));
        g.fillAll (palette[0]);
    }

    // Drawn after the saved state is restored, so each panel covers its whole band, including the
    // 2 px edge left inside the fill.
    for (const auto& band : sectionBounds)
        drawPanel (g, palette, band);
}

void FXTab::resized()
{
    for (int section = 0; section < numSections; ++section)
    {
        // Bands are 116 px tall every 126 px from y = 10: tops at 10, 136, 262 and 388. The
        // rectangle is stored before the layout calls because both read it.
        sectionBounds[(size_t) section] = { 16, 10 + 126 * section, getWidth() - 32, 116 };
        layoutSectionHeader (section);
        layoutSectionRow (section);
    }
}

void FXTab::layoutSectionHeader (int section)
{
    const auto band = sectionBounds[(size_t) section];
    const int bx = band.getX(), by = band.getY();

    sectionTitles[(size_t) section].setBounds (bx + 14, by + 38, 62, 40);
    levelMeters[(size_t) section].setBounds (bx + 90, by + 16, 14, 83);
    sectionKnobs[(size_t) section].setBounds (bx + 118, by + 25, 36, 36);
    sectionMuteButtons[(size_t) section].setBounds (bx + 122, by + 67, 28, 24);
}

void FXTab::layoutSectionRow (int section)
{
    const int by = sectionBounds[(size_t) section].getY();
    // The page width minus 250 is split into five columns: at width 1012 each column is 152 px, a
    // box is 109 px, and column 4 starts at x = 180 + 4 × 162 = 828.
    const int columnWidth = (getWidth() - 250) / 5;
    const int boxWidth = columnWidth * 72 / 100;

    for (const auto& row : rowControls)
    {
        if (row.section != section)
            continue;

        const int x = 180 + row.column * (columnWidth + 10);

        if (row.isBox)
            row.control->setBounds (x + (columnWidth - boxWidth) / 2, by + 36, boxWidth, 26);
        else
            row.control->setBounds (x + (columnWidth - 70) / 2, by + 14, 70, 70);

        row.caption->setBounds (x, by + 86, columnWidth, 16);
    }
}
