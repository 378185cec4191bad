// Heavy settings shared by the hygiene and allocation tests and the render
// benchmark: every lane on every step, every effect at work.
#pragma once

#include "plugin/BrindleAudioProcessor.h"
#include "plugin/ParameterLayout.h"

namespace render_workload
{
inline void setValue (BrindleAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Every lane of scene 1 on all 32 steps at "1/32", with varied step volumes.
inline void fillEveryStep (BrindleAudioProcessor& processor)
{
    auto& drum = processor.drumProcessor;

    for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
    {
        for (size_t step = 0; step < (size_t) DrumProcessor::numSteps; ++step)
        {
            drum.pattern[0][lane][step] = 1;
            drum.velocities[0][lane][step] = 0.4f + 0.6f * (float) ((step * 7 + lane) % 5) / 4.0f;
        }
    }

    setValue (processor, "drumrate", 0.0f);
}

// Sends, EQ and drive on every lane and the master, the delay, the reverb
// (variant chooses the modes, Shimmer among them) and the compressor.
inline void switchEveryEffectOn (BrindleAudioProcessor& processor, int variant = 0)
{
    constexpr float delayModes[] { 3.0f, 2.0f, 1.0f };   // Tape, Ping Pong, Free
    constexpr float reverbModes[] { 4.0f, 5.0f, 6.0f };  // Shimmer, Ducked, Gated
    constexpr float driveShapes[] { 3.0f, 4.0f, 2.0f };  // Fuzz, Distortion, Fold
    const auto v = (size_t) (variant % 3);

    for (const auto& lane : laneTable)
    {
        const juce::String id (lane.id);
        setValue (processor, laneParamId (id, "delaysend"), 0.4f);
        setValue (processor, laneParamId (id, "verbsend"), 0.5f);
        setValue (processor, laneParamId (id, "drive"), 0.6f);
        setValue (processor, laneParamId (id, "eqlow"), 6.0f);
        setValue (processor, laneParamId (id, "eqmid"), -4.0f);
        setValue (processor, laneParamId (id, "eqhigh"), 3.0f);
    }

    setValue (processor, "drumdelaymode", delayModes[v]);
    setValue (processor, "drumdelayfb", 0.7f);
    setValue (processor, "drumverbmode", reverbModes[v]);
    setValue (processor, "drumverbshimmer", 0.8f);
    setValue (processor, "drumverbsize", 0.8f);
    setValue (processor, "drumverbpre", 30.0f);
    setValue (processor, "drumsatchar", driveShapes[v]);
    setValue (processor, "drumsatcrush", 0.3f);
    setValue (processor, "drumsattone", 0.5f);
    setValue (processor, "drummasterdelaysend", 0.2f);
    setValue (processor, "drummasterverbsend", 0.2f);
    setValue (processor, "drummasterdrive", 0.5f);
    setValue (processor, "drummastereqlow", 3.0f);
    setValue (processor, "drummastereqmid", -2.0f);
    setValue (processor, "drummastereqhigh", 4.0f);
    setValue (processor, "drummastercomp", 1.0f);
}
} // namespace render_workload
