/*
 * Edits the drum engine's arranger chain from this page. Keypad taps, length changes, inserts,
 * deletes and clearing all write through the engine, then relayout the timeline and post a help
 * message. selectedCell runs from 0 to the chain size, where the chain size itself means the
 * append cell after the last entry. A 20 Hz tick reads the engine's playing entry and progress and
 * repaints only the timeline areas that changed.
 */
#include "editor/tabs/ArrangerTab.h"

#include "editor/BrindleAudioProcessorEditor.h"
#include "editor/PageHelpers.h"
#include "editor/ThemePalette.h"
#include "editor/tabs/ArrangerTimeline.h"
#include "plugin/BrindleAudioProcessor.h"

namespace
{
void postChainFull (const juce::Component& page)
{
    postHelpMessage (page, juce::String (juce::CharPointer_UTF8 ("Chain is full \xe2\x80\x94 delete a slot to add more")),
                     "action.arrangerscene");
}
} // namespace

ArrangerTab::ArrangerTab (BrindleAudioProcessor& owner)
    : processor (owner),
      drums (owner.drumProcessor)
{
    arrangerToggle.setColour (juce::ToggleButton::textColourId, (*currentPalette)[6]);
    arrangerToggle.onClick = [this]
    {
        postHelpMessage (*this, arrangerToggle.getToggleState() ? "Arranger: on" : "Arranger: off", "drumarrangeron");
    };
    addAndMakeVisible (arrangerToggle);
    // The attachment binds the toggle to the drumarrangeron parameter, so host and toggle stay in
    // step without this page storing the state.
    toggleAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        processor.parameters, "drumarrangeron", arrangerToggle);

    selectedCell = getChainSize();
    lastPolymeterOn = drums.polymeterOn.load();
    // Seeding the playback snapshot before the timer starts means the first tick repaints only if
    // playback has moved since.
    readPlayback (playingEntry, playingProgress);

    timeline = std::make_unique<ArrangerTimeline> (*this);
    addAndMakeVisible (*timeline);

    startTimerHz (20);
}

ArrangerTab::~ArrangerTab()
{
    stopTimer();
}

int ArrangerTab::getChainSize() const
{
    // Held to 1..maxChainEntries, so callers may index count - 1 even when the engine reports
    // zero.
    return juce::jlimit (1, DrumProcessor::maxChainEntries, drums.chainSize.load());
}

void ArrangerTab::relayout()
{
    timeline->layoutCells();
    timeline->updateLengthControl();
    timeline->repaint();
}

void ArrangerTab::refresh()
{
    selectedCell = getChainSize();
    relayout();
}

void ArrangerTab::selectCell (int index)
{
    // An index equal to the chain size is valid: it selects the append cell.
    if (index < 0 || index > getChainSize())
        return;

    selectedCell = index;
    relayout();
}

//==============================================================================
void ArrangerTab::tapScene (int scene)
{
    const int count = getChainSize();
    const juce::String added ("Added scene " + juce::String (scene + 1));

    // With an entry selected, another scene retypes it in place, while its own scene inserts a
    // one-bar copy right after it and moves the selection there, so repeated taps keep extending
    // the run.
    if (selectedCell < count)
    {
        const int index = juce::jmax (0, selectedCell);
        const auto entry = drums.chain[(size_t) index].load();

        if (entry.scene != scene)
        {
            // Retyping keeps the entry's length, and works on a full chain too.
            drums.setArrangerEntry (index, scene, entry.bars);
            relayout();
            postHelpMessage (*this, "Slot " + juce::String (index + 1) + ": scene " + juce::String (scene + 1),
                             "action.arrangerscene");
            return;
        }

        // Tapping the entry's own scene adds a one-bar copy after it.
        if (count >= DrumProcessor::maxChainEntries)
        {
            postChainFull (*this);
            return;
        }

        drums.insertArrangerEntry (index + 1, scene, 1);
        selectedCell = index + 1;
    }
    else
    {
        if (count >= DrumProcessor::maxChainEntries)
        {
            postChainFull (*this);
            return;
        }

        drums.insertArrangerEntry (count, scene, 1);
        selectedCell = getChainSize(); // the append cell stays selected, so taps keep appending
    }

    relayout();
    postHelpMessage (*this, added, "action.arrangerscene");
}

void ArrangerTab::setCellBars (int bars)
{
    // With the append cell selected this edits the last entry, the one the length control shows.
    const int index = juce::jlimit (0, getChainSize() - 1, selectedCell);
    drums.setArrangerEntry (index, drums.chain[(size_t) index].load().scene, bars);
    relayout();

    const auto unit = drums.polymeterOn.load() ? (bars == 1 ? " loop" : " loops") : (bars == 1 ? " bar" : " bars");
    postHelpMessage (*this, "Slot " + juce::String (index + 1) + ": " + juce::String (bars) + unit, "action.arrangerbars");
}

void ArrangerTab::setCellScene (int index, int scene)
{
    if (index < 0 || index >= getChainSize())
        return;

    const auto entry = drums.chain[(size_t) index].load();
    // Drag events repeat the same scene many times; only a real change writes, relayouts and posts
    // a message.
    if (entry.scene == scene)
        return;

    drums.setArrangerEntry (index, scene, entry.bars);
    relayout();
    postHelpMessage (*this, "Slot " + juce::String (index + 1) + ": scene " + juce::String (scene + 1),
                     "action.arrangerscene");
}

void ArrangerTab::insertEntry()
{
    const int count = getChainSize();
    if (count >= DrumProcessor::maxChainEntries)
        return;

    // Only the scene is copied; the new entry is always one bar long.
    const int position = juce::jmin (count, selectedCell + 1);
    // From the append cell the position is the chain end and the scene comes from the last entry;
    // with 4 entries and entry 1 selected, a copy of entry 1's scene goes in at 2.
    const auto scene = drums.chain[(size_t) juce::jlimit (0, count - 1, selectedCell)].load().scene;
    drums.insertArrangerEntry (position, scene, 1);

    if (position >= 0 && position <= getChainSize())
    {
        selectedCell = position;
        relayout();
    }

    postHelpMessage (*this, "Added arranger slot " + juce::String (position + 1), "action.arrangeraddafter");
}

void ArrangerTab::deleteEntry()
{
    const int count = getChainSize();
    if (count <= 1)
        return;

    const bool entrySelected = selectedCell < count;
    // A selected entry is removed and the selection keeps its index, pulled back to the new last
    // entry. From the append cell the last entry goes and the append cell stays selected.
    const int index = entrySelected ? selectedCell : count - 1;
    drums.removeArrangerEntry (index);

    const int newCount = getChainSize();
    selectedCell = entrySelected ? juce::jmin (juce::jmax (newCount - 1, 0), index) : newCount;
    relayout();
    postHelpMessage (*this, "Deleted arranger slot " + juce::String (index + 1), "action.arrangerdelete");
}

void ArrangerTab::confirmClear()
{
    auto* editor = dynamic_cast<BrindleAudioProcessorEditor*> (processor.getActiveEditor());
    if (editor == nullptr)
        return;

    auto* dialog = editor->showDialog ("Clear arrangement", "Reset the chain to a single default cell?");
    dialog->addButton ("Clear", 1);
    dialog->addButton ("Cancel", 0);
    dialog->onResult = [this, editor] (int result, InlineDialog* shown)
    {
        if (result == 1)
        {
            drums.resetArrangement();
            selectedCell = getChainSize();
            relayout();
            postHelpMessage (*this, "Cleared arrangement", "action.arrangerclear");
        }

        // Both answers close the dialog; only Clear, result 1, resets the chain and selects the
        // append cell.
        editor->dismissDialog (shown);
    };
}

//==============================================================================
void ArrangerTab::readPlayback (int& entry, float& progress) const
{
    // A scene forced by the host overrides the arranger: nothing shows as playing.
    entry = drums.pendingHostScene.load() < 0 ? drums.arrangerIndex.load() : -1;
    // An index beyond the chain array is treated as nothing playing, and progress is held to 0..1.
    if (entry >= DrumProcessor::maxChainEntries)
        entry = -1;

    progress = entry >= 0 ? juce::jlimit (0.0f, 1.0f, drums.arrangerProgress.load()) : 0.0f;
}

void ArrangerTab::timerCallback()
{
    int entry = -1;
    float progress = 0.0f;
    readPlayback (entry, progress);

    // A change of playing entry repaints the old and the new cell whole, since both their fill and
    // their outline change.
    if (entry != playingEntry)
    {
        // The marker reaches a pixel past its cell: it goes with the cell.
        if (playingEntry >= 0)
            timeline->repaint (timeline->cellBounds[(size_t) playingEntry].getUnion (
                timeline->markerArea (playingEntry, playingProgress)));
        if (entry >= 0)
            timeline->repaint (timeline->cellBounds[(size_t) entry].getUnion (timeline->markerArea (entry, progress)));
    }
    else if (entry >= 0 && ! juce::exactlyEqual (progress, playingProgress))
    {
        // When the same entry moves on, only the strip the marker left and the one it reaches are
        // repainted.
        timeline->repaint (timeline->markerArea (entry, playingProgress).getUnion (timeline->markerArea (entry, progress)));
    }

    playingEntry = entry;
    playingProgress = progress;

    // The length control's unit words follow polyrhythm.
    if (const bool polyrhythm = drums.polymeterOn.load(); polyrhythm != lastPolymeterOn)
    {
        lastPolymeterOn = polyrhythm;
        relayout();
    }
}

//==============================================================================
void ArrangerTab::paint (juce::Graphics& g)
{
    const auto& palette = *currentPalette;
    g.fillAll (palette[0]);
    drawPanel (g, palette, headerBounds);
}

void ArrangerTab::resized()
{
    const int width = getWidth(), height = getHeight();
    const int panelWidth = juce::jmax (0, width - 32);
    // The header is up to 46 px tall under a 10 px top margin, with 16 px side margins.
    const int panelHeight = juce::jmin (46, juce::jmax (0, height - 10));
    headerBounds = { 16, 10, panelWidth, panelHeight };

    arrangerToggle.setBounds (24, 10 + (panelHeight - 24) / 2, juce::jmax (0, juce::jmin (110, panelWidth - 16)), 24);

    const int remaining = juce::jmax (0, height - 10) - panelHeight;
    const int gap = juce::jmin (10, remaining);
    // The timeline takes what is left below a gap of up to 10 px, capped at 260 px: a 400 px page
    // puts it at y 66, 260 tall.
    timeline->setBounds (16, 10 + panelHeight + gap, panelWidth, juce::jmin (260, remaining - gap));
}

void ArrangerTab::lookAndFeelChanged()
{
    // This runs on a theme switch; the toggle's text colour was set explicitly, so it must be set
    // again from the new palette.
    arrangerToggle.setColour (juce::ToggleButton::textColourId, (*currentPalette)[6]);
    repaint();
}
