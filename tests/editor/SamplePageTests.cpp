/*
 * Tests for the sample-editing page: slot navigation, knob value texts and how knob changes reach
 * the drum slots, time-grid marks, waveform drawing and playhead repaints, file loads and the file
 * chooser. The SamplePage fixture shows the page and runs one timer tick so that its widgets match
 * the drum state. Tests change drum() directly or through select(), which sets the edit lane and
 * slot and ticks again, because the page picks up outside changes only on its timer. Status text
 * is read with shown(editor()) and compared with plain strings or with withHelp of a message and a
 * help key. SampleFiles adds two generated WAV files to those that SampleLoadFiles supplies.
 */
#include "EditorTestSupport.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

using namespace editor_test;

namespace
{
// A mono 16-bit WAV file of the given samples.
void writeSignal (const juce::File& file, const std::function<float (int)>& sample, int length, double rate = 44100.0)
{
    // One channel of length samples, each filled by calling sample(i).
    juce::AudioBuffer<float> audio (1, length);
    for (int i = 0; i < length; ++i)
        audio.setSample (0, i, sample (i));

    // A juce::FileOutputStream appends to an existing file, so the old file is deleted first so
    // that only the new WAV is written.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());
    // Mono, 16-bit, no metadata. The writer is destroyed when the function returns, which finishes
    // the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), rate, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The stream is released only once the writer exists, because the writer then owns and deletes
    // it. If creation fails, the assert returns first and the unique_ptr still frees the stream.
    // Failed asserts here end only this helper, not the calling test.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, length));
}

struct SampleFiles : SampleLoadFiles
{
    SampleFiles() : SampleLoadFiles ("sample-page-")
    {
        // A ramp that repeats every 100 samples and peaks at 0.8 * 99 / 100 = 0.792. It is never
        // negative. It lasts 22050 samples, or 0.5 s at 44100 Hz. WaveformIsBuiltOncePerSample
        // checks the 0.792 peak.
        writeSignal (positive, [] (int i) { return 0.8f * (float) (i % 100) / 100.0f; }, 22050);
        // A sine of amplitude 0.25 lasting 13230 samples, or 0.3 s at 44100 Hz. This is the first
        // case of TimeGridLabels.
        writeSignal (tone, [] (int i) { return 0.25f * std::sin (0.05f * (float) i); }, 13230);
    }

    juce::File positive = folder.getChildFile ("Positive.wav");
    juce::File tone = folder.getChildFile ("tone.wav");
};

class SamplePage : public SampleLoadTest<SampleFiles>
{
protected:
    SamplePage()
    {
        showPage (editor(), page());
        page().timerCallback();
    }

    // The page under test is the editor's sample tab. Every test reaches it through this.
    SampleTab& page() { return fixture.editor->sampleTab; }

    // Setting the edit lane and slot does nothing visible until the next timer tick, so select()
    // ticks at once.
    void select (int lane, int slot)
    {
        drum().editLane = lane;
        drum().editSlot = slot;
        page().timerCallback();
    }

    // Pointer helpers take page coordinates, so a child knob's centre is converted into the page's
    // space.
    juce::Point<float> centreOf (juce::Component& child)
    {
        return page().getLocalPoint (&child, child.getLocalBounds().getCentre().toFloat());
    }
};

// Indexes into page().knobs and the knob number given to SampleTab::knobValueText. This gives
// pitch 0 up to decay 6.
enum Knob
{
    pitch,
    fine,
    volume,
    start,
    attack,
    length,
    decay
};
} // namespace

// Starting at the first slot (lane 0, slot 0), Previous wraps to lane 7, slot 3. Next then wraps
// back to the first slot. Combo ids run from 1 in lane-major order with four slots per lane, so id
// 14 is (3 * 4 + 1) + 1, which is lane 3, slot 1, "Closed Hat 2".
TEST_F (SamplePage, NavigationWrapsAroundAllSlots)
{
    click (page().previousButton);
    EXPECT_EQ (drum().editLane.load(), 7);
    EXPECT_EQ (drum().editSlot.load(), 3);
    EXPECT_EQ (page().slotCombo.getText(), "Cymbal 4");
    EXPECT_EQ (shown (editor()), withHelp ("Editing Cymbal slot 4", "action.editsampleslot"));

    click (page().nextButton);
    EXPECT_EQ (drum().editLane.load(), 0);
    EXPECT_EQ (drum().editSlot.load(), 0);
    EXPECT_EQ (page().slotCombo.getSelectedId(), 1);
    EXPECT_EQ (shown (editor()), withHelp ("Editing Kick slot 1", "action.editsampleslot"));

    click (page().nextButton);
    EXPECT_EQ (page().slotCombo.getText(), "Kick 2");

    // A synchronous notification runs the combo's change handler before the checks below.
    page().slotCombo.setSelectedId (14, juce::sendNotificationSync);
    EXPECT_EQ (page().slotCombo.getText(), "Closed Hat 2");
    EXPECT_EQ (drum().editLane.load(), 3);
    EXPECT_EQ (drum().editSlot.load(), 1);
    EXPECT_EQ (shown (editor()), withHelp ("Editing Closed Hat slot 2", "action.editsampleslot"));
}

TEST_F (SamplePage, KitSelectionShowsWithinOneTick)
{
    // Slot 4,2 is changed behind the page's back. It must show after one selectKitCell and one
    // tick.
    drum().slots[4][2].pitch = -5.0f;
    drum().slots[4][2].length = 60.0f;
    // The bounds of the Kick 1 waveform are kept to prove that the path is rebuilt for the new
    // slot.
    const auto kickPath = page().getWaveformPath().getBounds();

    editor().kitTab.selectKitCell (4, 2);
    page().timerCallback();

    EXPECT_EQ (page().slotCombo.getText(), "Open Hat 3");
    EXPECT_EQ (page().sampleNameLabel.getText(), "Hat Open 3");
    EXPECT_EQ (page().knobs[pitch].getValue(), -5.0);
    EXPECT_EQ (page().knobs[length].getValue(), 60.0);
    EXPECT_NE (page().getWaveformPath().getBounds(), kickPath);
}

TEST_F (SamplePage, KnobTexts)
{
    struct Case
    {
        int knob;
        double value;
        const char* text;
    };

    // Rounding and sign rules: -0.04 dB shows as "0.0 dB" with no minus sign, 99.6 ms rounds to
    // "100 ms", and Length shows "Full" only at 100. Positive pitch, fine and volume values carry
    // a "+".
    const Case cases[] {
        { pitch, 3.0, "+3 st" },     { pitch, 0.0, "0 st" },        { pitch, -5.0, "-5 st" },
        { fine, 100.0, "+100 ct" },  { fine, -1.0, "-1 ct" },       { volume, 0.0, "0.0 dB" },
        { volume, 1.5, "+1.5 dB" },  { volume, -12.0, "-12.0 dB" }, { volume, -0.04, "0.0 dB" },
        { start, 99.6, "100 ms" },   { attack, 0.0, "0 ms" },       { length, 100.0, "Full" },
        { length, 99.0, "99 %" },    { decay, 0.0, "0 %" },         { decay, 100.0, "100 %" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SampleTab::knobValueText (c.knob, c.value), c.text) << c.knob << " " << c.value;
}

TEST_F (SamplePage, KnobChangesWriteTheSlotAndHintOnlyUnderThePointer)
{
    // Slot 1,2 is "Snare slot 3" in the hint texts below.
    select (1, 2);
    PointerOnScreen pointer (page());

    // The slider's own snapping gives 0 dB as a tiny non-zero number.
    auto& volumeKnob = page().knobs[volume];
    // The hint is shown only while the pointer is over the changed knob, so the pointer is moved
    // onto the volume knob first.
    pointer.moveTo (page(), centreOf (volumeKnob));
    const std::pair<double, const char*> volumes[] { { 1.5, "+1.5 dB" }, { 0.0, "0.0 dB" } };
    for (const auto& [value, text] : volumes)
    {
        volumeKnob.setValue (value, juce::sendNotificationSync);
        // A tolerance of 1e-6 covers the snapped 0 dB value, which comes out as a tiny non-zero
        // number.
        EXPECT_NEAR (drum().slots[1][2].volume.load(), value, 1.0e-6);
        EXPECT_EQ (shown (editor()), withHelp (juce::String ("Snare slot 3 volume: ") + text, "action.samplevolume"));
    }

    // A double-click returns Length to 100, an Alt-click Start to 0.
    auto& lengthKnob = page().knobs[length];
    // Length is moved away from 100 first so that the reset by double-click can be seen.
    lengthKnob.setValue (40.0, juce::sendNotificationSync);
    // Two press-and-release pairs at the same spot make the double-click.
    for (int press = 0; press < 2; ++press)
    {
        pointer.press (page(), centreOf (lengthKnob));
        pointer.release (page(), centreOf (lengthKnob));
    }
    EXPECT_EQ (drum().slots[1][2].length.load(), 100.0f);
    EXPECT_EQ (shown (editor()), withHelp ("Snare slot 3 length: Full", "action.samplelength"));

    auto& startKnob = page().knobs[start];
    startKnob.setValue (250.0, juce::sendNotificationSync);
    const auto startCentre = centreOf (startKnob);
    // The press reads the global modifier state, so Alt is set just for this click. It is cleared
    // straight after so that later clicks do not see Alt.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier); // Alt held
    pointer.press (page(), startCentre);
    pointer.release (page(), startCentre);
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_EQ (drum().slots[1][2].start.load(), 0.0f);

    // Away from the knobs a change is still written, but not reported.
    pointer.moveTo (page(), { 20.0f, 540.0f });
    const auto before = shown (editor());
    page().knobs[pitch].setValue (7.0, juce::sendNotificationSync);
    EXPECT_EQ (drum().slots[1][2].pitch.load(), 7.0f);
    EXPECT_EQ (shown (editor()), before);
}

// No select() is made, so the drag starts on the fixture's first slot, 0,0 (Kick 1), whose volume
// starts at 0.
TEST_F (SamplePage, DragKeepsWritingTheSlotItBeganOn)
{
    PointerOnScreen pointer (page());
    auto& knob = page().knobs[volume];
    const auto centre = centreOf (knob);

    pointer.press (page(), centre);
    // Dragging 20 px upward raises the volume above 0.
    pointer.dragTo (page(), centre.translated (0.0f, -20.0f));
    const auto firstValue = drum().slots[0][0].volume.load();
    EXPECT_GT (firstValue, 0.0f);
    EXPECT_FLOAT_EQ ((float) knob.getValue(), firstValue);

    // The Kit page selects another slot in mid-drag.
    editor().kitTab.selectKitCell (2, 1);
    page().timerCallback();
    EXPECT_FLOAT_EQ ((float) knob.getValue(), firstValue) << "the refresh leaves a pressed knob alone";

    pointer.dragTo (page(), centre.translated (0.0f, -40.0f));
    pointer.release (page(), centre.translated (0.0f, -40.0f));
    EXPECT_GT (drum().slots[0][0].volume.load(), firstValue);
    // Slot 2,1 was selected during the drag, but it never received the dragged value.
    EXPECT_EQ (drum().slots[2][1].volume.load(), 0.0f);
    EXPECT_TRUE (shown (editor()).startsWith ("Kick slot 1 volume: +"));

    // Only after release does a tick load the selected slot's volume (0) into the knob.
    page().timerCallback();
    EXPECT_EQ (knob.getValue(), 0.0) << "released, the knob shows the selected slot";
}

TEST_F (SamplePage, TimeGridLabels)
{
    struct Case
    {
        double seconds;
        std::vector<double> lines;
        juce::StringArray labels;
    };

    // The spacing grows with the length: 0.3 s gets 100 ms steps, 1 s gets 200 ms, 2 s gets 500
    // ms, 5 s gets 1 s, and 8 s gets 2 s. Spacings under a second are labelled in ms. Lengths up
    // to 9.9 s use one decimal ("2.0 s"), and 12 s uses whole seconds. A mark in the last 2 % is
    // dropped: for 5.1 s that region starts at 4.998 s, so the mark at 5.0 s goes. For 5.2 s it
    // starts at 5.096 s, so 5.0 s stays. A length of 0 gives no marks.
    const Case cases[] {
        { 13230.0 / 44100.0, { 0.1, 0.2 }, { "100 ms", "200 ms" } },
        { 2.0, { 0.5, 1.0, 1.5 }, { "500 ms", "1000 ms", "1500 ms" } },
        { 1.0, { 0.2, 0.4, 0.6, 0.8 }, { "200 ms", "400 ms", "600 ms", "800 ms" } },
        { 8.0, { 2.0, 4.0, 6.0 }, { "2.0 s", "4.0 s", "6.0 s" } },
        { 9.9, { 2.0, 4.0, 6.0, 8.0 }, { "2.0 s", "4.0 s", "6.0 s", "8.0 s" } },
        { 12.0, { 2.0, 4.0, 6.0, 8.0, 10.0 }, { "2 s", "4 s", "6 s", "8 s", "10 s" } },
        { 5.0, { 1.0, 2.0, 3.0, 4.0 }, { "1.0 s", "2.0 s", "3.0 s", "4.0 s" } },
        { 5.1, { 1.0, 2.0, 3.0, 4.0 }, { "1.0 s", "2.0 s", "3.0 s", "4.0 s" } }, // 5.0 s is in the last 2 %
        { 5.2, { 1.0, 2.0, 3.0, 4.0, 5.0 }, { "1.0 s", "2.0 s", "3.0 s", "4.0 s", "5.0 s" } },
        { 0.0, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        const auto marks = SampleTab::timeGridMarks (c.seconds);
        // ASSERT stops the case before the loop could index past the expected arrays.
        ASSERT_EQ (marks.size(), c.lines.size());
        for (size_t i = 0; i < marks.size(); ++i)
        {
            EXPECT_NEAR (marks[i].seconds, c.lines[i], 1.0e-9);
            EXPECT_EQ (marks[i].label, c.labels[(int) i]);
        }
    }
}

// What the slot does not play is shaded apart from the view in both themes
// (the light theme's background is the view's own white).
TEST_F (SamplePage, TheUnplayedEndIsShadedInBothThemes)
{
    // At 40 % length, the right part of the view is the unplayed end.
    drum().slots[0][0].length = 40.0f;
    select (0, 0);

    for (const int theme : { 1, 0 })
    {
        SCOPED_TRACE (theme);
        editor().setTheme (theme);
        const auto& view = page().waveformView;
        // Eight pixels in from the right edge, at y 10, lies inside the unplayed end that Length =
        // 40 leaves.
        const auto shade = paintToImage (page().waveformView).getPixelAt (view.getWidth() - 8, 10);
        const auto fill = (*currentPalette)[3];
        // The largest difference in any one colour channel between the shaded pixel and palette
        // entry 3 must be at least 12.
        const auto apart = std::max ({ std::abs (shade.getRed() - fill.getRed()), std::abs (shade.getGreen() - fill.getGreen()),
                                       std::abs (shade.getBlue() - fill.getBlue()) });
        EXPECT_GE (apart, 12) << shade.toDisplayString (false);
    }
    // The loop ended on theme 0, so theme 1 is set again.
    editor().setTheme (1);
}

TEST_F (SamplePage, EmptyAndMissingSlots)
{
    drum().library[0].pop_back(); // a lane with three built-in samples: its fourth slot resets to empty
    drum().resetSlot (0, 3);
    // Slot 2,2 becomes missing. Its label is built from the file's base name, "Lost Loop".
    drum().markSlotMissing (2, 2, "/gone/Lost Loop.wav");

    for (const int theme : { 0, 1 })
    {
        SCOPED_TRACE (theme);
        editor().setTheme (theme);
        const auto& palette = *currentPalette;

        // Slot 0,3 was reset after its lane lost its fourth built-in sample, so it is empty.
        select (0, 3);
        EXPECT_EQ (page().sampleNameLabel.getText(), "(empty)");
        EXPECT_EQ (page().sampleNameLabel.findColour (juce::Label::textColourId), palette[9]);
        EXPECT_TRUE (page().getWaveformPath().isEmpty());
        EXPECT_TRUE (containsColour (paintToImage (page().waveformView), palette[9])) << "(empty slot)";
        click (page().playButton);
        // requests is a bit set. Only the play bit is tested, and it stays clear for an empty
        // slot.
        EXPECT_EQ (drum().preview.requests.load() & PreviewVoice::playRequest, 0u);
        EXPECT_EQ (shown (editor()), withHelp ("Kick slot 4: empty", "action.playsample"));

        select (2, 2);
        EXPECT_EQ (page().sampleNameLabel.getText(), "Lost Loop (missing)");
        EXPECT_EQ (page().sampleNameLabel.findColour (juce::Label::textColourId), warningColour);
        EXPECT_TRUE (containsColour (paintToImage (page().waveformView), warningColour)) << "\"Lost Loop\" is missing";
        // Clicking the waveform is another way to audition. It must also refuse a missing slot.
        click (page().waveformView);
        EXPECT_EQ (drum().preview.requests.load() & PreviewVoice::playRequest, 0u);
        EXPECT_EQ (shown (editor()), withHelp ("Clap slot 3: missing", "action.playsample"));

        select (2, 0);
        EXPECT_EQ (page().sampleNameLabel.findColour (juce::Label::textColourId), palette[6]);
        EXPECT_EQ (page().knobCaptions[0].findColour (juce::Label::textColourId), palette[6]);
        click (page().waveformView);
        // exchange(0) checks the play bit and clears every request, so the next theme and the stop
        // check start with no bits set.
        EXPECT_NE (drum().preview.requests.exchange (0) & PreviewVoice::playRequest, 0u);
        EXPECT_EQ (drum().preview.requested.load().lane, 2);
        EXPECT_EQ (drum().preview.requested.load().slot, 0);
        EXPECT_EQ (shown (editor()), withHelp ("Clap slot 1: Clap 1", "action.playsample"));
    }

    click (page().stopButton);
    // The whole bit set must equal stopRequest. This holds only because the play bit was cleared
    // above.
    EXPECT_EQ (drum().preview.requests.load(), PreviewVoice::stopRequest);
    EXPECT_EQ (shown (editor()), withHelp ("Audition stopped", "action.stopsample"));
}

TEST_F (SamplePage, PlayheadRepaintsItsStripAndHidesForAnotherSlot)
{
    auto& view = page().waveformView;
    // RepaintProbe records the areas the view asks to repaint. An idle tick must record none.
    RepaintProbe probe (view);
    page().timerCallback();
    EXPECT_TRUE (probe.nothing()) << "an idle tick repaints nothing";

    click (page().playButton);
    // The page reads the preview's published position on its next tick.
    drum().preview.displayPosition = 0.5f; // as the render publishes it
    page().timerCallback();
    EXPECT_EQ (page().getPlayheadPosition(), 0.5f);

    const auto width = (float) view.getWidth();
    for (const float next : { 0.55f, 0.6f })
    {
        const auto previous = page().getPlayheadPosition();
        probe.clear();
        drum().preview.displayPosition = next;
        page().timerCallback();

        ASSERT_FALSE (probe.nothing());
        // Each repaint is a strip at most 6 px wide and the full height. It is centred within 2 px
        // of the old or the new playhead x, which is the view width times the position.
        for (const auto& area : probe.areas)
        {
            EXPECT_LE (area.getWidth(), 6);
            EXPECT_EQ (area.getHeight(), view.getHeight());
            const auto nearOld = std::abs ((float) area.getCentreX() - width * previous) <= 2.0f;
            const auto nearNew = std::abs ((float) area.getCentreX() - width * next) <= 2.0f;
            EXPECT_TRUE (nearOld || nearNew) << area.toString();
        }
    }

    // The playhead is drawn in palette entry 8. A pixel at 60 % of the width, y 40, shows it.
    const auto playheadColour = (*currentPalette)[8];
    EXPECT_EQ (paintToImage (view).getPixelAt ((int) (width * 0.6f), 40), playheadColour);

    // Another slot selected while the preview still sounds: no playhead.
    select (0, 1);
    EXPECT_EQ (page().getPlayheadPosition(), -1.0f);
    EXPECT_NE (paintToImage (view).getPixelAt ((int) (width * 0.6f), 40), playheadColour);

    // The preview still belongs to slot 0,0, so selecting it brings back its playhead at 0.6. A
    // published position of -1 hides it.
    select (0, 0);
    EXPECT_EQ (page().getPlayheadPosition(), 0.6f);
    drum().preview.displayPosition = -1.0f;
    page().timerCallback();
    EXPECT_EQ (page().getPlayheadPosition(), -1.0f);
}

TEST_F (SamplePage, WaveformIsBuiltOncePerSample)
{
    // The all-positive ramp fills slot 0,0, so the path's bottom sits on the centre line. Its top
    // sits 0.792 of the half height above that line, within 1 %.
    page().loadSampleFile (0, 0, files->positive, &editor());
    const auto& path = page().getWaveformPath();
    const auto built = path.getBounds();
    const auto half = (float) page().waveformView.getHeight() * 0.5f;

    // Only positive samples: every column rises from the centre line.
    EXPECT_FLOAT_EQ (built.getBottom(), half);
    EXPECT_NEAR (built.getY(), half - 0.792f * half, 0.01f * half);
    EXPECT_EQ (built.getWidth(), (float) page().waveformView.getWidth());

    // The audio changes in place: same data and length, so only a rebuild
    // could show it. A start change must not rebuild.
    drum().slots[0][0].buffer.applyGain (0.5f);
    PointerOnScreen pointer (page());
    RepaintProbe probe (page().waveformView);
    // The pointer is over the Start knob, so the change is reported in the status hint.
    pointer.moveTo (page(), centreOf (page().knobs[start]));
    page().knobs[start].setValue (100.0, juce::sendNotificationSync);
    page().timerCallback();
    EXPECT_EQ (drum().slots[0][0].start.load(), 100.0f);
    EXPECT_EQ (path.getBounds(), built);
    // The start moves the shading and the envelope, so the view still repaints without a path
    // rebuild.
    EXPECT_FALSE (probe.nothing()) << "the shading and the envelope moved";
    EXPECT_EQ (shown (editor()), withHelp ("Kick slot 1 start: 100 ms", "action.samplestart"));

    // A start changed elsewhere (a preset, the host) neither.
    drum().slots[0][0].start = 20.0f;
    page().timerCallback();
    EXPECT_EQ (page().knobs[start].getValue(), 20.0);
    EXPECT_EQ (path.getBounds(), built);

    // Another file in the same slot is a new sample.
    page().loadSampleFile (0, 0, files->tone, &editor());
    EXPECT_NE (path.getBounds(), built);
    EXPECT_EQ (page().knobs[start].getValue(), 0.0) << "a load starts with fresh settings";
}

TEST_F (SamplePage, LoadsReportAndLeaveFailedSlotsAlone)
{
    // A warning is set first so that it can be seen to survive a cancelled load.
    editor().setWarningText ("Missing sample(s): Lost Loop");
    // The buffer's data pointer identifies the loaded audio. An unchanged pointer shows that a
    // failed load did not replace the slot.
    const auto* audioBefore = drum().slots[6][1].buffer.getReadPointer (0);

    // An empty juce::File stands for a cancelled choice and leaves the status as it was.
    page().loadSampleFile (6, 1, juce::File(), &editor());
    EXPECT_EQ (shown (editor()), "Missing sample(s): Lost Loop") << "cancelled: nothing";

    page().loadSampleFile (6, 1, files->oneOver, &editor());
    EXPECT_EQ (shown (editor()), "Sample too large: OneOver.wav needs 51 MB decoded (limit 50 MB)");
    page().loadSampleFile (6, 1, files->notAudio, &editor());
    EXPECT_EQ (shown (editor()), "Could not load sample: Broken.wav");
    EXPECT_EQ (drum().slots[6][1].buffer.getReadPointer (0), audioBefore);
    // Failed loads still record the folder they came from as the last sample directory.
    EXPECT_EQ (editor().getLastSampleDir(), files->folder);

    // The slot is the one given, whatever is selected now.
    page().loadSampleFile (6, 1, files->tone, &editor());
    EXPECT_EQ (drum().getSlotName (6, 1), "tone");
    EXPECT_EQ (editor().kitTab.nameLabels[6][1].getText(), "tone");
    EXPECT_EQ (page().sampleNameLabel.getText(), "Kick 1");
    EXPECT_EQ (shown (editor()), withHelp ("Perc slot 2: tone", "action.loadsample"));
    letMessageRunOut (editor());
    EXPECT_EQ (shown (editor()), "") << "the warning was cleared";

    select (6, 1);
    // Reset restores the lane's built-in sample, "Perc 2", and updates the kit page's label too.
    click (page().resetButton);
    EXPECT_EQ (page().sampleNameLabel.getText(), "Perc 2");
    EXPECT_EQ (editor().kitTab.nameLabels[6][1].getText(), "Perc 2");
    EXPECT_EQ (shown (editor()), withHelp ("Perc slot 2: reset", "action.resetsample"));
}

TEST_F (SamplePage, AFileTheDecoderCannotStepThroughIsRefusedAtOnce)
{
    select (4, 2);
    const auto* audioBefore = drum().slots[4][2].buffer.getReadPointer (0);

    // The watchdog gives up after 10 s, but the load must finish within 1 s. The file is refused
    // before any decoding of its 2881 channels.
    const auto before = std::chrono::steady_clock::now();
    {
        const engine_test::Watchdog watchdog ("the Sample page's load", std::chrono::seconds (10));
        page().loadSampleFile (4, 2, files->tooWide, &editor());
    }
    EXPECT_LT (std::chrono::steady_clock::now() - before, std::chrono::seconds (1));

    EXPECT_EQ (shown (editor()), "Could not load sample: 2881 channels.wav");
    // The slot keeps its name and the same buffer pointer, so its old audio stays in place.
    EXPECT_EQ (drum().getSlotName (4, 2), "Hat Open 3");
    EXPECT_EQ (drum().slots[4][2].buffer.getReadPointer (0), audioBefore);
    page().timerCallback();
    EXPECT_EQ (page().sampleNameLabel.getText(), "Hat Open 3");

    // A normal stereo file then loads into the same slot with both channels.
    page().loadSampleFile (4, 2, files->stereo, &editor());
    EXPECT_EQ (drum().getSlotName (4, 2), "stereo");
    EXPECT_EQ (drum().slots[4][2].buffer.getNumChannels(), 2);
    EXPECT_EQ (shown (editor()), withHelp ("Open Hat slot 3: stereo", "action.loadsample"));
}

// The cost of painting it is tracked by the editor benchmark; what keeps it
// low is a waveform outline of a few points per pixel column, whatever the length.
TEST_F (SamplePage, FiftyMegabyteSampleDrawsAFewPointsPerColumn)
{
    page().loadSampleFile (0, 0, files->atLimit, &editor());
    // 6553600 mono samples at 4 bytes per float make the 25 MiB buffer that the test name calls
    // fifty megabytes.
    ASSERT_EQ (drum().slots[0][0].buffer.getNumSamples(), 6553600);

    int points = 0;
    // Each path element counts as one point. The total stays within four per pixel column plus
    // eight, however long the sample is.
    for (juce::Path::Iterator it (page().getWaveformPath()); it.next();)
        ++points;

    EXPECT_GT (points, 0);
    EXPECT_LE (points, 4 * page().waveformView.getWidth() + 8); // a step along the tops, one back along the bottoms

    // The whole editor is painted with the large sample loaded. This step only has to finish.
    juce::Image image (juce::Image::ARGB, editor().getWidth(), editor().getHeight(), true);
    juce::Graphics g (image);
    editor().paintEntireComponent (g, true);
}

TEST_F (SamplePage, ChosenFileGoesToTheSlotSelectedAtTheClick)
{
    // If the desktop has a dialog tool, the framework would open a dialog that the test cannot
    // find or drive.
    if (desktopHasDialogTool())
        GTEST_SKIP() << "the framework would run the desktop's own dialog";

    forgiveXErrors(); // the chooser is a window of its own
    // The chooser opens in the folder last used, which is checked through the browser's root
    // below.
    editor().setLastSampleDir (files->folder);
    select (1, 2);
    click (page().loadButton);
    EXPECT_EQ (shown (editor()), withHelp ("Snare slot 3: load .wav", "action.loadsample"));

    auto* dialog = openChooserDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Load sample (.wav)");
    auto* browser = browserIn (*dialog);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), files->folder);

    select (5, 0); // the selection moves while the chooser is open

    // The folder is listed in the background: pick the file once it is there.
    for (int attempt = 0; attempt < 100 && browser->getNumSelectedFiles() == 0; ++attempt)
    {
        browser->setFileName (files->tone.getFileName());
        pumpMessages (20);
    }
    ASSERT_EQ (browser->getSelectedFile (0), files->tone);
    // A result of 1 accepts the dialog. Pumping messages lets the chooser's callback load the
    // file.
    dialog->exitModalState (1);
    pumpMessages();

    // The file goes to slot 1,2, which was selected at the click, and slot 5,0 keeps its built-in
    // "Tom 1".
    EXPECT_EQ (drum().getSlotName (1, 2), "tone");
    EXPECT_EQ (drum().getSlotName (5, 0), "Tom 1");
    EXPECT_EQ (shown (editor()), withHelp ("Snare slot 3: tone", "action.loadsample"));
}
