/*
 * Edits the drum sequencer's pattern one scene at a time. It shows a grid of step buttons per
 * lane; per-lane step-count and loop-length boxes that appear only in polymeter mode; sample-slot,
 * mute and solo buttons; and scene tools for shift, clear, copy and paste. Each edit writes
 * straight into the engine's atomic arrays at the clamped edit scene, then updates the affected
 * buttons and posts a help message. A 20 Hz timer pulls playheads, lane geometry and the playing
 * scene back from the engine, takes over newly played scenes while following, and either relays
 * out the page or repaints only the playhead marks that moved. Cell positions depend on gridLeft
 * and pageWidth, which resized computes.
 */
#include "editor/tabs/DrumTab.h"

#include "editor/PageHelpers.h"
#include "editor/ThemePalette.h"
#include "plugin/BrindleAudioProcessor.h"
#include "plugin/ParameterLayout.h"

#include <cmath>

namespace
{
constexpr int numScenes = DrumProcessor::numScenes;

// Every scene index read from the engine passes through here before it indexes a per-scene array,
// so an out-of-range value lands on the first or last scene.
int clampScene (int scene)
{
    return juce::jlimit (0, numScenes - 1, scene);
}

// The number boxes' own clamp: the minimum wins over the maximum.
int clampToBox (const NumberDragBox& box, int value)
{
    // With minimum 3 and maximum 16, a value of 1 becomes 3 and a value of 20 becomes 16.
    return value < box.minimum ? box.minimum : juce::jmin (box.maximum, value);
}

// A lane may hold up to twice its loop length in steps, capped at 32 and never below 2. Length 3
// allows 6, length 16 or more allows 32, and length 0 still allows 2.
int maximumStepsFor (int length)
{
    return juce::jmax (2, juce::jmin (2 * length, 32));
}

juce::String laneName (int lane)
{
    // The lane is used directly as an index into laneTable, so callers pass 0 to numLanes - 1.
    return laneTable[(size_t) lane].displayName;
}

// White reads on the accent fill and on the dark theme's empty cell; where the
// light theme's pale cell shows behind the digit it takes the text colour.
juce::Colour slotTextColour (float volume)
{
    // Volume 0.65 is the threshold: on the light theme, a step at 0.5 takes palette entry 6, while
    // one at 0.7 stays white.
    return currentPalette->dark != 0 || volume >= 0.65f ? juce::Colours::white : (*currentPalette)[6];
}
} // namespace

DrumTab::DrumTab (BrindleAudioProcessor& owner)
    : processor (owner),
      engine (owner.drumProcessor)
{
    // The raw parameter is read on every tick and on every scene change; values of 0.5 and above
    // count as arranger on.
    arrangerOn = processor.parameters.getRawParameterValue ("drumarrangeron");

    sceneSelector.setListener (this);
    // The selector starts on the engine's edit scene and marks the engine's current scene as
    // queued; timerCallback keeps both in step afterwards.
    sceneSelector.setSelectedScene (engine.editScene.load());
    sceneSelector.setQueuedScene (engine.currentScene.load());
    addAndMakeVisible (sceneSelector);

    for (int lane = 0; lane < numLanes; ++lane)
    {
        for (int step = 0; step < numSteps; ++step)
        {
            auto& button = stepButtons[(size_t) lane][(size_t) step];
            // Each lambda captures its lane and step by value. A click toggles the cell and a
            // volume gesture sets that step's velocity in whichever scene is being edited at that
            // moment.
            button.onClick = [this, lane, step] { toggleStep (lane, step); };
            button.onVolume = [this, lane, step] (float volume) { setStepVolume (lane, step, volume); };
            addAndMakeVisible (button);
        }
    }

    for (int lane = 0; lane < numLanes; ++lane)
    {
        auto& stepsBox = stepsBoxes[(size_t) lane];
        stepsBox.onChange = [this, lane] (int steps) { setLaneSteps (lane, steps); };

        auto& lengthBox = lengthBoxes[(size_t) lane];
        // Length boxes take 3 to 16, and the box's current value is pulled into that range before
        // the engine's values are shown.
        lengthBox.minimum = 3;
        lengthBox.maximum = 16;
        lengthBox.value = clampToBox (lengthBox, lengthBox.value);
        lengthBox.onChange = [this, lane] (int length) { setLaneLength (lane, length); };

        addAndMakeVisible (stepsBox);
        addAndMakeVisible (lengthBox);
    }

    // Sets the steps boxes' ranges and both boxes' values from the edited scene, and records the
    // counts that the timer compares against.
    refreshLaneBoxes();
    // Remembered so that the first tick after polymeter mode toggles triggers a relayout.
    shownPolyrhythm = engine.polymeterOn.load();

    for (int lane = 0; lane < numLanes; ++lane)
    {
        updateSlotButtonText (lane);
        // Each press cycles the lane through slots 1 to 4 and then per-step mode; see
        // cycleLaneSlot.
        slotButtons[(size_t) lane].onClick = [this, lane] { cycleLaneSlot (lane); };
        addAndMakeVisible (slotButtons[(size_t) lane]);
    }

    // The actions are in place before the attachments, so a lane stored both
    // muted and soloed comes up with only one of them on.
    for (int lane = 0; lane < numLanes; ++lane)
    {
        auto& mute = muteButtons[(size_t) lane];
        auto& solo = soloButtons[(size_t) lane];
        mute.setButtonText ("M");
        solo.setButtonText ("S");
        mute.setClickingTogglesState (true);
        solo.setClickingTogglesState (true);
        mute.onClick = [this, lane] { onMuteChanged (lane); };
        solo.onClick = [this, lane] { onSoloChanged (lane); };
        addAndMakeVisible (mute);
        addAndMakeVisible (solo);

        const juce::String laneId (laneTable[(size_t) lane].id);
        using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
        // One mute and one solo parameter per lane, with ids built from the lane table's id.
        muteAttachments[(size_t) lane] = std::make_unique<ButtonAttachment> (processor.parameters, laneParamId (laneId, "mute"), mute);
        soloAttachments[(size_t) lane] = std::make_unique<ButtonAttachment> (processor.parameters, laneParamId (laneId, "solo"), solo);
    }

    randomButton.onClick = [this]
    {
        randomizePattern();
        postHelpMessage (*this, "Random pattern", "action.randomize");
    };
    mutateButton.onClick = [this]
    {
        mutatePattern();
        postHelpMessage (*this, "Mutate", "action.mutate");
    };
    addAndMakeVisible (randomButton);
    addAndMakeVisible (mutateButton);

    laneFilter.addItem ("All", 1);
    for (int lane = 0; lane < numLanes; ++lane)
        laneFilter.addItem (laneTable[(size_t) lane].shortLabel, lane + 2);
    laneFilter.setSelectedId (1, juce::dontSendNotification);
    laneFilter.onChange = [this] { postHelpMessage (*this, "Lane filter: " + laneFilter.getText(), "action.lanefilter"); };
    addAndMakeVisible (laneFilter);

    rateLabel.setText ("Rate", juce::dontSendNotification);
    rateLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (rateLabel);
    // The choices are added from id 1 before the attachment is made, so the attachment finds the
    // items it selects for the parameter's current value.
    rateBox.addItemList (getRateChoices(), 1);
    rateAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.parameters, "drumrate", rateBox);
    rateBox.onChange = [this] { postHelpMessage (*this, "Rate: " + rateBox.getText(), "drumrate"); };
    addAndMakeVisible (rateBox);

    swingLabel.setText ("Swing", juce::dontSendNotification);
    swingLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (swingLabel);
    swingSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    swingSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    addAndMakeVisible (swingSlider);
    applyColours();
    swingAttachment = makeSliderAttachment (processor.parameters, "drumswing", swingSlider);
    swingSlider.onValueChange = [this]
    {
        // The slider value is a 0 to 1 fraction shown as a whole percent: 0.555 rounds to 56%.
        const auto percent = std::lround (100.0 * swingSlider.getValue());
        postValueHint (*this, swingSlider, "Swing: " + juce::String (percent) + "%", "drumswing");
    };

    // The toggle starts from the engine's flag without notification, so no message is posted
    // during construction.
    followButton.setToggleState (engine.followPlayback.load(), juce::dontSendNotification);
    followButton.onClick = [this]
    {
        const bool on = followButton.getToggleState();
        // The return value of exchange is ignored; this only stores the new flag.
        engine.followPlayback.exchange (on);
        postHelpMessage (*this, on ? "Follow: on" : "Follow: off", "action.arrangerfollow");
    };
    addAndMakeVisible (followButton);
    updateFollowEnabled(); // not left enabled until the first tick

    shiftLeftButton.onClick = [this] { shiftLeft(); };
    shiftRightButton.onClick = [this] { shiftRight(); };
    clearButton.onClick = [this] { clearScene(); };
    copyButton.onClick = [this] { copyScene(); };
    pasteButton.onClick = [this] { pasteScene(); };
    for (auto* button : { &shiftLeftButton, &shiftRightButton, &clearButton, &copyButton, &pasteButton })
        addAndMakeVisible (button);

    // Buttons are filled from the engine before polling starts at 20 Hz.
    refreshSteps();
    startTimerHz (20);
}

DrumTab::~DrumTab()
{
    // Stopping in the destructor body keeps timerCallback from running while members are being
    // destroyed.
    stopTimer();
}

//==============================================================================
void DrumTab::toggleStep (int lane, int step)
{
    const auto scene = clampScene (engine.editScene.load());
    auto& cell = engine.pattern[(size_t) scene][(size_t) lane][(size_t) step];
    auto& volume = engine.velocities[(size_t) scene][(size_t) lane][(size_t) step];
    const bool perStepSample = engine.starMode[(size_t) lane].load();

    const auto old = cell.load();
    // In per-step sample mode a click cycles 0, 1, 2, 3, 4, 0, where the value names the step's
    // slot; otherwise it flips between 0 and 1. For example, cell 4 in per-step mode becomes 0,
    // which is off.
    const std::int32_t now = perStepSample ? (old + 1) % 5 : (old == 0 ? 1 : 0);
    cell = now;

    // A step switched on from off starts at full volume; cycling between slots keeps its volume.
    if (old == 0 && now != 0)
        volume = 1.0f;

    // Only this one button is refreshed, not the whole grid.
    updateStepButton (lane, step, now, volume.load(), perStepSample);

    auto text = laneName (lane) + " step " + juce::String (step + 1);
    if (now == 0)
        text << ": off";
    else
        text << (perStepSample ? ": slot " + juce::String (now) : juce::String (": on"));

    postHelpMessage (*this, text, "action.step");
}

void DrumTab::setStepVolume (int lane, int step, float volume)
{
    // Stores the velocity in the edited scene without touching the cell value.
    engine.velocities[(size_t) clampScene (engine.editScene.load())][(size_t) lane][(size_t) step] = volume;

    auto& button = stepButtons[(size_t) lane][(size_t) step];
    // The button is repainted only when the slot text colour actually changes.
    if (const auto textColour = slotTextColour (button.volume); button.textColour != textColour)
    {
        button.textColour = textColour;
        button.repaint();
    }

    // A volume of 0.426 reads as 43%.
    const auto percent = std::lround ((double) volume * 100.0);
    postHelpMessage (*this, laneName (lane) + " step " + juce::String (step + 1) + ": volume " + juce::String (percent) + "%",
                     "action.stepvolume");
}

void DrumTab::setLaneSteps (int lane, int steps)
{
    const auto scene = (size_t) clampScene (engine.editScene.load());
    // The count is written both to the engine and to the shown copy, so the next tick sees no
    // difference and does not repeat the relayout. Relayout moves the lane's buttons to the new
    // spacing.
    engine.laneSteps[scene][(size_t) lane] = steps;
    shownStepCounts[(size_t) lane] = steps;
    relayout();

    postHelpMessage (*this,
                     laneName (lane) + ": " + juce::String (steps) + " steps over "
                         + juce::String (engine.laneLengths[scene][(size_t) lane].load()),
                     "action.lanesteps");
}

void DrumTab::setLaneLength (int lane, int length)
{
    const auto scene = (size_t) clampScene (engine.editScene.load());
    auto& steps = engine.laneSteps[scene][(size_t) lane];
    const auto oldSteps = steps.load();
    // exchange stores the new length and returns the old one, which is needed to tell whether the
    // steps were following the length.
    const auto oldLength = engine.laneLengths[scene][(size_t) lane].exchange (length);
    shownLengths[(size_t) lane] = length;

    const auto maximumSteps = juce::jmin (2 * length, 32);

    // Steps that matched the length keep matching it; others only shrink to fit.
    int newSteps = length;
    bool stepsShrank = false;
    if (oldSteps != oldLength)
    {
        // Worked cases: 8 steps over length 8 changed to length 5 gives 5 steps. 12 steps over
        // length 8 changed to length 5 gives min(12, 10) = 10, so the message reports the shrink.
        newSteps = juce::jmin (oldSteps, maximumSteps);
        stepsShrank = newSteps < oldSteps;
    }

    auto& stepsBox = stepsBoxes[(size_t) lane];
    // The box range follows the new length before its value is clamped, so the box never shows a
    // count it would refuse.
    stepsBox.minimum = 2;
    stepsBox.maximum = juce::jmax (2, maximumSteps);
    stepsBox.value = clampToBox (stepsBox, stepsBox.value);

    // The engine and the box value change only when the step count actually differs.
    if (newSteps != steps.load())
    {
        steps = newSteps;
        shownStepCounts[(size_t) lane] = newSteps;
        stepsBox.value = clampToBox (stepsBox, newSteps);
    }

    stepsBox.repaint();
    relayout();

    // A shrink reports the new step count; any other change reports only the loop length.
    const auto text = stepsShrank ? laneName (lane) + ": " + juce::String (newSteps) + " steps over " + juce::String (length)
                                  : laneName (lane) + ": loop length " + juce::String (length) + " of 16";
    postHelpMessage (*this, text, "action.lanelength");
}

void DrumTab::cycleLaneSlot (int lane)
{
    // The button order is: slots 1 to 4 (stored as 0 to 3), then per-step mode, then back to
    // stored slot 0. From stored slot 3 the next value is 4, which switches per-step mode on
    // instead of storing a fifth slot.
    if (engine.starMode[(size_t) lane].load())
    {
        engine.setStarMode (lane, false);
        engine.setLaneSlot (lane, 0);
    }
    else
    {
        const auto next = (engine.getLaneSlot (lane) + 1) % 5;
        if (next == 4)
        {
            engine.setStarMode (lane, true);
        }
        else
        {
            engine.setStarMode (lane, false);
            engine.setLaneSlot (lane, next);
        }
    }

    updateSlotButtonText (lane);
    // The whole grid is refreshed because per-step mode decides whether step buttons show slot
    // digits.
    refreshSteps();

    const auto text = engine.starMode[(size_t) lane].load()
                          ? laneName (lane) + " sample: per-step"
                          : laneName (lane) + " sample: slot " + juce::String (engine.getLaneSlot (lane) + 1);
    postHelpMessage (*this, text, "action.sampleslot");
}

// The action runs on every change of the button, also when its attachment
// follows the host, a preset or another page: that keeps mute and solo
// exclusive whoever turned one on.
void DrumTab::onMuteChanged (int lane)
{
    laneMuteChanged (*this, processor.parameters, lane, muteButtons[(size_t) lane].getToggleState());
}

void DrumTab::onSoloChanged (int lane)
{
    laneSoloChanged (*this, processor.parameters, lane, soloButtons[(size_t) lane].getToggleState());
}

//==============================================================================
void DrumTab::clearScene()
{
    // Only cell values are zeroed. Velocities, step counts and lengths stay; a step switched on
    // again starts at full volume through toggleStep.
    for (auto& lane : engine.pattern[(size_t) clampScene (engine.editScene.load())])
        for (auto& cell : lane)
            cell = 0;

    refreshSteps();
    postHelpMessage (*this, "Cleared scene", "action.clear");
}

// Only cell values rotate; step volumes stay at their step positions.
void DrumTab::shiftLeft()
{
    const auto scene = (size_t) clampScene (engine.editScene.load());
    const bool polyrhythm = engine.polymeterOn.load();

    for (int lane = 0; lane < numLanes; ++lane)
    {
        auto& cells = engine.pattern[scene][(size_t) lane];
        // In polymeter mode only the lane's first count steps rotate, with count clamped to 1 to
        // numSteps; otherwise the first 16 rotate. With count 5, cells a b c d e become b c d e a,
        // and later steps are untouched.
        const auto count = polyrhythm ? juce::jlimit (1, numSteps, engine.laneSteps[scene][(size_t) lane].load()) : 16;
        const auto first = cells[0].load();
        for (int step = 0; step < count - 1; ++step)
            cells[(size_t) step] = cells[(size_t) step + 1].load();
        cells[(size_t) count - 1] = first;
    }

    refreshSteps();
    postHelpMessage (*this, "Shifted left", "action.shiftleft");
}

void DrumTab::shiftRight()
{
    const auto scene = (size_t) clampScene (engine.editScene.load());
    const bool polyrhythm = engine.polymeterOn.load();

    for (int lane = 0; lane < numLanes; ++lane)
    {
        auto& cells = engine.pattern[scene][(size_t) lane];
        // Mirror image of shiftLeft: the last active step wraps round to step 0. With count 1 the
        // lane stays as it is.
        const auto count = polyrhythm ? juce::jlimit (1, numSteps, engine.laneSteps[scene][(size_t) lane].load()) : 16;
        const auto last = cells[(size_t) count - 1].load();
        for (int step = count - 1; step > 0; --step)
            cells[(size_t) step] = cells[(size_t) step - 1].load();
        cells[0] = last;
    }

    refreshSteps();
    postHelpMessage (*this, "Shifted right", "action.shiftright");
}

void DrumTab::copyScene()
{
    const auto scene = (size_t) clampScene (engine.editScene.load());

    // Every numSteps cell and volume of each lane is copied, not only the visible ones, together
    // with the lane's step count and loop length.
    for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
    {
        for (size_t step = 0; step < (size_t) numSteps; ++step)
        {
            clipboard.cells[lane][step] = engine.pattern[scene][lane][step].load();
            clipboard.volumes[lane][step] = engine.velocities[scene][lane][step].load();
        }
        clipboard.steps[lane] = engine.laneSteps[scene][lane].load();
        clipboard.lengths[lane] = engine.laneLengths[scene][lane].load();
    }

    // This flag lets pasteScene refuse when nothing has been copied yet.
    clipboard.filled = true;
    postHelpMessage (*this, "Copied scene", "action.copy");
}

void DrumTab::pasteScene()
{
    if (! clipboard.filled)
    {
        postHelpMessage (*this, "Clipboard empty", "action.paste");
        return;
    }

    const auto scene = (size_t) clampScene (engine.editScene.load());

    for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
    {
        for (size_t step = 0; step < (size_t) numSteps; ++step)
        {
            engine.pattern[scene][lane][step] = clipboard.cells[lane][step];
            engine.velocities[scene][lane][step] = clipboard.volumes[lane][step];
        }
        engine.laneLengths[scene][lane] = clipboard.lengths[lane];
        // Pasted steps are capped at twice the pasted length and at 32: 20 steps with length 8
        // paste as 16.
        engine.laneSteps[scene][lane] = juce::jmin (clipboard.steps[lane], juce::jmin (2 * clipboard.lengths[lane], 32));
    }

    // The buttons, box ranges and layout all follow the newly pasted scene data.
    refreshSteps();
    refreshLaneBoxes();
    relayout();
    postHelpMessage (*this, "Pasted scene", "action.paste");
}

//==============================================================================
void DrumTab::updateStepButton (int lane, int step, std::int32_t cell, float volume, bool perStepSample)
{
    auto& button = stepButtons[(size_t) lane][(size_t) step];
    // Each shown property is compared with the wanted one, and the button is repainted once, only
    // if something changed, so a full refresh repaints only the buttons that differ.
    bool changed = false;

    if (button.active != (cell != 0))
    {
        button.active = cell != 0;
        changed = true;
    }

    // The shown volume is clamped to 0 to 1, and differences below 0.0001 are ignored, so float
    // noise causes no repaint.
    const auto shownVolume = juce::jlimit (0.0f, 1.0f, volume);
    if (std::abs (shownVolume - button.volume) >= 0.0001f)
    {
        button.volume = shownVolume;
        changed = true;
    }

    // A slot digit appears only on an active step in per-step mode; any other state clears the
    // text.
    if (perStepSample && cell != 0)
    {
        if (button.slotText.isEmpty() || button.slotText.getIntValue() != cell)
        {
            button.slotText = juce::String (cell);
            changed = true;
        }
    }
    else if (button.slotText.isNotEmpty())
    {
        button.slotText.clear();
        changed = true;
    }

    // The text colour follows the clamped volume stored just above.
    if (const auto textColour = slotTextColour (button.volume); button.textColour != textColour)
    {
        button.textColour = textColour;
        changed = true;
    }

    if (changed)
        button.repaint();
}

void DrumTab::refreshSteps()
{
    const auto scene = (size_t) clampScene (engine.editScene.load());

    for (int lane = 0; lane < numLanes; ++lane)
    {
        // Per-step mode is looked up per lane, not per scene, and decides how every step of that
        // lane is drawn.
        const bool perStepSample = engine.starMode[(size_t) lane].load();
        for (int step = 0; step < numSteps; ++step)
            updateStepButton (lane, step, engine.pattern[scene][(size_t) lane][(size_t) step].load(),
                              engine.velocities[scene][(size_t) lane][(size_t) step].load(), perStepSample);
    }
}

void DrumTab::updateLaneBoxRanges (int lane, int steps, int length)
{
    auto& stepsBox = stepsBoxes[(size_t) lane];
    // The value is first clamped to the new range and then replaced by the engine's steps clamped
    // the same way. The repaint check compares against the value from before both steps. For
    // example, length 4 gives a range of 2 to 8, so engine steps of 10 show as 8.
    const auto oldSteps = stepsBox.value;
    stepsBox.minimum = 2;
    stepsBox.maximum = maximumStepsFor (length);
    stepsBox.value = clampToBox (stepsBox, stepsBox.value);
    stepsBox.value = clampToBox (stepsBox, steps);
    if (stepsBox.value != oldSteps)
        stepsBox.repaint();

    auto& lengthBox = lengthBoxes[(size_t) lane];
    // The shown length is clamped to the box's 3 to 16 range whatever the engine holds.
    const auto shownLength = juce::jlimit (3, 16, length);
    if (lengthBox.value != shownLength)
    {
        lengthBox.value = shownLength;
        lengthBox.repaint();
    }
}

void DrumTab::refreshLaneBoxes()
{
    const auto scene = (size_t) clampScene (engine.editScene.load());

    for (int lane = 0; lane < numLanes; ++lane)
    {
        const auto steps = engine.laneSteps[scene][(size_t) lane].load();
        const auto length = engine.laneLengths[scene][(size_t) lane].load();
        // The shown counts are recorded here so that timerCallback does not treat this scene's
        // values as a fresh change.
        shownStepCounts[(size_t) lane] = steps;
        shownLengths[(size_t) lane] = length;
        updateLaneBoxRanges (lane, steps, length);
    }
}

void DrumTab::updateSlotButtonText (int lane)
{
    static const char* const slotTexts[] = { "1", "2", "3", "4" };
    // The slot is clamped to 0 to 3 so it always picks one of the four texts. setButtonText runs
    // only when the text differs, because this is called on every tick.
    const char* wanted = engine.starMode[(size_t) lane].load() ? "*"
                                                               : slotTexts[juce::jlimit (0, 3, engine.getLaneSlot (lane))];

    auto& button = slotButtons[(size_t) lane];
    if (button.getButtonText() != wanted)
        button.setButtonText (wanted);
}

void DrumTab::updateFollowEnabled()
{
    // Follow is offered only when there is something to follow: a host-sent scene (a pending value
    // of 0 or more) or the arranger parameter at 0.5 or above.
    followButton.setEnabled (engine.pendingHostScene.load() >= 0 || arrangerOn->load() >= 0.5f);
}

void DrumTab::setFollow (bool on)
{
    engine.followPlayback.exchange (on);

    // The button is enabled around the state change and then put back to its previous enabled
    // state. dontSendNotification keeps onClick, and with it the help message, from running.
    const bool wasEnabled = followButton.isEnabled();
    followButton.setEnabled (true);
    followButton.setToggleState (on, juce::dontSendNotification);
    followButton.setEnabled (wasEnabled);
}

void DrumTab::sceneSelected (int scene)
{
    // A new edit scene needs a full refresh, because cells, box ranges and layout all differ per
    // scene.
    engine.setEditScene (scene);
    refreshSteps();
    refreshLaneBoxes();
    relayout();

    const auto text = "Editing scene " + juce::String (scene + 1);
    // When the arranger is off and the host drives the scene, the message warns that playback will
    // not follow this choice.
    if (arrangerOn->load() < 0.5f && engine.pendingHostScene.load() >= 0)
        postMessage (*this, text + " - playback follows the host Scene parameter");
    else
        postHelpMessage (*this, text, "action.scene");
}

//==============================================================================
void DrumTab::timerCallback()
{
    // A snapshot of each lane's playhead and of the playing scene; playheadMark reads these
    // copies, so all marks in one tick agree.
    for (int lane = 0; lane < numLanes; ++lane)
        shownSteps[(size_t) lane] = engine.currentStep[(size_t) lane].load();
    shownPlayingScene = clampScene (engine.currentScene.load());

    const bool polyrhythm = engine.polymeterOn.load();
    // A toggle of polymeter mode changes every lane's geometry, so it forces a relayout.
    bool layoutChanged = polyrhythm != shownPolyrhythm;
    shownPolyrhythm = polyrhythm;

    const auto scene = (size_t) clampScene (engine.editScene.load());
    for (int lane = 0; lane < numLanes; ++lane)
    {
        const auto steps = engine.laneSteps[scene][(size_t) lane].load();
        const auto length = engine.laneLengths[scene][(size_t) lane].load();
        // Only lanes whose step count or length differs from what was last shown get new box
        // ranges, and any such lane forces a relayout.
        if (steps == shownStepCounts[(size_t) lane] && length == shownLengths[(size_t) lane])
            continue;

        shownStepCounts[(size_t) lane] = steps;
        shownLengths[(size_t) lane] = length;
        updateLaneBoxRanges (lane, steps, length);
        layoutChanged = true;
    }

    // Following acts only while the arranger is stepping (index 0 or more) or the host has sent a
    // scene.
    if (engine.followPlayback.load() && (engine.arrangerIndex.load() >= 0 || engine.pendingHostScene.load() >= 0))
    {
        // Each newly played scene is taken over once; the user may pick another in between.
        const auto playing = engine.currentScene.load();
        if (playing != followedScene)
        {
            followedScene = playing;
            if (playing != engine.editScene.load())
            {
                engine.setEditScene (playing);
                refreshSteps();
                refreshLaneBoxes();
                layoutChanged = true;
            }
        }
    }
    else
    {
        // Resetting here means that turning follow back on takes over the playing scene on the
        // next qualifying tick.
        followedScene = -1;
    }

    // A relayout repaints the page; otherwise only the playheads that moved.
    if (layoutChanged)
        relayout();
    else
        updatePlayheadMarks (true);

    updateFollowEnabled();
    // The selector is re-synced on every tick, whatever changed the engine's scenes.
    sceneSelector.setSelectedScene (engine.editScene.load());
    sceneSelector.setQueuedScene (engine.currentScene.load());

    for (int lane = 0; lane < numLanes; ++lane)
        updateSlotButtonText (lane);
}

//==============================================================================
juce::Rectangle<int> DrumTab::stepCellBounds (int lane, int step) const
{
    const auto scene = (size_t) clampScene (engine.editScene.load());
    const bool polyrhythm = engine.polymeterOn.load();
    // Outside polymeter mode every lane has 16 steps spread over 16 columns.
    const auto count = polyrhythm ? juce::jlimit (1, numSteps, engine.laneSteps[scene][(size_t) lane].load()) : 16;
    const auto length = polyrhythm ? juce::jlimit (1, 16, engine.laneLengths[scene][(size_t) lane].load()) : 16;

    // The lane's loop columns are shared evenly by its steps.
    const auto pitch = (double) columnPitch * length / count;
    // With length 12 and count 8 the pitch is 1.5 columnPitch, so step 1 starts at round(1.5
    // columnPitch). The width is the span to the next step minus the gap between columns
    // (columnPitch - cellSize), and never under 12 pixels.
    const auto x = (int) std::round (step * pitch);
    const auto next = (int) std::round ((step + 1) * pitch);
    return { gridLeft + x, laneRowY (lane), juce::jmax (12, next - x - (columnPitch - cellSize)), cellSize };
}

// The mark is drawn only where the playing scene spaces the lane's steps as
// the edited one does, so it never points at a step of another geometry.
DrumTab::PlayheadMark DrumTab::playheadMark (int lane) const
{
    const auto edited = (size_t) clampScene (engine.editScene.load());
    const auto playing = (size_t) shownPlayingScene;
    const auto step = shownSteps[(size_t) lane];

    int editedSteps = 16, editedLength = 16, playingSteps = 16, playingLength = 16;
    if (engine.polymeterOn.load())
    {
        editedSteps = engine.laneSteps[edited][(size_t) lane].load();
        editedLength = engine.laneLengths[edited][(size_t) lane].load();
        playingSteps = engine.laneSteps[playing][(size_t) lane].load();
        playingLength = engine.laneLengths[playing][(size_t) lane].load();
    }

    PlayheadMark mark;
    // paint uses this to pick the mark's colour.
    mark.onPlayingScene = edited == playing;
    // The spacing matches when the steps-to-length ratios agree, which is tested by
    // cross-multiplying: edited 6 over 12 and playing 8 over 16 give 8 × 12 = 6 × 16 = 96. A step
    // at or beyond the edited scene's count gets no mark.
    if (playingSteps * editedLength == editedSteps * playingLength && step >= 0 && step < editedSteps)
        mark.area = stepCellBounds (lane, step).expanded (4);
    return mark;
}

void DrumTab::updatePlayheadMarks (bool repaintChanges)
{
    for (int lane = 0; lane < numLanes; ++lane)
    {
        const auto mark = playheadMark (lane);
        auto& shown = shownMarks[(size_t) lane];
        // Unchanged marks cost nothing; only lanes whose mark differs are repainted.
        if (mark == shown)
            continue;

        if (repaintChanges)
        {
            // Both the old and new areas are repainted, so the old frame is erased as the new one
            // is drawn.
            repaint (shown.area);
            repaint (mark.area);
        }
        shown = mark;
    }
}

void DrumTab::relayout()
{
    // resized recomputes every bound, the static text and the marks; the repaint then covers the
    // panels, which are drawn from pageWidth.
    resized();
    repaint();
}

void DrumTab::resized()
{
    // A zero-size call keeps the last page width, so a layout done while hidden still uses the
    // previous geometry.
    if (getWidth() > 0 && getHeight() > 0)
    {
        pageWidth = getWidth();
        // The grid is centred on a 988-pixel design, at least 12 pixels from the edge, and offset
        // by 172 pixels for labels and lane buttons. A page width of 1200 gives (1200 - 988) / 2 =
        // 106, so gridLeft is 278.
        gridLeft = juce::jmax (12, (pageWidth - 988) / 2) + 172;
    }

    const auto width = pageWidth;
    constexpr int toolsY = 20, toolsHeight = 26;
    randomButton.setBounds (24, toolsY, 60, toolsHeight);
    mutateButton.setBounds (89, toolsY, 60, toolsHeight);
    laneFilter.setBounds (159, toolsY, 80, toolsHeight);
    rateLabel.setBounds (255, toolsY, 40, toolsHeight);
    rateBox.setBounds (299, toolsY, 70, toolsHeight);
    swingLabel.setBounds (385, toolsY, 45, toolsHeight);
    swingSlider.setBounds (434, toolsY, 70, toolsHeight);
    followButton.setBounds (528, toolsY, 90, toolsHeight);
    // The right-hand tools are anchored to the page width, not to the grid.
    shiftLeftButton.setBounds (width - 287, toolsY, 25, toolsHeight);
    shiftRightButton.setBounds (width - 259, toolsY, 25, toolsHeight);
    clearButton.setBounds (width - 224, toolsY, 60, toolsHeight);
    copyButton.setBounds (width - 154, toolsY, 60, toolsHeight);
    pasteButton.setBounds (width - 84, toolsY, 60, toolsHeight);

    const auto scene = (size_t) clampScene (engine.editScene.load());
    const bool polyrhythm = engine.polymeterOn.load();
    // The lane boxes sit just right of the sixteenth column.
    const auto boxX = gridLeft + 15 * columnPitch + cellSize + 8;

    for (int lane = 0; lane < numLanes; ++lane)
    {
        const auto rowY = laneRowY (lane);
        const auto visibleSteps = polyrhythm ? engine.laneSteps[scene][(size_t) lane].load() : 16;

        for (int step = 0; step < numSteps; ++step)
        {
            auto& button = stepButtons[(size_t) lane][(size_t) step];
            button.setBounds (stepCellBounds (lane, step));
            // Buttons past the lane's step count stay laid out but hidden.
            button.setVisible (step < visibleSteps);
        }

        stepsBoxes[(size_t) lane].setBounds (boxX, rowY, 34, 18);
        lengthBoxes[(size_t) lane].setBounds (boxX, rowY + 20, 34, 18);
        stepsBoxes[(size_t) lane].setVisible (polyrhythm);
        lengthBoxes[(size_t) lane].setVisible (polyrhythm);

        slotButtons[(size_t) lane].setBounds (gridLeft - 96, rowY + 7, 24, 24);
        muteButtons[(size_t) lane].setBounds (gridLeft - 64, rowY + 7, 24, 24);
        soloButtons[(size_t) lane].setBounds (gridLeft - 32, rowY + 7, 24, 24);
    }

    // The scene buttons use the same cell size, pitch and left offset as the step columns, so they
    // line up with them.
    sceneSelector.setButtonMetrics (cellSize, columnPitch);
    sceneSelector.setBounds (0, sceneRowY, width, 38);
    sceneSelector.setXOffset (gridLeft);

    // The static text is rebuilt because its positions depend on gridLeft.
    buildStaticText();
    updatePlayheadMarks (false); // the caller repaints the page
}

void DrumTab::buildStaticText()
{
    // Lays out column numbers 1 to 16 above the grid, then each lane's short label and "Scene",
    // right-aligned in a 52-pixel column that starts 156 pixels left of the grid.
    staticText.clear();

    const juce::Font numberFont (juce::FontOptions (12.0f));
    for (int column = 0; column < 16; ++column)
        staticText.addFittedText (numberFont, juce::String (column + 1), (float) (gridLeft + column * columnPitch), 78.0f,
                                  (float) cellSize, 20.0f, juce::Justification::centred, 1, 1.0f);

    const juce::Font labelFont (juce::FontOptions (14.0f));
    const auto labelX = (float) (gridLeft - 156);
    for (int lane = 0; lane < numLanes; ++lane)
        staticText.addFittedText (labelFont, laneTable[(size_t) lane].shortLabel, labelX, (float) laneRowY (lane), 52.0f,
                                  (float) cellSize, juce::Justification::centredRight, 1, 1.0f);

    staticText.addFittedText (labelFont, "Scene", labelX, (float) sceneRowY, 52.0f, (float) cellSize,
                              juce::Justification::centredRight, 1, 1.0f);
}

void DrumTab::paint (juce::Graphics& g)
{
    const auto& palette = *currentPalette;
    g.fillAll (palette[0]);

    // The three background panels stretch with pageWidth.
    drawPanel (g, palette, { 16, 10, pageWidth - 32, 46 });
    drawPanel (g, palette, { 16, 66, pageWidth - 32, 418 });
    drawPanel (g, palette, { 16, 494, pageWidth - 32, 62 });

    g.setColour (palette[6]);
    staticText.draw (g);

    // The step buttons paint over the marks, which thus show as frames.
    for (const auto& mark : shownMarks)
    {
        if (mark.area.isEmpty())
            continue;

        // Palette entry 8 is used when the edited scene is the one playing and entry 9 otherwise,
        // both at 40% alpha.
        g.setColour (palette[mark.onPlayingScene ? 8 : 9].withAlpha (0.4f));
        g.fillRoundedRectangle (mark.area.toFloat(), 5.0f);
    }
}

//==============================================================================
void DrumTab::lookAndFeelChanged()
{
    // Colours come from the current palette, so a theme change reapplies them to every child.
    applyColours();
    repaint();
}

void DrumTab::applyColours()
{
    const auto& palette = *currentPalette;

    for (auto& lane : stepButtons)
    {
        for (auto& button : lane)
        {
            button.offColour = palette[7];
            button.onColour = palette[5];
            // The text colour is recomputed because it depends on the theme's dark flag as well as
            // on the volume.
            button.textColour = slotTextColour (button.volume);
            button.repaint();
        }
    }

    for (int lane = 0; lane < numLanes; ++lane)
    {
        auto& slot = slotButtons[(size_t) lane];
        slot.setColour (juce::TextButton::buttonColourId, palette[7]);
        slot.setColour (juce::TextButton::textColourOffId, palette[6]);
        slot.setColour (juce::TextButton::textColourOnId, palette[6]);

        for (auto* box : { &stepsBoxes[(size_t) lane], &lengthBoxes[(size_t) lane] })
        {
            box->fillColour = palette[7];
            box->textColour = palette[6];
            box->repaint();
        }

        auto& mute = muteButtons[(size_t) lane];
        mute.setColour (juce::TextButton::buttonColourId, palette[3]);
        // The mute button's on colour is fixed and does not follow the palette.
        mute.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffc24a4a));
        mute.setColour (juce::TextButton::textColourOffId, palette[6]);
        mute.setColour (juce::TextButton::textColourOnId, juce::Colours::white);

        auto& solo = soloButtons[(size_t) lane];
        solo.setColour (juce::TextButton::buttonColourId, palette[3]);
        solo.setColour (juce::TextButton::buttonOnColourId, palette[8]);
        solo.setColour (juce::TextButton::textColourOffId, palette[6]);
        solo.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }

    swingSlider.setColour (juce::Slider::backgroundColourId, palette[7]);
    swingSlider.setColour (juce::Slider::trackColourId, palette[5]);
    swingSlider.setColour (juce::Slider::thumbColourId, palette[5]);
    followButton.setColour (juce::ToggleButton::textColourId, palette[6]);
}
