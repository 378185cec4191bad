/*
 * Plays a JSON script, embedded by default, that sets a tempo and lists steps, each naming an
 * optional preset and an optional tab, held for a number of bars. prepare resolves the names to
 * indices, matching case-insensitively, and clamps the numbers. Once the transport runs, onTick
 * applies each step as the song position reaches its start beat. After the last step it either
 * stops at once, or stops the transport and uses consumeTick to wait two audio blocks before
 * firing one closing drum hit.
 */
#include "automation/DemoController.h"

#include "editor/BrindleAudioProcessorEditor.h"
#include "plugin/BrindleAudioProcessor.h"

#include <BinaryData.h>

namespace
{
const juce::String scriptName ("DemoScript.json");

// Returns the first case-insensitive match, or -1 when there is none.
int indexIgnoringCase (const juce::StringArray& names, const juce::String& name)
{
    for (int index = 0; index < names.size(); ++index)
        if (names[index].equalsIgnoreCase (name))
            return index;

    return -1;
}
} // namespace

DemoController::DemoController (BrindleAudioProcessorEditor& owner)
    : ScriptedRun (owner, "Demo mode runs in the standalone app only", "Demo stopped"),
      scriptText (juce::String::fromUTF8 (BinaryData::DemoScript_json, BinaryData::DemoScript_jsonSize))
{
}

bool DemoController::prepare (juce::String& error)
{
    const auto script = juce::JSON::parse (scriptText);
    // Unparseable text, or any root that is not an object, ends up here.
    if (script.getDynamicObject() == nullptr)
    {
        error = "Demo: could not parse " + scriptName;
        return false;
    }

    // A missing bpm gives 120; values outside 20–300 are clamped, so 500 becomes 300.
    bpm = juce::jlimit (20.0, 300.0, (double) script.getProperty ("bpm", 120.0));
    closureHit = (bool) script.getProperty ("closureHit", true);

    const auto* list = script["steps"].getArray();
    if (list == nullptr || list->isEmpty())
    {
        error = "Demo: no steps in " + scriptName;
        return false;
    }

    juce::StringArray presetNames;
    // Preset indices are positions in this combined list; selectPresetAt turns them into combo box
    // IDs.
    for (const auto& record : editor.processor.presetStore.allPresets)
        presetNames.add (record.name);

    const auto tabNames = editor.tabs.getTabNames();
    steps.clear();

    for (const auto& element : *list)
    {
        DemoStep step;

        // A missing or blank name keeps presetIndex at -1, so the step leaves the current preset.
        if (const auto name = element["preset"].toString().trim(); name.isNotEmpty())
        {
            step.presetIndex = indexIgnoringCase (presetNames, name);
            if (step.presetIndex < 0)
            {
                error = "Demo: unknown preset \"" + name + "\" in " + scriptName;
                return false;
            }
        }

        if (const auto page = element["tab"].toString().trim(); page.isNotEmpty())
        {
            step.tabIndex = indexIgnoringCase (tabNames, page);
            if (step.tabIndex < 0)
            {
                error = "Demo: unknown tab \"" + page + "\" in " + scriptName;
                return false;
            }
        }

        // A missing bars value gives 4; values are clamped to 0.25–256.
        step.bars = juce::jlimit (0.25, 256.0, (double) element.getProperty ("bars", 4.0));
        steps.push_back (step);
    }

    return true;
}

double DemoController::getDurationSeconds() const
{
    double bars = 0.0;
    for (const auto& step : steps)
        bars += step.bars;

    // Four beats per bar: for example, three 4-bar steps at 120 bpm give 12 × 4 × 60 / 120 = 24 s.
    return bars * 4.0 * 60.0 / bpm;
}

void DemoController::onStart()
{
    // Resetting here lets a second run replay the script from its start.
    nextStep = 0;
    nextBoundaryBeat = 0.0;
    closureTicks = 0;
    applyStep (0);
}

void DemoController::applyStep (size_t index)
{
    const auto& step = steps[index];

    if (step.presetIndex >= 0)
        selectPresetAt (step.presetIndex, nextBoundaryBeat); // the preset's chain counts from the step's start

    if (step.tabIndex >= 0)
        editor.tabs.setCurrentTabIndex (step.tabIndex, true);

    nextStep = index + 1;
    // For example, a 4-bar step applied at beat 0 moves the next boundary to beat 16.
    nextBoundaryBeat += step.bars * 4.0;
}

void DemoController::onTick (double beat)
{
    const bool more = nextStep < steps.size();
    // Changes are applied 0.1 beat early (50 ms at 120 bpm) so they are not late by up to one 60
    // Hz tick; only a plain stop with no closing hit waits for the exact boundary.
    const auto lead = more || closureHit ? 0.1 : 0.0;

    if (beat < nextBoundaryBeat - lead)
        return;

    if (more)
        applyStep (nextStep);
    else if (closureHit)
    {
        // The block that sees the stop releases every voice: the hit waits
        // until that block has been rendered, or it is cut to a click.
        stopTransportForClosure();
        closureTicks = ticksSpanningTwoBlocks();
    }
    else
        stop ({}, true);
}

// Returning true while the countdown lasts keeps ScriptedRun::timerCallback from treating the
// stopped transport as a stop by someone else.
bool DemoController::consumeTick()
{
    if (closureTicks < 1)
        return false;

    if (--closureTicks == 0)
    {
        fireClosureHit();
        // The transport was already stopped by stopTransportForClosure, so it is not stopped
        // again.
        stop ({}, false);
    }

    return true;
}

void DemoController::stopTransportForClosure()
{
    editor.processor.setStandalonePlaying (false);
    editor.updatePlayButton();
}

void DemoController::fireClosureHit()
{
    auto& processor = editor.processor;
    auto& drum = processor.drumProcessor;

    const auto* arranger = processor.parameters.getRawParameterValue ("drumarrangeron");
    // A missing parameter counts as off; the arranger is on at 0.5 and above.
    const bool arrangerOn = arranger != nullptr && arranger->load() >= 0.5f;
    // With the arranger on, the scene comes from the first chain entry, otherwise from the current
    // scene; both are clamped to 0–15.
    const auto scene = juce::jlimit (0, 15, arrangerOn ? drum.chain[0].load().scene : drum.currentScene.load());

    for (int lane = 0; lane < numLanes; ++lane)
    {
        const auto cell = drum.pattern[(size_t) scene][(size_t) lane][0].load();
        const auto volume = drum.velocities[(size_t) scene][(size_t) lane][0].load();

        // A lane sounds only if its first step is set and that step's velocity is above zero; the
        // hit's level is capped at 1.
        if (cell != 0 && volume > 0.0f)
            drum.pendingHits[(size_t) lane].exchange (juce::jmin (1.0f, volume));
    }
}
