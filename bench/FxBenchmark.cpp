// Cost of the effects chain as the render calls it, per block at 48 kHz, with
// every effect at its most expensive setting: Fuzz with crush and tone on all
// nine drive slots, every lane sending to a Tape delay at full feedback and a
// Shimmer reverb at size 1, master sends and the compressor on.
// "realtime" is audio seconds processed per CPU second, "perSample" the CPU
// time per sample frame.
#include "engine/FxProcessor.h"
#include "engine/LaneInfo.h"
#include "plugin/BrindleAudioProcessor.h"
#include "plugin/ParameterLayout.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double sampleRate = 48000.0;

void setParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    state.getRawParameterValue (id)->store (value);
}

void turnEverythingOn (juce::AudioProcessorValueTreeState& state)
{
    for (const auto& lane : laneTable)
        for (const auto* suffix : { "delaysend", "verbsend", "drive" })
            setParameter (state, laneParamId (lane.id, suffix), 1.0f);

    for (const auto* id : { "drummasterdelaysend", "drummasterverbsend", "drummasterdrive", "drumsatamt",
                            "drumsatcrush", "drumsatmix", "drumdelayfb", "drumverbsize", "drumverbdecay",
                            "drumverbshimmer", "drummastercomp" })
        setParameter (state, id, 1.0f);

    setParameter (state, "drumsatchar", 3.0f);     // Fuzz
    setParameter (state, "drumsattone", 0.5f);     // tone filter on
    setParameter (state, "drumdelaymode", 3.0f);   // Tape
    setParameter (state, "drumverbmode", 4.0f);    // Shimmer
    setParameter (state, "drumverbpre", 20.0f);
}

void effectsChain (benchmark::State& benchState)
{
    const auto blockSize = (int) benchState.range (0);

    BrindleAudioProcessor processor;
    turnEverythingOn (processor.parameters);

    FxProcessor fx (processor.parameters);
    fx.prepare (sampleRate, blockSize);

    std::mt19937 generator (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    juce::AudioBuffer<float> source (2, blockSize), lane (2, blockSize), laneSum (2, blockSize), main (2, blockSize);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            source.setSample (channel, i, noise (generator));

    juce::ScopedNoDenormals noDenormals;

    for (auto _ : benchState)
    {
        fx.prepareBlock (blockSize);
        laneSum.clear();

        for (int index = 0; index < numLanes; ++index)
        {
            lane.makeCopyOf (source, true);
            fx.processLaneDrive (lane, index, blockSize);
            fx.addLaneSends (lane, index, 0.25f, blockSize);

            for (int channel = 0; channel < 2; ++channel)
                laneSum.addFrom (channel, 0, lane, channel, 0, blockSize, 0.25f);
        }

        main.makeCopyOf (laneSum, true);
        fx.addMasterSends (main, 2, blockSize);
        fx.processEffects (main, 2, blockSize, 120.0, true, laneSum);
        fx.processMasterDrive (main, 2, blockSize);
        fx.processMasterCompressor (main, 2, blockSize);

        benchmark::DoNotOptimize (main.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    benchState.counters["realtime"] = benchmark::Counter ((double) blockSize / sampleRate,
                                                          benchmark::Counter::kIsIterationInvariantRate);
    benchState.counters["perSample"] = benchmark::Counter ((double) blockSize,
                                                           benchmark::Counter::kIsIterationInvariantRate
                                                               | benchmark::Counter::kInvert);
}

BENCHMARK (effectsChain)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
} // namespace
