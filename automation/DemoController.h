#pragma once

#include "automation/ScriptedRun.h"

#include <vector>

// One step of the demo: a preset and/or a page, held for a number of bars.
struct DemoStep
{
    int presetIndex = -1; // position in the combined preset list, -1 keeps the current one
    int tabIndex = -1;    // page, -1 keeps the current one
    double bars = 4.0;
};

// Plays the demo script in the standalone build: steps of presets and pages,
// ending with one closing hit of the drums after the transport stops.
class DemoController : public ScriptedRun
{
public:
    explicit DemoController (BrindleAudioProcessorEditor& owner);

    bool prepare (juce::String& error) override;
    double getBpm() const override { return bpm; }
    double getDurationSeconds() const override;

    // The script to play: the embedded "DemoScript.json" unless replaced.
    void setScript (const juce::String& text) { scriptText = text; }

    const std::vector<DemoStep>& getSteps() const { return steps; }

protected:
    void onStart() override;
    void onTick (double beat) override;
    bool consumeTick() override;

private:
    void applyStep (size_t index);
    void stopTransportForClosure();
    void fireClosureHit();

    juce::String scriptText;
    double bpm = 120.0;
    bool closureHit = true;
    std::vector<DemoStep> steps;
    size_t nextStep = 0;
    double nextBoundaryBeat = 0.0;
    int closureTicks = 0;
};
