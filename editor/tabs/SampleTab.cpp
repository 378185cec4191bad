/*
 * Edits one sample slot at a time: the combo and the arrows store the lane and slot in
 * drum.editLane and drum.editSlot, and each knob writes the slot's atomic field through knobSpecs'
 * pointer to member. refreshFromSlot runs after each action and on a 30 Hz timer. It compares a
 * ShownSlot snapshot with the last one, so changes made elsewhere appear, and it rebuilds the
 * costly waveform path and time grid only when the slot or its audio changes. The view paints that
 * cache, the envelope and the preview playhead.
 */
#include "editor/tabs/SampleTab.h"

#include "editor/BrindleAudioProcessorEditor.h"
#include "editor/PageHelpers.h"
#include "editor/ThemePalette.h"
#include "editor/tabs/SampleFileLoading.h"
#include "plugin/BrindleAudioProcessor.h"

#include <cmath>

namespace
{
// selectSlot wraps the flat index lane * numSlots + slot modulo this count.
constexpr int numSlotsTotal = numLanes * DrumProcessor::numSlots;

enum class KnobText
{
    semitones,
    cents,
    decibels,
    milliseconds,
    lengthPercent,
    percent
};

// One knob's row: its range and step, its default, the SampleSlot field it drives, how its value
// reads, and the name and help key for hints.
struct KnobSpec
{
    const char* caption;
    double minimum, maximum, interval;
    bool skewed; // centre position means 100
    double defaultValue;
    // Lets a single read and write path serve every knob through slot.*field.
    std::atomic<float> SampleSlot::*field;
    KnobText text;
    const char* name;
    const char* helpKey;
};

// A row's position is its knob index in knobs, knobCaptions, dragTargets and ShownSlot::settings.
// The skewed Start and Attack knobs put 100 ms at mid-travel, and Length's default of 100 reads as
// "Full".
const std::array<KnobSpec, SampleTab::numKnobs> knobSpecs { {
    { "Pitch", -24.0, 24.0, 1.0, false, 0.0, &SampleSlot::pitch, KnobText::semitones, "pitch", "action.samplepitch" },
    { "Fine", -100.0, 100.0, 1.0, false, 0.0, &SampleSlot::fine, KnobText::cents, "fine", "action.samplepitchfine" },
    { "Volume", -12.0, 12.0, 0.1, false, 0.0, &SampleSlot::volume, KnobText::decibels, "volume", "action.samplevolume" },
    { "Start", 0.0, 500.0, 1.0, true, 0.0, &SampleSlot::start, KnobText::milliseconds, "start", "action.samplestart" },
    { "Attack", 0.0, 500.0, 1.0, true, 0.0, &SampleSlot::attack, KnobText::milliseconds, "attack", "action.sampleattack" },
    { "Length", 0.0, 100.0, 1.0, false, 100.0, &SampleSlot::length, KnobText::lengthPercent, "length", "action.samplelength" },
    { "Decay", 0.0, 100.0, 1.0, false, 0.0, &SampleSlot::decay, KnobText::percent, "decay", "action.sampledecay" },
} };

// A whole number with "+" above 0; never "-0".
juce::String signedWhole (double value)
{
    // 2.6 gives "+3"; -0.4 rounds to 0 and gives "0".
    const auto whole = std::lround (value);
    return (whole > 0 ? "+" : "") + juce::String (whole);
}

juce::String signedTenths (double value)
{
    // The sign is added separately from the magnitude, so -0.04 rounds to 0 tenths and reads
    // "0.0". -1.25 becomes -13 tenths, since lround rounds halves away from zero, and reads
    // "-1.3".
    const auto tenths = std::lround (value * 10.0);
    const auto text = juce::String (std::abs ((double) tenths) / 10.0, 1);
    return tenths > 0 ? "+" + text : tenths < 0 ? "-" + text : text;
}

int selectedIndex (const DrumProcessor& drum)
{
    // Both parts are clamped before flattening, so a stray edit selection still names a real slot.
    return juce::jlimit (0, numLanes - 1, drum.editLane.load()) * DrumProcessor::numSlots
           + juce::jlimit (0, DrumProcessor::numSlots - 1, drum.editSlot.load());
}
} // namespace

//==============================================================================
SampleTab::WaveformView::WaveformView (SampleTab& owner) : page (owner)
{
}

void SampleTab::WaveformView::mouseDown (const juce::MouseEvent&)
{
    // Clicking anywhere on the waveform auditions the selected slot.
    page.playSelected();
}

void SampleTab::WaveformView::paint (juce::Graphics& g)
{
    const auto& palette = *currentPalette;
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    const auto& slot = page.selectedSlot();

    g.setColour (palette[3]);
    g.fillRoundedRectangle (bounds, 4.0f);

    // A buffer with no channels counts as empty, whatever its sample count.
    const auto n = slot.buffer.getNumChannels() > 0 ? slot.buffer.getNumSamples() : 0;

    if (n > 0)
    {
        g.setColour (palette[5].withAlpha (0.4f));
        g.fillPath (page.waveformPath);

        g.setColour (palette[4].withAlpha (0.5f));
        for (const auto x : page.timeGridLines)
            g.fillRect (juce::Rectangle<float> (x, 0.0f, 1.0f, h));

        g.setColour (palette[9]);
        page.timeGridLabels.draw (g);

        paintEnvelope (g, slot, w, h);

        // A negative position means no playhead is shown.
        if (page.playheadPosition >= 0.0f)
        {
            g.setColour (palette[8]);
            g.fillRect (juce::Rectangle<float> (w * page.playheadPosition - 1.0f, 0.0f, 2.0f, h));
        }
    }
    else
    {
        g.setFont (juce::Font (juce::FontOptions (15.0f)));

        // A missing slot has no audio but still shows its remembered name.
        if (slot.missing)
        {
            g.setColour (warningColour);
            g.drawText ("\"" + slot.name + "\" is missing", bounds, juce::Justification::centred, true);
        }
        else
        {
            g.setColour (palette[9]);
            g.drawText ("(empty slot)", bounds, juce::Justification::centred, true);
        }
    }

    g.setColour (palette[4]);
    // The outline is inset half a pixel, and jmax keeps its size from going negative on a tiny
    // view.
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (0.0f, w - 1.0f),
                            juce::jmax (0.0f, h - 1.0f), 4.0f, 1.0f);
}

void SampleTab::WaveformView::paintEnvelope (juce::Graphics& g, const DrumProcessor::SampleSlot& slot, float w, float h)
{
    const auto& palette = *currentPalette;
    const auto n = (double) slot.buffer.getNumSamples();
    const auto rate = slot.sampleRate.load();

    // All points are in source samples. At 48000 Hz with start 10 ms that is 480; with 48480
    // samples and length 50 the end is 480 + 48000 × 0.5 = 24480, and decay 25 sets the decay
    // point back by a quarter of that span, to 18480.
    const auto startPoint = (double) slot.start.load() * 0.001 * rate;
    const auto endPoint = startPoint + juce::jmax (0.0, n - startPoint) * (double) slot.length.load() / 100.0;
    const auto decayPoint = endPoint - ((double) slot.decay.load() / 100.0) * (endPoint - startPoint);
    // Attack milliseconds are scaled by the pitch ratio, so +12 semitones (ratio 2) turns 5 ms at
    // 48000 Hz into 480 samples; the attack never passes the decay point.
    const auto pitchRatio = std::pow (2.0, ((double) slot.pitch.load() + (double) slot.fine.load() / 100.0) / 12.0);
    const auto attackPoint = juce::jmin (decayPoint, startPoint + (double) slot.attack.load() * 0.001 * rate * pitchRatio);

    // Points are clamped to the view, so settings beyond the audio sit on the edge.
    const auto toX = [n, w] (double point) { return juce::jlimit (0.0f, w, (float) (point / n * (double) w)); };
    const auto xS = toX (startPoint), xE = toX (endPoint), xD = toX (decayPoint), xA = toX (attackPoint);

    // Shade what the slot does not play. The light theme's background is the
    // view's own white, so there the shade takes the outline colour.
    g.setColour (palette.dark != 0 ? palette[0].withAlpha (0.65f) : palette[4].withAlpha (0.3f));
    // Shading is drawn only when the region is at least half a pixel wide.
    if (xS > 0.5f)
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, xS, h));
    if (xE < w - 0.5f)
        g.fillRect (juce::Rectangle<float> (xE, 0.0f, w - xE, h));

    // Volume from -12 to +12 dB maps linearly from 0.5 to 1.0 of the height, with 0 dB at 0.75.
    const auto level = juce::jlimit (0.05f, 1.0f, 0.75f + 0.25f * slot.volume.load() / 12.0f);
    const auto top = (1.0f - level) * h;

    // A trapezoid: it rises from the baseline at the start to the top at the attack point, holds
    // until the decay point and falls to the baseline at the end.
    juce::Path envelope;
    envelope.startNewSubPath (xS, h);
    envelope.lineTo (xA, top);
    envelope.lineTo (xD, top);
    envelope.lineTo (xE, h);

    g.setColour (palette[5]);
    g.strokePath (envelope, juce::PathStrokeType (2.0f));
}

//==============================================================================
std::vector<SampleTab::TimeGridMark> SampleTab::timeGridMarks (double durationSeconds)
{
    std::vector<TimeGridMark> marks;

    // A zero, negative, NaN or infinite duration gives no marks; NaN fails the > 0 test.
    if (! (durationSeconds > 0.0) || ! std::isfinite (durationSeconds))
        return marks;

    // Aims for about four intervals, with the spacing rounded to 1, 2 or 5 times a power of ten.
    // For 1.3 s: target 0.325, magnitude 0.1, ratio 3.25, so the grid is 0.2 s, labelled in ms.
    const auto target = durationSeconds * 0.25;
    const auto magnitude = std::pow (10.0, std::floor (std::log10 (target)));
    const auto ratio = target / magnitude;
    const auto nice = ratio < 1.5 ? 1.0 : ratio < 3.5 ? 2.0 : ratio < 7.5 ? 5.0 : 10.0;
    const auto grid = nice * magnitude;

    for (int index = 1;; ++index)
    {
        const auto t = grid * index;
        // Marks stop before 98% of the duration, so none sits at the right edge. For 6 s the grid
        // is 2 s and the marks are "2.0 s" and "4.0 s".
        if (! (t < 0.98 * durationSeconds))
            break;

        juce::String label;
        if (grid < 1.0)
            label = juce::String (std::lround (t * 1000.0)) + " ms";
        else if (durationSeconds < 10.0)
            label = juce::String (t, 1) + " s";
        else
            label = juce::String (std::lround (t)) + " s";

        marks.push_back ({ t, label });
    }

    return marks;
}

juce::String SampleTab::knobValueText (int knob, double value)
{
    // Picks the format from the knob's row, so the knob index must be within knobSpecs.
    switch (knobSpecs[(size_t) knob].text)
    {
        case KnobText::semitones:     return signedWhole (value) + " st";
        case KnobText::cents:         return signedWhole (value) + " ct";
        case KnobText::decibels:      return signedTenths (value) + " dB";
        case KnobText::milliseconds:  return juce::String (std::lround (value)) + " ms";
        case KnobText::lengthPercent: return value >= 100.0 ? juce::String ("Full") : juce::String (std::lround (value)) + " %";
        case KnobText::percent:       return juce::String (std::lround (value)) + " %";
    }

    return {};
}

juce::String SampleTab::slotLabel (int lane, int slot)
{
    return juce::String (laneTable[(size_t) lane].displayName) + " slot " + juce::String (slot + 1);
}

//==============================================================================
SampleTab::SampleTab (BrindleAudioProcessor& owner)
    : drum (owner.drumProcessor)
{
    // The view draws from this page's cached path and grid, which buildWaveformPath fills.
    addAndMakeVisible (waveformView);

    slotCaption.setText ("Slot", juce::dontSendNotification);
    slotCaption.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (slotCaption);

    sampleNameLabel.setJustificationType (juce::Justification::centredRight);
    sampleNameLabel.setFont (juce::Font (juce::FontOptions (14.0f).withStyle ("Bold")));
    addAndMakeVisible (sampleNameLabel);

    for (int lane = 0; lane < numLanes; ++lane)
        for (int slot = 0; slot < DrumProcessor::numSlots; ++slot)
            slotCombo.addItem (juce::String (laneTable[(size_t) lane].displayName) + " " + juce::String (slot + 1),
                               lane * DrumProcessor::numSlots + slot + 1);
    slotCombo.onChange = [this] { comboChanged(); };
    addAndMakeVisible (slotCombo);

    previousButton.onClick = [this] { selectSlot (-1); };
    nextButton.onClick = [this] { selectSlot (1); };
    playButton.onClick = [this] { playSelected(); };
    stopButton.onClick = [this] { stopPreview(); };
    loadButton.onClick = [this] { chooseSampleFile(); };
    resetButton.onClick = [this] { resetSelected(); };

    for (auto* button : { &previousButton, &nextButton, &playButton, &stopButton, &loadButton, &resetButton })
        addAndMakeVisible (button);

    // Knobs are set up before refreshFromSlot so that it can load their values from the slot.
    setUpKnobs();
    applyColours();
    refreshFromSlot();
    // The timer polls for slot changes made elsewhere and moves the preview playhead.
    startTimerHz (30);
}

void SampleTab::setUpKnobs()
{
    for (int knob = 0; knob < numKnobs; ++knob)
    {
        const auto& spec = knobSpecs[(size_t) knob];
        auto& slider = knobs[(size_t) knob];

        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (spec.minimum, spec.maximum, spec.interval);
        // Sets the value that sits at the knob's midpoint to 100, so on a 0 to 500 range the first
        // half of the travel covers 0 to 100 ms.
        if (spec.skewed)
            slider.setSkewFactorFromMidPoint (100.0);
        // A double-click restores the row's default.
        slider.setDoubleClickReturnValue (true, spec.defaultValue);
        bindSlotSlider (knob);
        addAndMakeVisible (slider);

        auto& caption = knobCaptions[(size_t) knob];
        caption.setText (spec.caption, juce::dontSendNotification);
        caption.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (caption);
    }
}

void SampleTab::applyColours()
{
    const auto text = (*currentPalette)[6];
    slotCaption.setColour (juce::Label::textColourId, text);

    for (auto& caption : knobCaptions)
        caption.setColour (juce::Label::textColourId, text);
}

//==============================================================================
void SampleTab::bindSlotSlider (int knob)
{
    auto& slider = knobs[(size_t) knob];
    // A default target is read by applySlotSlider as having no drag in progress.
    dragTargets[(size_t) knob] = {};

    // A drag records the slot that was selected when it began.
    slider.onDragStart = [this, knob] { dragTargets[(size_t) knob] = { drum.editLane.load(), drum.editSlot.load() }; };
    slider.onDragEnd = [this, knob] { dragTargets[(size_t) knob] = {}; };
    slider.onValueChange = [this, knob] { applySlotSlider (knob); };
}

void SampleTab::applySlotSlider (int knob)
{
    const auto& spec = knobSpecs[(size_t) knob];

    // A drag keeps writing the slot it began on, even if the selection moves meanwhile.
    auto target = dragTargets[(size_t) knob];
    // With no drag, as when the value is set by a double-click, the current selection is the
    // target.
    if (target.lane < 0)
        target = { drum.editLane.load(), drum.editSlot.load() };

    // An out-of-range selection writes nothing.
    if (! juce::isPositiveAndBelow (target.lane, numLanes) || ! juce::isPositiveAndBelow (target.slot, DrumProcessor::numSlots))
        return;

    const auto value = knobs[(size_t) knob].getValue();
    (drum.slots[(size_t) target.lane][(size_t) target.slot].*spec.field) = (float) value;

    if (target.lane == drum.editLane.load() && target.slot == drum.editSlot.load())
    {
        // The envelope follows at once, and the next refresh sees nothing new.
        shownSlot.settings[(size_t) knob] = (float) value;
        waveformView.repaint();
    }

    postValueHint (*this, knobs[(size_t) knob],
                   slotLabel (target.lane, target.slot) + " " + spec.name + ": " + knobValueText (knob, value),
                   spec.helpKey);
}

//==============================================================================
void SampleTab::comboChanged()
{
    const auto id = slotCombo.getSelectedId();
    // An id of 0 or less means no item is selected and is ignored.
    if (id <= 0)
        return;

    drum.editLane.store ((id - 1) / DrumProcessor::numSlots);
    drum.editSlot.store ((id - 1) % DrumProcessor::numSlots);
    refreshFromSlot();
    postHelpMessage (*this, "Editing " + slotLabel (drum.editLane.load(), drum.editSlot.load()), "action.editsampleslot");
}

void SampleTab::selectSlot (int step)
{
    // Adding numSlotsTotal before the modulo makes a step of -1 from the first slot wrap to the
    // last instead of giving a negative remainder.
    const auto index = (drum.editLane.load() * DrumProcessor::numSlots + drum.editSlot.load() + numSlotsTotal + step)
                       % numSlotsTotal;
    drum.editLane.store (index / DrumProcessor::numSlots);
    drum.editSlot.store (index % DrumProcessor::numSlots);
    refreshFromSlot();
    postHelpMessage (*this, "Editing " + slotLabel (drum.editLane.load(), drum.editSlot.load()), "action.editsampleslot");
}

void SampleTab::playSelected()
{
    const auto lane = drum.editLane.load(), slot = drum.editSlot.load();

    // An empty or missing slot is not previewed; it only posts a message.
    if (drum.isSlotMissing (lane, slot) || drum.isSlotEmpty (lane, slot))
    {
        postHelpMessage (*this, slotLabel (lane, slot) + (drum.isSlotMissing (lane, slot) ? ": missing" : ": empty"),
                         "action.playsample");
        return;
    }

    drum.requestPreview (lane, slot);
    postHelpMessage (*this, slotLabel (lane, slot) + ": " + drum.getSlotName (lane, slot), "action.playsample");
}

void SampleTab::stopPreview()
{
    drum.stopPreview();
    postHelpMessage (*this, "Audition stopped", "action.stopsample");
}

void SampleTab::resetSelected()
{
    const auto lane = drum.editLane.load(), slot = drum.editSlot.load();
    drum.resetSlot (lane, slot);
    refreshFromSlot();

    if (auto* editor = findEditor (*this))
    {
        editor->setWarningText ({});
        editor->showHelpMessage (slotLabel (lane, slot) + ": reset", "action.resetsample");
        // The Kit page is refreshed as well, so it shows the reset slot.
        editor->refreshKitTab();
    }
}

void SampleTab::chooseSampleFile()
{
    const auto lane = drum.editLane.load(), slot = drum.editSlot.load();
    postHelpMessage (*this, slotLabel (lane, slot) + ": load .wav", "action.loadsample");

    // The slot loaded is the one selected at the click, whatever is selected when the chooser returns.
    launchSampleChooser (*this, fileChooser, [this, lane, slot] (const juce::File& file, BrindleAudioProcessorEditor* editor)
                         { loadSampleFile (lane, slot, file, editor); });
}

void SampleTab::loadSampleFile (int lane, int slot, const juce::File& file, BrindleAudioProcessorEditor* editor)
{
    // On failure loadChosenSample has already reported, if there is an editor, and the page is
    // left as it was.
    if (! loadChosenSample (editor, drum, lane, slot, file))
        return;

    refreshFromSlot();

    if (editor != nullptr)
    {
        editor->setWarningText ({});
        editor->showHelpMessage (slotLabel (lane, slot) + ": " + file.getFileNameWithoutExtension(), "action.loadsample");
        editor->refreshKitTab();
    }
}

//==============================================================================
const DrumProcessor::SampleSlot& SampleTab::selectedSlot() const
{
    // Goes through selectedIndex, so the slot returned is always in range.
    const auto index = selectedIndex (drum);
    return drum.slots[(size_t) (index / DrumProcessor::numSlots)][(size_t) (index % DrumProcessor::numSlots)];
}

SampleTab::ShownSlot SampleTab::currentState() const
{
    const auto index = selectedIndex (drum);
    const auto& slot = selectedSlot();
    const bool hasAudio = slot.buffer.getNumChannels() > 0 && slot.buffer.getNumSamples() > 0;

    ShownSlot state;
    state.lane = index / DrumProcessor::numSlots;
    state.slot = index % DrumProcessor::numSlots;
    // The channel-0 pointer and the sample count stand for the audio when comparing snapshots; an
    // empty slot stores null.
    state.data = hasAudio ? slot.buffer.getReadPointer (0) : nullptr;
    state.numSamples = slot.buffer.getNumSamples();
    state.missing = slot.missing;

    for (size_t knob = 0; knob < (size_t) numKnobs; ++knob)
        state.settings[knob] = (slot.*knobSpecs[knob].field).load();

    return state;
}

bool SampleTab::ShownSlot::sameAudio (const ShownSlot& other) const
{
    // Lane, slot, buffer pointer and length only, which is what the cached path depends on.
    return lane == other.lane && slot == other.slot && data == other.data && numSamples == other.numSamples;
}

bool SampleTab::ShownSlot::operator== (const ShownSlot& other) const
{
    // Also compares the missing flag and every knob setting, which the envelope and the label
    // depend on.
    return sameAudio (other) && missing == other.missing && settings == other.settings;
}

void SampleTab::refreshFromSlot()
{
    const auto& palette = *currentPalette;
    const auto state = currentState();
    const auto& slot = selectedSlot();

    slotCombo.setSelectedId (state.lane * DrumProcessor::numSlots + state.slot + 1, juce::dontSendNotification);

    // A knob held by the mouse is not moved under the user's drag.
    for (size_t knob = 0; knob < (size_t) numKnobs; ++knob)
        if (! knobs[knob].isMouseButtonDown())
            knobs[knob].setValue ((double) state.settings[knob], juce::dontSendNotification);

    // No audio and not missing means empty; a missing slot also has null data, so it must be
    // tested before the normal case.
    if (! state.missing && state.data == nullptr)
    {
        sampleNameLabel.setText ("(empty)", juce::dontSendNotification);
        sampleNameLabel.setColour (juce::Label::textColourId, palette[9]);
    }
    else if (state.missing)
    {
        sampleNameLabel.setText (slot.name + " (missing)", juce::dontSendNotification);
        sampleNameLabel.setColour (juce::Label::textColourId, warningColour);
    }
    else
    {
        sampleNameLabel.setText (slot.name, juce::dontSendNotification);
        sampleNameLabel.setColour (juce::Label::textColourId, palette[6]);
    }

    // No change since the last snapshot means nothing to redraw.
    if (state == shownSlot)
        return;

    const bool rebuild = ! state.sameAudio (shownSlot);
    shownSlot = state;

    // A settings-only change skips the rebuild and only repaints the envelope.
    if (rebuild)
        buildWaveformPath();

    waveformView.repaint();
}

void SampleTab::buildWaveformPath()
{
    waveformPath.clear();
    timeGridLines.clear();
    timeGridLabels.clear();

    const auto& slot = selectedSlot();
    const auto n = (juce::int64) slot.buffer.getNumSamples();
    // Depends on the view's size, so resized rebuilds it too.
    const auto width = waveformView.getWidth(), height = waveformView.getHeight();

    if (n <= 0 || slot.buffer.getNumChannels() < 1 || width <= 0 || height <= 0)
        return;

    const auto* samples = slot.buffer.getReadPointer (0);
    const auto half = (float) height * 0.5f;

    // One column per pixel from the centre line to the column's extremes.
    std::vector<juce::Range<float>> columns ((size_t) width);
    for (int x = 0; x < width; ++x)
    {
        // Each pixel column covers samples first to last - 1, with at least one sample. With 1000
        // samples over 300 pixels, column 0 reads samples 0 to 2 and column 1 reads 3 to 5; with
        // fewer samples than pixels, neighbouring columns reread the same sample.
        const auto first = (juce::int64) x * n / width;
        const auto last = juce::jmin (n, juce::jmax (first + 1, (juce::int64) (x + 1) * n / width));
        const auto range = juce::FloatVectorOperations::findMinAndMax (samples + first, (int) (last - first));
        // Only channel 0 is drawn. The peak above zero sets the top and the dip below zero the
        // bottom, both measured from the centre, so ±1 fills the height; a column is at least one
        // pixel tall.
        const auto top = half - juce::jmax (0.0f, range.getEnd()) * half;
        const auto bottom = half - juce::jmin (0.0f, range.getStart()) * half;
        columns[(size_t) x] = { top, top + juce::jmax (1.0f, bottom - top) };
    }

    // Every column crosses the centre line, so their union is one outline:
    // along the tops, then back along the bottoms. Filled, it covers exactly
    // the columns, at a fraction of the cost of a rectangle per column.
    waveformPath.preallocateSpace (width * 12 + 4);
    waveformPath.startNewSubPath (0.0f, columns.front().getStart());
    for (int x = 0; x < width; ++x)
    {
        waveformPath.lineTo ((float) x, columns[(size_t) x].getStart());
        waveformPath.lineTo ((float) (x + 1), columns[(size_t) x].getStart());
    }
    for (int x = width; --x >= 0;)
    {
        waveformPath.lineTo ((float) (x + 1), columns[(size_t) x].getEnd());
        waveformPath.lineTo ((float) x, columns[(size_t) x].getEnd());
    }
    waveformPath.closeSubPath();

    buildTimeGrid (slot, width, height);
}

void SampleTab::buildTimeGrid (const DrumProcessor::SampleSlot& slot, int width, int height)
{
    // The marks are in seconds and are scaled to pixels as seconds / duration × width.
    const auto duration = (double) slot.buffer.getNumSamples() / slot.sampleRate.load();
    const juce::Font font (juce::FontOptions (11.0f));

    for (const auto& mark : timeGridMarks (duration))
    {
        const auto x = (float) (mark.seconds / duration) * (float) width;
        timeGridLines.push_back (x);

        juce::GlyphArrangement label;
        // Labels are laid out here once per rebuild, 4 px right of their line and 15 px above the
        // bottom, and cut off at 60 px, so paint only draws cached glyphs.
        label.addCurtailedLineOfText (font, mark.label, 0.0f, 0.0f, 60.0f, false);
        label.justifyGlyphs (0, label.getNumGlyphs(), (float) ((int) x + 4), (float) (height - 15), 60.0f, 12.0f,
                             juce::Justification::centredLeft);
        timeGridLabels.addGlyphArrangement (label);
    }
}

//==============================================================================
void SampleTab::repaintPlayhead (float position)
{
    // A negative or NaN position means there is no playhead to repaint.
    if (! (position >= 0.0f))
        return;

    const auto x = (float) waveformView.getWidth() * position - 1.0f;
    // Only the playhead's 2 px stripe, widened by a pixel on each side to cover rounding, is
    // repainted instead of the whole view.
    waveformView.repaint (juce::Rectangle<float> (x, 0.0f, 2.0f, (float) waveformView.getHeight())
                              .getSmallestIntegerContainer()
                              .expanded (1, 0));
}

void SampleTab::timerCallback()
{
    refreshFromSlot();

    auto position = drum.preview.displayPosition.load();

    // Only a preview of the selected slot has its playhead here.
    const auto previewed = drum.preview.requested.load();
    // A preview of any other slot is treated as no playhead here.
    if (position >= 0.0f && (previewed.lane != drum.editLane.load() || previewed.slot != drum.editSlot.load()))
        position = -1.0f;

    if (juce::exactlyEqual (position, playheadPosition))
        return;

    // The old position is repainted to erase it, then the new one to draw it.
    repaintPlayhead (playheadPosition);
    playheadPosition = position;
    repaintPlayhead (playheadPosition);
}

//==============================================================================
void SampleTab::lookAndFeelChanged()
{
    // A theme change recolours the captions and reapplies the label colour that refreshFromSlot
    // picks.
    applyColours();
    refreshFromSlot();
    waveformView.repaint();
}

void SampleTab::paint (juce::Graphics& g)
{
    const auto& palette = *currentPalette;
    g.fillAll (palette[0]);

    // The button row, the waveform and the knobs.
    constexpr std::array<std::pair<int, int>, 3> panels { { { 10, 46 }, { 66, 334 }, { 410, 146 } } };
    for (const auto& [y, height] : panels)
        drawPanel (g, palette, { 16, y, getWidth() - 32, height });
}

void SampleTab::resized()
{
    const auto width = getWidth();

    slotCaption.setBounds (36, 20, 36, 26);
    slotCombo.setBounds (76, 20, 150, 26);
    previousButton.setBounds (232, 20, 22, 26);
    nextButton.setBounds (258, 20, 22, 26);
    playButton.setBounds (290, 20, 52, 26);
    stopButton.setBounds (346, 20, 52, 26);
    loadButton.setBounds (410, 20, 52, 26);
    resetButton.setBounds (466, 20, 52, 26);
    sampleNameLabel.setBounds (534, 20, width - 570, 26);
    waveformView.setBounds (36, 82, width - 72, 302);

    // The knob area is split into equal columns, each with a 70 px knob centred in it and its
    // caption across the full column width.
    const auto column = (width - 72) / numKnobs;
    for (int knob = 0; knob < numKnobs; ++knob)
    {
        knobs[(size_t) knob].setBounds (36 + column * knob + (column - 70) / 2, 436, 70, 70);
        knobCaptions[(size_t) knob].setBounds (36 + column * knob, 508, column, 16);
    }

    // The cached path and grid are in pixels, so every size change rebuilds them.
    buildWaveformPath();
}
