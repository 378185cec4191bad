/*
 * Runs an unattended plan in the standalone build for the demo and screenshot subclasses. start
 * checks for the standalone app, prepares the plan, stops the transport, sets the tempo, and lets
 * the subclass set its first state. The 60 Hz timer first counts down about two audio blocks, then
 * starts the transport. After that, each tick goes to consumeTick, or to onTick with the song
 * position, until the transport stops.
 */
#include "automation/ScriptedRun.h"

#include "editor/BrindleAudioProcessorEditor.h"
#include "plugin/BrindleAudioProcessor.h"

#include <cmath>

ScriptedRun::ScriptedRun (BrindleAudioProcessorEditor& owner, const juce::String& notStandalone, const juce::String& stopped)
    : editor (owner), notStandaloneMessage (notStandalone), stoppedMessage (stopped)
{
}

ScriptedRun::~ScriptedRun()
{
    stopTimer();
}

void ScriptedRun::start()
{
    auto& processor = editor.processor;

    if (! processor.isStandalone())
    {
        editor.showMessage (notStandaloneMessage);
        return;
    }

    juce::String error;
    if (! prepare (error))
    {
        editor.showMessage (error);
        return;
    }

    processor.setStandalonePlaying (false);
    // The tempo is clamped to 20–300 bpm before reaching the processor.
    processor.tempoBpm.exchange (juce::jlimit (20.0, 300.0, getBpm()));
    editor.tempoStepper.setValue (getBpm(), false);
    editor.drumTab.setFollow (true);
    onStart();

    startDelayTicks = ticksSpanningTwoBlocks(); // the stop above reaches the render first

    running = true;
    startTimerHz (60);
}

void ScriptedRun::timerCallback()
{
    auto& processor = editor.processor;

    if (startDelayTicks >= 1)
    {
        if (--startDelayTicks == 0)
        {
            processor.setStandalonePlaying (true);
            editor.updatePlayButton();
        }
        return;
    }

    if (consumeTick())
        return;

    if (processor.transportPlaying.load())
    {
        onTick (processor.playPositionBeats.load());
        return;
    }

    // Someone else stopped the transport.
    stopTimer();
    running = false;
    onStopped();

    if (stoppedMessage.isNotEmpty())
        editor.showMessage (stoppedMessage);
}

void ScriptedRun::stop (const juce::String& message, bool stopTransport)
{
    stopTimer();
    running = false;

    if (stopTransport)
    {
        editor.processor.setStandalonePlaying (false);
        editor.updatePlayButton();
    }

    onStopped();

    if (message.isNotEmpty())
        editor.showMessage (message);
}

double ScriptedRun::prepareAndEstimate (juce::String& error)
{
    // -1 marks a failed prepare; callers treat any estimate of zero or less as failure.
    return prepare (error) ? getDurationSeconds() : -1.0;
}

void ScriptedRun::selectPresetAt (int index, double beat)
{
    editor.processor.drumProcessor.arrangerOrigin.exchange (beat);

    // Combo box IDs are index + 1 because ID 0 means no selection; choosing the preset that is
    // already selected calls onChange so it is still reloaded.
    if (editor.presetBox.getSelectedId() != index + 1)
        editor.presetBox.setSelectedId (index + 1, juce::sendNotificationSync);
    else if (editor.presetBox.onChange)
        editor.presetBox.onChange(); // the same preset is loaded again
}

int ScriptedRun::ticksSpanningTwoBlocks() const
{
    const auto& processor = editor.processor;
    // For example, 512 samples at 48 kHz give about 21.3 ms, or 1.28 ticks, which rounds to 1 and
    // is raised to the minimum of 2.
    const auto twoBlocksMs = 2.0 * processor.getBlockSize() * 1000.0 / juce::jmax (processor.getSampleRate(), 1.0);
    return juce::jmax (2, (int) std::lround (twoBlocksMs * 60.0 / 1000.0));
}

bool ScriptedRun::consumeTick()
{
    return false;
}

void ScriptedRun::onStopped()
{
}

juce::String ScriptedRun::getShortfall() const
{
    return {};
}
