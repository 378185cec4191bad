#pragma once

#include <juce_events/juce_events.h>

class BrindleAudioProcessorEditor;

// The frame of an unattended run in the standalone build: it prepares a plan,
// sets the tempo, starts the internal transport a little later and follows the
// song position on a 60 Hz timer, handing every tick to the subclass.
class ScriptedRun : public juce::Timer
{
public:
    ScriptedRun (BrindleAudioProcessorEditor& owner, const juce::String& notStandalone, const juce::String& stopped);
    ~ScriptedRun() override;

    void timerCallback() override;

    void start();
    void stop (const juce::String& message, bool stopTransport);
    double prepareAndEstimate (juce::String& error);
    void selectPresetAt (int index, double beat);

    bool isRunning() const { return running; }

    virtual bool prepare (juce::String& error) = 0;
    virtual double getBpm() const = 0;
    virtual double getDurationSeconds() const = 0;

    // Once the run has ended: what it left undone of its plan, as a message for
    // the auto-run controller's "error"; empty when it did everything it planned.
    virtual juce::String getShortfall() const;

protected:
    virtual void onStart() = 0;
    virtual void onTick (double beat) = 0;
    virtual bool consumeTick();
    virtual void onStopped();

    // 60 Hz ticks spanning two audio blocks at the current block size, at
    // least two: a change of the transport made now has been rendered by then.
    int ticksSpanningTwoBlocks() const;

    BrindleAudioProcessorEditor& editor;

private:
    juce::String notStandaloneMessage;
    juce::String stoppedMessage;
    bool running = false;
    int startDelayTicks = 0;

    JUCE_DECLARE_NON_COPYABLE (ScriptedRun)
};
