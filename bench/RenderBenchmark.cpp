// Cost of the whole per-block render at 48 kHz, as a host drives it:
//   defaultPattern      the engine's default kick pattern at 120 BPM;
//   everyLaneEveryStep  all eight lanes on every 1/32 step with every send,
//                       EQ, drive and effect at work;
//   stoppedAndSilent    a stopped instance whose tails have ended.
// "realtime" is audio seconds rendered per CPU second, "perSample" the CPU
// time per sample frame.
#include "RenderWorkloads.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double bpm = 120.0;

struct MovingPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (bpm);
        info.setPpqPosition ((double) samples * bpm / (60.0 * sampleRate));
        return info;
    }

    bool playing = true;
    juce::int64 samples = 0;
};

struct Rig
{
    explicit Rig (int blockSize) : buffer (2, blockSize)
    {
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (sampleRate, blockSize);
        midi.ensureSize (4096);
    }

    ~Rig() { processor.setPlayHead (nullptr); }

    void renderBlock()
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        if (playHead.playing)
            playHead.samples += buffer.getNumSamples();
    }

    BrindleAudioProcessor processor;
    MovingPlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

void measure (benchmark::State& state, Rig& rig)
{
    for (auto _ : state)
    {
        rig.renderBlock();
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const auto blockSize = (double) rig.buffer.getNumSamples();
    state.counters["realtime"] = benchmark::Counter (blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["perSample"] = benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void defaultPattern (benchmark::State& state)
{
    Rig rig ((int) state.range (0));
    measure (state, rig);
}

void everyLaneEveryStep (benchmark::State& state)
{
    Rig rig ((int) state.range (0));
    render_workload::fillEveryStep (rig.processor);
    render_workload::switchEveryEffectOn (rig.processor);
    measure (state, rig);
}

void stoppedAndSilent (benchmark::State& state)
{
    Rig rig ((int) state.range (0));
    render_workload::switchEveryEffectOn (rig.processor);

    // Play a bar, then let every voice and effect ring out.
    while (rig.playHead.samples < (juce::int64) (2.0 * sampleRate))
        rig.renderBlock();

    rig.playHead.playing = false;
    for (int block = 0; block * rig.buffer.getNumSamples() < 20 * (int) sampleRate && rig.processor.fxProcessor.tailSamples > 0; ++block)
        rig.renderBlock();

    if (rig.processor.fxProcessor.tailSamples > 0)
        state.SkipWithError ("the effects never stopped ringing");

    measure (state, rig);
}

BENCHMARK (defaultPattern)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (everyLaneEveryStep)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK (stoppedAndSilent)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
} // namespace
