#pragma once

// Shared rig of the effects tests: an effects engine on its own parameter
// state, helpers that run signals through it block by block, and a check that
// a stretch of code does not allocate.
#include "engine/FxProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace fxtest
{
// Counts heap allocations made by any thread while an instance lives.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    long count() const;

private:
    long startCount;
};

// A bare processor that only carries the plug-in's parameter layout, so the
// tests start from the layout's defaults whatever the real processor applies.
class ParameterHost : public juce::AudioProcessor
{
public:
    ParameterHost();

    const juce::String getName() const override { return "FxTestHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState parameters;
};

struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t length = 0) : left (length, 0.0f), right (length, 0.0f) {}
    size_t size() const { return left.size(); }
};

// Sends nothing anywhere until a test sets levels: all lane sends, master
// sends and drives are 0 in the layout's defaults.
class FxRig
{
public:
    explicit FxRig (double sampleRate = 48000.0, int blockSize = 512);

    // Writes a parameter's value directly (any value, also off the knob's grid).
    void set (const juce::String& id, float value);

    void prepare (double sampleRate, int blockSize);

    // Runs the input through the kick lane's sends (gain 1, in blocks that are
    // not silent) and the effects,
    // block by block, and returns what the returns added to a silent main bus.
    // before runs ahead of every block with the block's start sample.
    Stereo renderSends (const Stereo& input, std::function<void (int)> before = {});

    // The master chain after the effects: master drive and compressor on a
    // copy of the input.
    Stereo renderMaster (const Stereo& input, int numChannels = 2);

    // The whole chain as the render runs it for one lane routed to the main
    // bus: lane drive, lane sends (gain 1), master sends, effects with the
    // lane as ducking key, master drive and compressor.
    Stereo renderChain (const Stereo& input);

    // Lane drive of one lane on a copy of the input.
    Stereo renderLaneDrive (const Stereo& input, int lane);

    double sampleRate;
    int blockSize;
    double bpm = 120.0;
    bool audioOut = true;
    int mainChannels = 2;
    ParameterHost host;
    FxProcessor fx { host.parameters };
    juce::AudioBuffer<float> laneBuffer, duckKey;
};

Stereo impulse (size_t length, float level = 1.0f, size_t position = 0);
Stereo noise (size_t length, float level, int seed = 1);
Stereo sine (size_t length, double frequency, double sampleRate, float level);

// Largest magnitude over [start, end) of both channels.
float peak (const Stereo& signal, size_t start = 0, size_t end = (size_t) -1);
float rms (const std::vector<float>& samples, size_t start = 0, size_t end = (size_t) -1);

// True when every sample is finite and none is subnormal.
bool allNormal (const Stereo& signal);
} // namespace fxtest
