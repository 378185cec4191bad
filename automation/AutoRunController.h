#pragma once

#include <juce_events/juce_events.h>

#include <functional>

class BrindleAudioProcessorEditor;
class ScriptedRun;

// Starts the demo or the screenshot run from environment variables and reports
// its progress to an outside watcher through a JSON status file; the
// standalone application quits by itself at the end unless asked not to.
class AutoRunController : public juce::Timer
{
public:
    enum Phase
    {
        arming,
        armed,
        runningPhase,
        settling
    };

    explicit AutoRunController (BrindleAudioProcessorEditor& owner);
    ~AutoRunController() override;

    void start();
    void timerCallback() override;

    Phase getPhase() const { return phase; }
    bool isActive() const { return tool != nullptr && isTimerRunning(); }

    // Ends the application; the standalone application object's quit unless replaced.
    std::function<void()> quitApplication;

    // Sets the application's exit code (non-zero after an "error"); the
    // standalone application object's return value unless replaced.
    std::function<void (int)> setExitCode;

private:
    void fail (const juce::String& message);
    void writeStatus (const juce::String& state, const juce::String& message);
    void quitIfWanted();

    BrindleAudioProcessorEditor& editor;
    ScriptedRun* tool = nullptr;
    juce::String toolName;
    Phase phase = arming;
    juce::File statusFile;
    juce::File goFile;
    bool quitWhenDone = true;
    double estimateSeconds = 0.0;
    int ticksLeft = 0;

    JUCE_DECLARE_NON_COPYABLE (AutoRunController)
};
