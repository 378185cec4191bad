/*
 * Runs the Kit page: a grid of lanes by slots in which each cell shows a sample slot's name with
 * reset and load buttons. A click on a cell selects it through the drum engine's edit lane and
 * slot, auditions it and flashes it. Load opens a file chooser for that cell, and reset goes
 * through the engine. A 30 Hz timer compares the engine's per-lane trigger counters with the last
 * ones seen, flashes the last triggered slot of each audible lane and decays every flash. resized
 * computes the cell rectangles that paint, mouseDown and the per-cell repaints all rely on.
 */
#include "editor/tabs/KitTab.h"

#include "editor/BrindleAudioProcessorEditor.h"
#include "editor/PageHelpers.h"
#include "editor/ThemePalette.h"
#include "editor/tabs/SampleFileLoading.h"
#include "plugin/BrindleAudioProcessor.h"
#include "plugin/ParameterLayout.h"

namespace
{
// From 1.0 a flash goes 0.55, 0.3025, 0.166, 0.092, then 0.050 falls below the floor and becomes
// 0, so it lasts five ticks, about 167 ms at 30 Hz.
constexpr float flashDecay = 0.55f;
constexpr float flashFloor = 0.06f;
} // namespace

KitTab::KitTab (BrindleAudioProcessor& owner)
    : processor (owner),
      drum (owner.drumProcessor)
{
    for (int slot = 0; slot < numSlots; ++slot)
    {
        auto& header = slotHeaders[(size_t) slot];
        header.setText ("Slot " + juce::String (slot + 1), juce::dontSendNotification);
        header.setJustificationType (juce::Justification::centred);
        header.setFont (juce::Font (juce::FontOptions (14.0f).withStyle ("Bold")));
        addAndMakeVisible (header);
    }

    for (int lane = 0; lane < numLanes; ++lane)
    {
        for (int slot = 0; slot < numSlots; ++slot)
        {
            auto& label = nameLabels[(size_t) lane][(size_t) slot];
            label.setJustificationType (juce::Justification::centredLeft);
            label.setFont (juce::Font (juce::FontOptions (13.0f)));
            label.setInterceptsMouseClicks (false, false); // a click on the name selects the cell
            addAndMakeVisible (label);

            auto& load = loadButtons[(size_t) lane][(size_t) slot];
            // Each lambda captures its own lane and slot by value, so a button always acts on its
            // own cell.
            load.onClick = [this, lane, slot] { onLoadClicked (lane, slot); };
            addAndMakeVisible (load);

            auto& reset = resetButtons[(size_t) lane][(size_t) slot];
            reset.onClick = [this, lane, slot] { onResetClicked (lane, slot); };
            addAndMakeVisible (reset);
        }
    }

    for (int lane = 0; lane < numLanes; ++lane)
    {
        const juce::String id (laneTable[(size_t) lane].id);
        // The raw value pointers are kept for the timer and for isLaneAudible; a null pointer,
        // returned for an unknown ID, counts as off.
        muteValues[(size_t) lane] = processor.parameters.getRawParameterValue (laneParamId (id, "mute"));
        soloValues[(size_t) lane] = processor.parameters.getRawParameterValue (laneParamId (id, "solo"));
    }

    applyColours();
    refreshSlotLabels();
    startTimerHz (30);
}

//==============================================================================
void KitTab::refreshSlotLabels()
{
    for (int lane = 0; lane < numLanes; ++lane)
        for (int slot = 0; slot < numSlots; ++slot)
            refreshSlotLabel (lane, slot);
}

void KitTab::refreshSlotLabel (int lane, int slot)
{
    const auto& palette = *currentPalette;
    // Missing is checked first, so a missing slot keeps its name, shown in warningColour; only a
    // slot that is empty and not missing shows "(empty)".
    const bool missing = drum.isSlotMissing (lane, slot);
    auto& label = nameLabels[(size_t) lane][(size_t) slot];

    if (! missing && drum.isSlotEmpty (lane, slot))
    {
        label.setText ("(empty)", juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, palette[9]);
        return;
    }

    label.setText (drum.getSlotName (lane, slot), juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, missing ? warningColour : palette[6]);
}

void KitTab::applyColours()
{
    const auto& palette = *currentPalette;

    for (auto& header : slotHeaders)
        header.setColour (juce::Label::textColourId, palette[6]);

    for (int lane = 0; lane < numLanes; ++lane)
    {
        for (int slot = 0; slot < numSlots; ++slot)
        {
            loadButtons[(size_t) lane][(size_t) slot].setColour (juce::TextButton::buttonColourId, palette[0]);
            resetButtons[(size_t) lane][(size_t) slot].setColour (juce::TextButton::buttonColourId, palette[0]);
        }
    }
}

juce::String KitTab::cellLabel (int lane, int slot)
{
    return juce::String (laneTable[(size_t) lane].displayName) + " slot " + juce::String (slot + 1);
}

juce::Rectangle<int> KitTab::getCellBounds (int lane, int slot) const
{
    return cellBounds[(size_t) lane][(size_t) slot];
}

float KitTab::getFlashLevel (int lane, int slot) const
{
    return flashLevels[(size_t) lane][(size_t) slot];
}

//==============================================================================
void KitTab::selectKitCell (int lane, int slot)
{
    // exchange stores the new selection and returns the old one; the engine's edit lane and slot
    // are the selection paint reads, so an unchanged pick repaints nothing.
    const auto oldLane = drum.editLane.exchange (lane);
    const auto oldSlot = drum.editSlot.exchange (slot);

    if (oldLane == lane && oldSlot == slot)
        return;

    // The selected outline is drawn inside the cell; the margin covers rounding.
    if (juce::isPositiveAndBelow (oldLane, numLanes) && juce::isPositiveAndBelow (oldSlot, numSlots))
        repaint (cellBounds[(size_t) oldLane][(size_t) oldSlot].expanded (2));

    repaint (cellBounds[(size_t) lane][(size_t) slot].expanded (2));
}

void KitTab::auditionKitCell (int lane, int slot)
{
    // Missing and empty cells only post a message: no audition is requested and no flash is set
    // here.
    if (drum.isSlotMissing (lane, slot))
    {
        postHelpMessage (*this, cellLabel (lane, slot) + ": missing \"" + drum.getSlotName (lane, slot) + "\"",
                         "action.playsample");
        return;
    }

    if (drum.isSlotEmpty (lane, slot))
    {
        postHelpMessage (*this, cellLabel (lane, slot) + ": empty", "action.playsample");
        return;
    }

    drum.requestAudition (lane, slot);
    flashLevels[(size_t) lane][(size_t) slot] = 1.0f;
    repaint (cellBounds[(size_t) lane][(size_t) slot]);
}

void KitTab::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();

    for (int lane = 0; lane < numLanes; ++lane)
    {
        for (int slot = 0; slot < numSlots; ++slot)
        {
            const auto& bounds = cellBounds[(size_t) lane][(size_t) slot];
            if (! bounds.contains (position))
                continue;

            // The flash is set before auditioning, so a click flashes even a missing or empty
            // cell, which auditionKitCell alone would not.
            flashLevels[(size_t) lane][(size_t) slot] = 1.0f;
            repaint (bounds);
            selectKitCell (lane, slot);
            auditionKitCell (lane, slot);
            return;
        }
    }
}

//==============================================================================
void KitTab::onLoadClicked (int lane, int slot)
{
    // Selecting first shows the outline on the cell while the chooser is open.
    selectKitCell (lane, slot);
    postHelpMessage (*this, cellLabel (lane, slot) + ": load .wav", "action.loadsample");
    chooseSampleFile (lane, slot);
}

void KitTab::chooseSampleFile (int lane, int slot)
{
    // The slot loaded is the one clicked, whatever is selected when the chooser returns.
    launchSampleChooser (*this, fileChooser, [this, lane, slot] (const juce::File& file, BrindleAudioProcessorEditor* editor)
                         { loadSampleFile (lane, slot, file, editor); });
}

void KitTab::loadSampleFile (int lane, int slot, const juce::File& file, BrindleAudioProcessorEditor* editor)
{
    // When loadChosenSample reports failure the label and selection are left as they were.
    if (! loadChosenSample (editor, drum, lane, slot, file))
        return;

    refreshSlotLabel (lane, slot);
    selectKitCell (lane, slot);

    if (editor != nullptr)
    {
        // editor may be null, in which case the load still shows on the page but no message is
        // posted.
        editor->setWarningText ({});
        editor->showHelpMessage (cellLabel (lane, slot) + ": " + file.getFileNameWithoutExtension(), "action.loadsample");
    }
}

void KitTab::onResetClicked (int lane, int slot)
{
    // The label is refreshed after the reset, so it shows the slot's name or state as the engine
    // now reports it.
    drum.resetSlot (lane, slot);
    refreshSlotLabel (lane, slot);
    selectKitCell (lane, slot);

    if (auto* editor = findEditor (*this))
    {
        editor->setWarningText ({});
        editor->showHelpMessage (cellLabel (lane, slot) + ": reset", "action.resetsample");
    }
}

//==============================================================================
bool KitTab::isLaneAudible (int lane, bool anySolo) const
{
    // A parameter counts as on at 0.5 or above. With any lane soloed only soloed lanes are audible
    // and mutes are ignored; otherwise every unmuted lane is.
    const auto isOn = [] (const std::atomic<float>* value) { return value != nullptr && value->load() >= 0.5f; };

    return anySolo ? isOn (soloValues[(size_t) lane]) : ! isOn (muteValues[(size_t) lane]);
}

void KitTab::timerCallback()
{
    bool anySolo = false;
    for (const auto* solo : soloValues)
        anySolo = anySolo || (solo != nullptr && solo->load() >= 0.5f);

    for (int lane = 0; lane < numLanes; ++lane)
    {
        const auto count = drum.triggerCounts[(size_t) lane].load();
        // Counts are compared for equality, so any change counts as a trigger, and several
        // triggers within one tick give a single flash.
        if (count == lastTriggerCounts[(size_t) lane])
            continue;

        // Remembered even for a silent lane, so unmuting it later does not flash it.
        lastTriggerCounts[(size_t) lane] = count;

        if (isLaneAudible (lane, anySolo))
        {
            // The slot is clamped into range before it is used as an index.
            const auto slot = juce::jlimit (0, numSlots - 1, drum.lastTriggeredSlot[(size_t) lane].load());
            flashLevels[(size_t) lane][(size_t) slot] = 1.0f;
        }
    }

    for (int lane = 0; lane < numLanes; ++lane)
    {
        for (int slot = 0; slot < numSlots; ++slot)
        {
            auto& level = flashLevels[(size_t) lane][(size_t) slot];
            // Cells at zero are skipped, so an idle page repaints nothing.
            if (level <= 0.0f)
                continue;

            level *= flashDecay;
            if (level < flashFloor)
                level = 0.0f;

            // The repaint also runs on the tick that drops a level to 0, so the last flash is
            // erased.
            repaint (cellBounds[(size_t) lane][(size_t) slot]);
        }
    }
}

//==============================================================================
void KitTab::lookAndFeelChanged()
{
    applyColours();
    refreshSlotLabels();
    repaint();
}

void KitTab::paint (juce::Graphics& g)
{
    const auto& palette = *currentPalette;
    g.fillAll (palette[0]);
    drawPanel (g, palette, { 16, 10, getWidth() - 32, 546 });

    const auto selectedLane = drum.editLane.load();
    const auto selectedSlot = drum.editSlot.load();

    for (int lane = 0; lane < numLanes; ++lane)
    {
        for (int slot = 0; slot < numSlots; ++slot)
        {
            const auto bounds = cellBounds[(size_t) lane][(size_t) slot];
            // Empty bounds, as before the first resized, and cells outside the clip are skipped,
            // so a single-cell repaint draws only that cell.
            if (bounds.isEmpty() || ! g.clipRegionIntersects (bounds))
                continue;

            const auto flash = flashLevels[(size_t) lane][(size_t) slot];
            const bool selected = lane == selectedLane && slot == selectedSlot;

            // The fill blends toward palette colour 5 by up to 35%: a flash of 0.55 blends about
            // 19%.
            g.setColour (flash > 0.0f ? palette[3].interpolatedWith (palette[5], flash * 0.35f) : palette[3]);
            g.fillRoundedRectangle (bounds.toFloat(), 4.0f);

            // The outline is inset by half its stroke, so the 2 px selected stroke and the 1 px
            // normal one both stay inside the cell.
            const auto inset = selected ? 1.0f : 0.5f;
            const auto outline = bounds.toFloat().reduced (inset);
            // A flash exceeds 0.5 only on its first frame, so flashing cells outline brightly just
            // briefly, while selected ones keep the bright outline.
            g.setColour (flash > 0.5f || selected ? palette[5] : palette[4]);
            g.drawRoundedRectangle (outline.getX(), outline.getY(), juce::jmax (0.0f, outline.getWidth()),
                                    juce::jmax (0.0f, outline.getHeight()), 4.0f, selected ? 2.0f : 1.0f);
        }
    }

    g.setColour (palette[6]);
    g.setFont (juce::Font (juce::FontOptions (14.0f, juce::Font::bold)));

    // Each 61 px label row has its top 4 px above its lane's cell row, with lane 0 at the bottom
    // as in resized.
    for (int lane = 0; lane < numLanes; ++lane)
        g.drawText (laneTable[(size_t) lane].shortLabel, juce::Rectangle<int> (36, 479 - 61 * lane, 70, 61),
                    juce::Justification::centredRight, true);
}

void KitTab::resized()
{
    // At width 1012 a column is (854 − 24) / 4 = 207 px, and slot columns start at x = 122 + slot
    // × 215.
    const auto columnWidth = (juce::jmax (0, getWidth() - 158) - 24) / 4;

    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto x = 122 + slot * (columnWidth + 8);
        slotHeaders[(size_t) slot].setBounds (x, 26, columnWidth, 22);

        for (int lane = 0; lane < numLanes; ++lane)
        {
            // Lane 0 is the bottom row at y = 483; each higher lane sits 61 px up, leaving an 8 px
            // gap between 53 px cells.
            const auto y = 483 - 61 * lane;
            cellBounds[(size_t) lane][(size_t) slot] = { x, y, columnWidth, 53 };
            // The name stops 72 px short of the cell's right edge, leaving room for the two 22 px
            // buttons placed 56 and 30 px in from that edge.
            nameLabels[(size_t) lane][(size_t) slot].setBounds (x + 8, y, juce::jmax (0, columnWidth - 72), 53);
            resetButtons[(size_t) lane][(size_t) slot].setBounds (x + columnWidth - 56, y + 15, 22, 22);
            loadButtons[(size_t) lane][(size_t) slot].setBounds (x + columnWidth - 30, y + 15, 22, 22);
        }
    }
}
