/*
 * Starts the editor's demo or screenshot tool without a user, chosen by the BRN_AUTORUN
 * environment variable, and drives it with a 20 Hz timer through four phases. Arming waits 1.5 s,
 * then prepares the tool and takes its duration estimate. Armed waits for an optional go file.
 * Running watches the tool against a timeout, and settling waits 3 s before checking what the run
 * left undone. Each phase change is written as JSON to an optional status file, and any failure
 * sets exit code 1 and, unless disabled, quits the application.
 */
#include "automation/AutoRunController.h"

#include "automation/ScriptedRun.h"
#include "editor/BrindleAudioProcessorEditor.h"
#include "plugin/BrindleAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
// Surrounding whitespace is trimmed, including from the fallback used when the variable is unset.
juce::String environment (const char* name, const juce::String& fallback = {})
{
    return juce::SystemStats::getEnvironmentVariable (name, fallback).trim();
}

// Relative paths resolve against the current working directory; an unset or blank variable gives a
// default File, which callers treat as "not configured".
juce::File fileFromEnvironment (const char* name)
{
    const auto path = environment (name);
    return juce::File::isAbsolutePath (path) ? juce::File (path)
                                             : path.isNotEmpty() ? juce::File::getCurrentWorkingDirectory().getChildFile (path)
                                                                 : juce::File();
}
} // namespace

// The default actions go through the JUCE application object and do nothing when none exists.
AutoRunController::AutoRunController (BrindleAudioProcessorEditor& owner)
    : quitApplication ([]
      {
          if (auto* app = juce::JUCEApplicationBase::getInstance())
              app->systemRequestedQuit();
      }),
      setExitCode ([] (int code)
      {
          if (auto* app = juce::JUCEApplicationBase::getInstance())
              app->setApplicationReturnValue (code);
      }),
      editor (owner)
{
}

AutoRunController::~AutoRunController()
{
    stopTimer();
}

void AutoRunController::start()
{
    // Any other value, including an unset variable, leaves tool null and returns without writing a
    // status or starting the timer.
    const auto requested = environment ("BRN_AUTORUN");

    if (requested.equalsIgnoreCase ("demo"))
        tool = &editor.demoController;
    else if (requested.equalsIgnoreCase ("screenshots"))
        tool = &editor.shotController;
    else
        return;

    toolName = requested.toLowerCase();
    statusFile = fileFromEnvironment ("BRN_AUTORUN_STATUS");
    goFile = fileFromEnvironment ("BRN_AUTORUN_GO");
    // Quitting stays on unless the variable is exactly "0"; unset counts as "1".
    quitWhenDone = environment ("BRN_AUTORUN_QUIT", "1") != "0";

    // Outside the standalone app, only the error status is written: no timer starts and nothing
    // quits.
    if (! editor.processor.isStandalone())
    {
        writeStatus ("error", "auto-run works in the standalone app only");
        tool = nullptr;
        return;
    }

    // Screenshots need the canvas as designed: no resize corner over it.
    editor.setResizable (editor.isResizable(), false);
    phase = arming;
    // 30 ticks at 20 Hz give 1.5 s before the tool is prepared.
    ticksLeft = 30;
    startTimerHz (20);
}

void AutoRunController::timerCallback()
{
    switch (phase)
    {
        case arming:
        {
            if (--ticksLeft > 0)
                return;

            juce::String error;
            // A failed prepare returns -1, so it falls into the check below just as a zero-length
            // plan does.
            const auto estimate = tool->prepareAndEstimate (error);
            if (estimate <= 0.0)
            {
                fail (error.isNotEmpty() ? error : juce::String ("auto-run: nothing to do"));
                return;
            }

            estimateSeconds = estimate;
            writeStatus ("armed", {});
            phase = armed;
            // 2400 ticks at 20 Hz allow 120 s for the go file to appear.
            ticksLeft = 2400;
            return;
        }

        case armed:
        {
            // With no go file configured, the tool starts on the first armed tick.
            if (goFile == juce::File() || goFile.existsAsFile())
            {
                // start prepares the plan again and can return without running, so isRunning is
                // checked afterwards.
                tool->start();

                if (! tool->isRunning())
                {
                    fail ("auto-run: the tool refused to start");
                    return;
                }

                writeStatus ("running", {});
                phase = runningPhase;
                // The limit is the estimate plus 60 s; for example, an estimate of 30 s gives (30
                // + 60) × 20 = 1800 ticks.
                ticksLeft = juce::jmax (1, (int) std::lround ((estimateSeconds + 60.0) * 20.0));
                return;
            }

            if (--ticksLeft <= 0)
                fail ("auto-run: timed out waiting for the go signal");
            return;
        }

        case runningPhase:
        {
            // The tool stopped itself, by finishing or by being cancelled; settling waits 60 ticks
            // (3 s) before judging the result.
            if (! tool->isRunning())
            {
                phase = settling;
                ticksLeft = 60;
                return;
            }

            if (--ticksLeft <= 0)
                fail ("auto-run: the tool overran its estimate"); // the run itself plays on
            return;
        }

        case settling:
        {
            if (--ticksLeft > 0)
                return;

            // A run that left part of its plan undone (pictures not written) failed.
            if (const auto shortfall = tool->getShortfall(); shortfall.isNotEmpty())
            {
                fail (shortfall);
                return;
            }

            // The timer is stopped before "done" is written, so no later tick can overwrite it.
            stopTimer();
            writeStatus ("done", {});
            quitIfWanted();
            return;
        }
    }
}

void AutoRunController::fail (const juce::String& message)
{
    // Stopping the timer here means no later phase runs after an error.
    stopTimer();
    writeStatus ("error", message);
    editor.showMessage (message);

    // A script that checks only the exit code sees the failure too.
    if (setExitCode)
        setExitCode (1);

    quitIfWanted();
}

void AutoRunController::quitIfWanted()
{
    if (quitWhenDone && quitApplication)
        quitApplication();
}

void AutoRunController::writeStatus (const juce::String& state, const juce::String& message)
{
    // With no status file configured, nothing is written.
    if (statusFile == juce::File())
        return;

    auto* object = new juce::DynamicObject();
    object->setProperty ("state", state);
    object->setProperty ("tool", toolName);

    if (message.isNotEmpty())
        object->setProperty ("message", message);

    // seconds, width and height appear only once an estimate exists, i.e. from "armed" on; earlier
    // errors carry only state, tool and message.
    if (estimateSeconds > 0.0)
    {
        object->setProperty ("seconds", estimateSeconds);
        object->setProperty ("width", editor.getWidth());
        object->setProperty ("height", editor.getHeight());
    }

    // Existing CRLF pairs are first collapsed to LF, so the second replace does not turn them into
    // CR CR LF.
    const auto text = juce::JSON::toString (juce::var (object), false, 15)
                          .replace ("\r\n", "\n").replace ("\n", "\r\n");

    // Written beside the target and moved over it, so a watcher never reads half a status.
    juce::TemporaryFile temporary (statusFile);
    {
        juce::FileOutputStream stream (temporary.getFile());
        // Returning here leaves the target untouched; the TemporaryFile's destructor deletes the
        // partial file.
        if (! stream.openedOk() || ! stream.writeText (text, false, false, nullptr))
            return;

        stream.flush();
        if (! stream.getStatus().wasOk())
            return;
    }
    temporary.overwriteTargetFileWithTemporary();
}
