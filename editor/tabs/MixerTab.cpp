/*
 * Builds the mixer page from one routine per strip: getStrip maps a strip index to pointers into
 * the page's member controls, and the build, the view switch, the colouring and the layout all
 * loop over strips through it, skipping the pan, mute and solo pointers that are null on the
 * master. Each slider and button is bound to its parameter by an attachment the page owns, and the
 * value-hint handlers are added only after that binding. A 30 Hz timer drains the processor's
 * published meter peaks into decaying held levels on the faders. paint and resized place the
 * strips on the same grid, each strip (getWidth() - 112) / 9 px wide.
 */
#include "editor/tabs/MixerTab.h"

#include "editor/PageHelpers.h"
#include "editor/ThemePalette.h"
#include "plugin/BrindleAudioProcessor.h"
#include "plugin/ParameterLayout.h"
#include "plugin/VolumeCurves.h"

#include <cmath>

namespace
{
using SliderAttachments = std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>>;

// One decimal with a sign; a value that rounds to zero reads "+0.0", never "-0.0".
juce::String signedOneDecimal (double value)
{
    // Rounding happens before the sign test: -0.04 rounds to -0.0, which compares >= 0.0 and
    // prints "+0.0" through std::abs; -2.36 becomes -2.4 and prints "-2.4"; 3.0 prints "+3.0".
    const auto rounded = std::round (value * 10.0) / 10.0;
    return rounded >= 0.0 ? "+" + juce::String (std::abs (rounded), 1) : juce::String (rounded, 1);
}

juce::String signedDecibels (double value) { return signedOneDecimal (value) + " dB"; }
juce::String twoDecimals (double value) { return juce::String (value, 2); }
// The volume hints pass the parameter value through the lane or master gain curve and format the
// resulting gain in decibels.
juce::String laneVolumeText (double value) { return MixerTab::formatDecibels (laneVolumeGain ((float) value)); }
juce::String masterVolumeText (double value) { return MixerTab::formatDecibels (masterVolumeGain ((float) value)); }

juce::String panText (double value)
{
    // Values within half a hundredth of zero read "C"; any other value shows its side and its
    // rounded percentage, so -0.25 gives "L 25" and 0.006 gives "R 1".
    if (std::abs (value) < 0.005)
        return "C";

    return juce::String (value < 0.0 ? "L " : "R ") + juce::String (std::lround (std::abs (value) * 100.0));
}

void setUpKnob (juce::Component& page, juce::Slider& knob, bool visible)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // addChildComponent leaves visibility to the caller, so the FX knobs and captions can be added
    // hidden and shown later by setMixerView.
    page.addChildComponent (knob);
    knob.setVisible (visible);
}

void setUpCaption (juce::Component& page, juce::Label& caption, const juce::String& text, bool visible)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    page.addChildComponent (caption);
    caption.setVisible (visible);
}

void setUpFader (juce::Component& page, MeterFader& fader)
{
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    page.addAndMakeVisible (fader);
}

// A double-click or an Alt-click returns the control to its parameter's default.
void setDefaultOnDoubleClick (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, juce::Slider& slider)
{
    // getDefaultValue is normalised, so it is converted to the real range the slider works in; an
    // id with no parameter leaves the slider with no return value.
    if (auto* parameter = state.getParameter (parameterId))
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
}

// Every knob and fader echoes its value, but only while the user touches it.
void postValueChanges (juce::Component& page, juce::Slider& slider, const juce::String& label,
                       const juce::String& parameterId, juce::String (*valueText) (double))
{
    // The lambda holds references to the page and the slider, which are the page and one of its
    // members. It copies the label, the id and the formatter, so each hint is rebuilt from the
    // slider's current value.
    slider.onValueChange = [&page, &slider, label, parameterId, valueText]
    {
        postValueHint (page, slider, label + valueText (slider.getValue()), parameterId.toRawUTF8());
    };
}
} // namespace

MixerTab::MixerTab (BrindleAudioProcessor& owner)
    : processor (owner)
{
    setOpaque (true); // paint fills the whole page: nothing behind it needs painting

    // Every strip must exist before setMixerView and applyColours run, because they walk each
    // strip's controls and the page's child labels.
    for (int strip = 0; strip < numStrips; ++strip)
        buildStrip (strip);

    // fxView starts false, so this call counts as a change: the page opens in the FX view and
    // posts the view message once during construction.
    setMixerView (true);
    applyColours();
    startTimerHz (30);
}

MixerTab::StripControls MixerTab::getStrip (int strip)
{
    // The master has no pan, mute or solo, so those four pointers are null; callers test the
    // binding's slider, muteButton or panKnob before they use them.
    if (strip == numLanes)
        return { &masterFader, &masterNameLabel, &masterVolLabel, &masterViewButton,
                 { &masterHighKnob, &masterMidKnob, &masterLowKnob },
                 { &masterHighLabel, &masterMidLabel, &masterLowLabel },
                 { &masterDelaySendKnob, &masterVerbSendKnob, &masterDriveKnob },
                 { &masterDelayLabel, &masterVerbLabel, &masterDriveLabel },
                 nullptr, nullptr, nullptr, nullptr };

    // Any other index goes unchecked into the lane arrays, so it must lie in 0 to numLanes - 1.
    const auto i = (size_t) strip;
    return { &laneFaders[i], &nameLabels[i], &volLabels[i], &viewButtons[i],
             { &highKnobs[i], &midKnobs[i], &lowKnobs[i] },
             { &highLabels[i], &midLabels[i], &lowLabels[i] },
             { &delaySendKnobs[i], &verbSendKnobs[i], &driveKnobs[i] },
             { &delayLabels[i], &verbLabels[i], &driveLabels[i] },
             &panKnobs[i], &panLabels[i], &muteButtons[i], &soloButtons[i] };
}

void MixerTab::bindSlider (juce::Slider& slider, const juce::String& parameterId, SliderAttachments& attachments)
{
    // The attachment is kept in the given vector, so the binding lasts as long as the page; the
    // double-click default reads the same parameter id.
    attachments.push_back (makeSliderAttachment (processor.parameters, parameterId.toRawUTF8(), slider));
    setDefaultOnDoubleClick (processor.parameters, parameterId, slider);
}

void MixerTab::buildStrip (int strip)
{
    const bool master = strip == numLanes;
    const auto controls = getStrip (strip);
    const juce::String captions[] = { "High", "Mid", "Low" };
    const juce::String fxCaptions[] = { "Delay", "Verb", "Drive" };

    // The strip heading uses the lane's short label, while the value hints use its display name.
    controls.nameLabel->setText (master ? juce::String ("Master") : juce::String (laneTable[(size_t) strip].shortLabel),
                                 juce::dontSendNotification);
    controls.nameLabel->setJustificationType (juce::Justification::centred);
    controls.nameLabel->setFont (juce::Font (juce::FontOptions (15.0f, juce::Font::bold)));
    addAndMakeVisible (controls.nameLabel);

    for (size_t k = 0; k < 3; ++k)
    {
        // EQ knobs start shown and FX knobs hidden; the constructor's setMixerView call then sets
        // the view that is actually used.
        setUpKnob (*this, *controls.eqKnobs[k], true);
        setUpCaption (*this, *controls.eqLabels[k], captions[k], true);
        setUpKnob (*this, *controls.fxKnobs[k], false);
        setUpCaption (*this, *controls.fxLabels[k], fxCaptions[k], false);
    }

    // Any strip's view button flips the view of the whole page, not only its own strip.
    controls.viewButton->onClick = [this] { onViewClicked(); };
    addAndMakeVisible (controls.viewButton);

    if (! master)
    {
        setUpKnob (*this, *controls.panKnob, true);
        setUpCaption (*this, *controls.panLabel, "Pan", true);

        for (auto* button : { controls.muteButton, controls.soloButton })
        {
            button->setButtonText (button == controls.muteButton ? "M" : "S");
            // Toggling on click lets each button hold the on or off state that its attachment
            // keeps in step with the mute or solo parameter.
            button->setClickingTogglesState (true);
            addAndMakeVisible (button);
        }
    }

    setUpFader (*this, *controls.fader);
    setUpCaption (*this, *controls.volLabel, "Vol", true);

    // Sliders in the order fader, pan, Low, Mid, High, Delay, Verb, Drive;
    // the texts are those the value hints post.
    struct Binding
    {
        juce::Slider* slider;
        const char* suffix;
        const char* masterId;
        const char* text;
        juce::String (*valueText) (double);
    };

    // The eqKnobs array runs High, Mid, Low, so index 2 is Low. Pan has no master id; on the
    // master its slider is null and the row is skipped, so that null id is never read.
    const Binding bindings[] = {
        { controls.fader, "vol", "drummastervol", " Vol: ", master ? masterVolumeText : laneVolumeText },
        { controls.panKnob, "pan", nullptr, " Pan: ", panText },
        { controls.eqKnobs[2], "eqlow", "drummastereqlow", " Low: ", signedDecibels },
        { controls.eqKnobs[1], "eqmid", "drummastereqmid", " Mid: ", signedDecibels },
        { controls.eqKnobs[0], "eqhigh", "drummastereqhigh", " High: ", signedDecibels },
        { controls.fxKnobs[0], "delaysend", "drummasterdelaysend", " Delay Send: ", twoDecimals },
        { controls.fxKnobs[1], "verbsend", "drummasterverbsend", " Reverb Send: ", twoDecimals },
        { controls.fxKnobs[2], "drive", "drummasterdrive", " Drive: ", twoDecimals },
    };

    // The master uses fixed ids; a lane builds its ids from laneParamId with its lane id and the
    // row's suffix.
    const auto laneId = master ? juce::String() : juce::String (laneTable[(size_t) strip].id);
    const auto parameterIdOf = [&] (const Binding& binding)
    {
        return master ? juce::String (binding.masterId) : laneParamId (laneId, binding.suffix);
    };
    auto& attachments = master ? masterAttachments : laneSliderAttachments;

    for (const auto& binding : bindings)
        if (binding.slider != nullptr)
            bindSlider (*binding.slider, parameterIdOf (binding), attachments);

    if (! master)
    {
        // Only lanes bind mute and solo, since the master strip has neither button.
        laneButtonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            processor.parameters, laneParamId (laneId, "mute"), *controls.muteButton));
        laneButtonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            processor.parameters, laneParamId (laneId, "solo"), *controls.soloButton));
    }

    // Handlers come after the attachments, so binding posts nothing.
    const auto name = master ? juce::String ("Master") : juce::String (laneTable[(size_t) strip].displayName);

    // Each hint joins the strip name, the row's text and the formatted value, for example a lane's
    // display name, then " Vol: ", then its decibels.
    for (const auto& binding : bindings)
        if (binding.slider != nullptr)
            postValueChanges (*this, *binding.slider, name + binding.text, parameterIdOf (binding), binding.valueText);

    if (! master)
    {
        // The strip index is captured by value and serves as the lane index into muteButtons and
        // soloButtons.
        controls.muteButton->onClick = [this, strip] { onMuteClicked (strip); };
        controls.soloButton->onClick = [this, strip] { onSoloClicked (strip); };
    }
}

//==============================================================================
void MixerTab::setMixerView (bool fx)
{
    // The old view is kept only to decide whether to post: a call with the current view still
    // refreshes every strip but posts nothing.
    const bool previous = fxView;
    fxView = fx;

    for (int strip = 0; strip < numStrips; ++strip)
    {
        const auto controls = getStrip (strip);
        for (size_t k = 0; k < 3; ++k)
        {
            controls.eqKnobs[k]->setVisible (! fx);
            controls.eqLabels[k]->setVisible (! fx);
            controls.fxKnobs[k]->setVisible (fx);
            controls.fxLabels[k]->setVisible (fx);
        }
        // The button names the view now shown, on every strip at once.
        controls.viewButton->setButtonText (fx ? "FX" : "EQ");
    }

    if (fx != previous)
        postHelpMessage (*this, fx ? "Mixer view: FX" : "Mixer view: EQ", "action.mixerview");
}

void MixerTab::onViewClicked()
{
    setMixerView (! fxView);
}

// The parameter attachments move a button with a click notification, so these
// run for every change of mute or solo: a click, another page, the host, a
// preset, or the other handler. Turning one on turns the other off.
void MixerTab::onMuteClicked (int lane)
{
    // Passes the state the button holds after the change, which its attachment or the click has
    // already set.
    laneMuteChanged (*this, processor.parameters, lane, muteButtons[(size_t) lane].getToggleState());
}

void MixerTab::onSoloClicked (int lane)
{
    laneSoloChanged (*this, processor.parameters, lane, soloButtons[(size_t) lane].getToggleState());
}

juce::String MixerTab::formatDecibels (float gain)
{
    // Zero or a negative gain has no logarithm, so it returns before log10 is reached.
    if (gain <= 0.0f)
        return "-inf dB";

    // Clamping at -60 and then testing <= -60 folds everything at or under -60 dB into "-inf dB":
    // gain 0.5 gives about -6.02 and shows "-6.0 dB", gain 1 shows "+0.0 dB", and gain 0.001 gives
    // -60 and shows "-inf dB".
    const auto decibels = juce::jmax (20.0f * std::log10 (gain), -60.0f);
    if (decibels <= -60.0f)
        return "-inf dB";

    return signedDecibels (decibels);
}

//==============================================================================
void MixerTab::timerCallback()
{
    for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
        updateMeter (processor.laneMeters[lane], laneMeterLevels[lane], laneFaders[lane]);

    updateMeter (processor.masterMeter, masterMeterLevel, masterFader);
}

// Takes the peak published since the last tick and lets the held level fall
// by 0.85 per tick; only a meter whose held level moved is repainted.
void MixerTab::updateMeter (std::atomic<float>& published, float& held, MeterFader& fader)
{
    // exchange (0.0f) takes the peak and clears it, so each published value counts once. A new
    // peak above the decayed level replaces it: with held at 1.0 and nothing new, ticks give 0.85,
    // then 0.7225, but a peak of 0.9 on the second tick lifts the level straight to 0.9.
    auto level = juce::jmax (held * 0.85f, published.exchange (0.0f));

    // A meter under a thousandth of its scale shows nothing: settle at 0
    // instead of creeping through invisible values for many seconds.
    if (gainToMeterPosition (level) < 0.001f)
        level = 0.0f;

    // An unchanged level, such as a meter resting at 0, skips the repaint.
    if (juce::exactlyEqual (level, held))
        return;

    held = level;
    // The fader stores the meter position, not the gain, for the look-and-feel to draw.
    fader.level = gainToMeterPosition (level);
    fader.repaint();
}

//==============================================================================
void MixerTab::applyColours()
{
    const auto& palette = *currentPalette;

    for (int strip = 0; strip < numStrips; ++strip)
    {
        const auto controls = getStrip (strip);
        controls.fader->setColour (juce::Slider::backgroundColourId, palette[7]);
        controls.fader->setColour (juce::Slider::thumbColourId, palette[4]);
        controls.fader->setColour (juce::Slider::trackColourId, palette[5]);

        // Only the master strip lacks a mute button, so it takes the fader colours alone.
        if (controls.muteButton == nullptr)
            continue;

        for (auto* button : { controls.muteButton, controls.soloButton })
        {
            button->setColour (juce::TextButton::buttonColourId, palette[3]);
            button->setColour (juce::TextButton::buttonOnColourId,
                               button == controls.muteButton ? juce::Colour (0xffc24a4a) : palette[8]);
            button->setColour (juce::TextButton::textColourOffId, palette[6]);
            button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        }
    }

    // Every label on the page, names and captions alike, gets the same text colour; they are found
    // by walking the children that buildStrip added.
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setColour (juce::Label::textColourId, palette[6]);
}

void MixerTab::lookAndFeelChanged()
{
    // Recolours every control and repaints the panels that paint draws.
    applyColours();
    repaint();
}

void MixerTab::paint (juce::Graphics& g)
{
    const auto& palette = *currentPalette;
    // With nine strips, 112 is 16 px of margin on each side plus eight 10 px gaps: a 1000 px page
    // gives (1000 - 112) / 9 = 98 px strips, and strip 2 starts at 16 + 2 * 108 = 232.
    const auto stripWidth = (getWidth() - 112) / 9;

    {
        // The panels cover most of the page: fill only around them (2 px
        // inside their edges keeps the rounded corners on the background).
        juce::Graphics::ScopedSaveState state (g);
        for (int strip = 0; strip < numStrips; ++strip)
            g.excludeClipRegion (juce::Rectangle<int> (16 + strip * (stripWidth + 10), 10, stripWidth, 546).reduced (2));
        g.fillAll (palette[0]);
    }

    // Each panel uses the same rectangle as the region excluded above, so the two must change
    // together.
    for (int strip = 0; strip < numStrips; ++strip)
        drawPanel (g, palette, { 16 + strip * (stripWidth + 10), 10, stripWidth, 546 });
}

void MixerTab::resized()
{
    // Layout repeats paint's strip grid; knob, view-button and fader widths are capped at 40, 60
    // and 32 px, and mute and solo split what is left of the strip after 16 px.
    const int s = (getWidth() - 112) / 9;
    const int k = juce::jmin (s - 12, 40);
    const int bw = juce::jmin (s - 12, 60);
    const int fw = juce::jmin (s - 18, 32);
    const int mw = (s - 16) / 2;

    for (int strip = 0; strip < numStrips; ++strip)
    {
        const auto controls = getStrip (strip);
        const int x = 16 + strip * (s + 10);
        const int knobX = x + (s - k) / 2;

        controls.nameLabel->setBounds (x, 16, s, 18);

        for (size_t row = 0; row < 3; ++row)
        {
            // With 98 px strips k is 40, so the three knob rows start at y 48, 105 and 162, each
            // caption 1 px under its knob; EQ and FX controls share bounds because only one set is
            // visible.
            const int knobY = 48 + (int) row * (k + 17);
            controls.eqKnobs[row]->setBounds (knobX, knobY, k, k);
            controls.fxKnobs[row]->setBounds (knobX, knobY, k, k);
            controls.eqLabels[row]->setBounds (x, knobY + k + 1, s, 14);
            controls.fxLabels[row]->setBounds (x, knobY + k + 1, s, 14);
        }

        // The view button and the fader sit below the third knob row, at 3k + 106 and 3k + 129,
        // which is 226 and 249 when k is 40.
        controls.viewButton->setBounds (x + (s - bw) / 2, 3 * k + 106, bw, 20);

        if (controls.panKnob != nullptr)
        {
            // A lane fader ends at 482 - k, just above the Vol label at 484 - k, which leaves room
            // for the pan knob, its caption and the mute and solo row at 530; with k at 40 it is
            // 193 px tall, from 249 to 442.
            controls.fader->setBounds (x + (s - fw) / 2, 3 * k + 129, fw, juce::jmax (40, 353 - 4 * k));
            controls.volLabel->setBounds (x, 484 - k, s, 18);
            controls.panKnob->setBounds (knobX, 506 - k, k, k);
            controls.panLabel->setBounds (x, 508, s, 18);
            // mw is half of s - 16, so with 98 px strips each button is 41 px wide: mute starts at
            // x + 6, solo starts 4 px after it, and solo ends 6 px inside the strip.
            controls.muteButton->setBounds (x + 6, 530, mw, 20);
            controls.soloButton->setBounds (x + mw + 10, 530, mw, 20);
        }
        else
        {
            // With no pan row, the master fader always ends at 530, because 3k + 129 + 401 - 3k
            // cancels k, and its Vol label sits at 534.
            controls.fader->setBounds (x + (s - fw) / 2, 3 * k + 129, fw, juce::jmax (40, 401 - 3 * k));
            controls.volLabel->setBounds (x, 534, s, 18);
        }
    }
}
