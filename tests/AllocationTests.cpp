// The render must not allocate. This program replaces the global operator
// new and delete and the C allocation functions (JUCE's buffers use malloc)
// and counts every call made on the audio thread while processBlock runs.
#include "RenderWorkloads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// These glibc entry points are called straight from the replacements below, so a counted
// allocation never re-enters the replaced malloc.
extern "C"
{
void* __libc_malloc (size_t size);
void* __libc_calloc (size_t count, size_t size);
void* __libc_realloc (void* pointer, size_t size);
void __libc_free (void* pointer);
}

namespace
{
// thread_local, so only the thread that sets it counts; allocations on any other thread while
// processBlock runs add nothing.
thread_local bool counting = false;
// The counters are global and survive from one test to the next, so each test resets them before
// the stretch it measures.
std::atomic<int> operatorNewCalls { 0 };
std::atomic<int> mallocCalls { 0 };
std::atomic<int> freeCalls { 0 };

// Serves both throwing forms of operator new. A zero-size request asks glibc for 1 byte, so each
// new still gets its own non-null pointer. A failed allocation aborts the program rather than
// throwing.
void* allocateForNew (std::size_t size)
{
    if (counting)
        ++operatorNewCalls;

    if (auto* pointer = __libc_malloc (size == 0 ? 1 : size))
        return pointer;

    std::abort();
}

// A null pointer is not counted, so deleting nullptr while counting does not fail the test; it
// still goes to __libc_free.
void release (void* pointer) noexcept
{
    if (counting && pointer != nullptr)
        ++freeCalls;

    __libc_free (pointer);
}
} // namespace

extern "C"
{
// malloc, calloc and realloc all feed the one mallocCalls counter, so any C allocation during
// processBlock fails the render test.
void* malloc (size_t size) noexcept
{
    if (counting)
        ++mallocCalls;
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size) noexcept
{
    if (counting)
        ++mallocCalls;
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size) noexcept
{
    if (counting)
        ++mallocCalls;
    return __libc_realloc (pointer, size);
}

// free shares release with every delete form, so C and C++ frees land in the same freeCalls
// counter.
void free (void* pointer) noexcept
{
    release (pointer);
}
}

void* operator new (std::size_t size) { return allocateForNew (size); }
void* operator new[] (std::size_t size) { return allocateForNew (size); }
// The nothrow forms go straight to glibc without allocateForNew, so they add nothing to
// operatorNewCalls.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return __libc_malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return __libc_malloc (size == 0 ? 1 : size); }
void operator delete (void* pointer) noexcept { release (pointer); }
void operator delete[] (void* pointer) noexcept { release (pointer); }
// The sized deletes ignore the size and free like the unsized ones.
void operator delete (void* pointer, std::size_t) noexcept { release (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { release (pointer); }

namespace
{
using render_workload::setValue;

// A play head for the test. It reports a fixed 133 BPM and derives the ppq position from the
// samples rendered while playing.
struct CountedHost : juce::AudioPlayHead
{
    // The buffer and the MIDI buffer are sized for 4096 frames, the largest block in the test,
    // before any counting starts.
    CountedHost (BrindleAudioProcessor& p, double rate) : processor (p), sampleRate (rate), buffer (p.getTotalNumOutputChannels(), 4096)
    {
        processor.setPlayHead (this);
        processor.prepareToPlay (rate, 4096);
        midi.ensureSize (4096); // as hosts do
    }

    ~CountedHost() override { processor.setPlayHead (nullptr); }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (133.0);
        // Samples are converted to beats: at 48000 Hz, after 48000 samples, this gives 48000 * 133
        // / (60 * 48000) ≈ 2.217.
        info.setPpqPosition ((double) samples * 133.0 / (60.0 * sampleRate));
        return info;
    }

    void render (int blockSize, int count = 1)
    {
        for (int block = 0; block < count; ++block)
        {
            // With avoidReallocating set, any size up to the 4096 frames allocated reuses the same
            // memory. The old contents are not cleared, so each block receives the last block's
            // output as input.
            buffer.setSize (buffer.getNumChannels(), blockSize, false, false, true);
            midi.clear();
            // Notes 38, 39 and 40 cycle with the block index inside one render call.
            if (withMidiInput)
                midi.addEvent (juce::MidiMessage::noteOn (1, 38 + block % 3, 0.9f), 0);

            // Only processBlock is counted; the host's own buffer and MIDI work around it is not.
            counting = true;
            processor.processBlock (buffer, midi);
            counting = false;

            // The position stops advancing once playing is false, so the ppq reported after a stop
            // stays put.
            if (playing)
                samples += blockSize;
        }
    }

    BrindleAudioProcessor& processor;
    double sampleRate;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    bool playing = true;
    bool withMidiInput = true;
    juce::int64 samples = 0;
};
} // namespace

TEST (Allocation, TheCountersSeeEveryKindOfAllocation)
{
    operatorNewCalls = mallocCalls = freeCalls = 0;
    // The scope below allocates and frees on this thread, so the counters must see malloc,
    // operator new and two frees. If they did not, the zero counts in the render test would prove
    // nothing.
    counting = true;
    {
        const juce::AudioBuffer<float> buffer (2, 64); // malloc
        const std::vector<int> values (3);             // operator new
    }
    counting = false;

    EXPECT_GE (operatorNewCalls.load(), 1);
    EXPECT_GE (mallocCalls.load(), 1);
    EXPECT_GE (freeCalls.load(), 2);
}

TEST (Allocation, TheRenderAllocatesNothing)
{
    // The sizes include 1, odd sizes and 4096, the maximum passed to prepareToPlay.
    constexpr int blockSizes[] { 512, 1, 64, 4096, 17, 333, 2048, 128 };

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        BrindleAudioProcessor processor;
        auto layout = processor.getBusesLayout();
        // Bus 0 keeps its default layout; every other output bus is made stereo, so the render
        // fills all of them.
        for (int bus = 1; bus < BrindleAudioProcessor::numOutputBuses; ++bus)
            layout.getChannelSet (false, bus) = juce::AudioChannelSet::stereo();
        ASSERT_TRUE (processor.setBusesLayout (layout));

        render_workload::fillEveryStep (processor);
        render_workload::switchEveryEffectOn (processor);
        setValue (processor, "drumsnareaudioout", 2.0f);
        setValue (processor, "drumcymbalaudioout", 8.0f);
        processor.drumProcessor.setArrangerEntry (0, 0, 1);
        processor.drumProcessor.insertArrangerEntry (1, 1, 1);
        setValue (processor, "drumarrangeron", 1.0f);

        // Clears the counts left by the first test and by the previous sample rate. CountedHost's
        // constructor runs with counting off.
        operatorNewCalls = mallocCalls = freeCalls = 0;
        CountedHost host (processor, rate);
        auto& drum = processor.drumProcessor;

        // 16 rounds of 3 blocks each give 48 counted blocks per sample rate, with the parameters
        // changed between them.
        for (int round = 0; round < 16; ++round)
        {
            // Everything a session does between blocks, from the message thread.
            drum.requestAudition (round % 8, round % 4);
            drum.requestPreview (round % 8, round % 4);
            drum.pendingHits[(size_t) (round + 3) % 8] = 0.8f;
            setValue (processor, "drumtommute", (float) (round % 2));
            setValue (processor, "drumclapsolo", (float) (round % 3 == 0));
            setValue (processor, "drumkickaudioout", (float) (round % 3));
            setValue (processor, "drummidiout", (float) (round % 5 != 0));

            // Every effect mode, section mute and a reset on the way.
            setValue (processor, "drumdelaymode", (float) (round % 4));
            setValue (processor, "drumverbmode", (float) (round % 7));
            setValue (processor, "drumsatchar", (float) (round % 5));
            // Sections 0 to 3 are muted in rounds 0 to 3, unmuted in rounds 4 to 7, and muted
            // again from round 8.
            processor.fxProcessor.sectionMuted[(size_t) round % 4] = round % 8 < 4;
            if (round == 6)
                processor.fxProcessor.resetRequested = true;
            if (round == 10)
                host.playing = false; // stop: tails, auditions and the preview go on

            // The 16 rounds step through the 8 block sizes twice.
            host.render (blockSizes[(size_t) round % std::size (blockSizes)], 3);
        }

        // Cut every voice and ask for the effects to be cleared, as a state
        // load does; then the blocks are idle.
        host.withMidiInput = false;
        drum.silenceAllVoices();
        drum.stopPreview();
        processor.fxProcessor.resetRequested = true;
        // Six blocks of 512 give the requested reset time to take effect; after them no effect
        // tail may remain.
        host.render (512, 6);
        EXPECT_EQ (processor.fxProcessor.tailSamples, 0);
        // Idle blocks of 3 samples come last and must not allocate either.
        host.render (3, 4);

        // The rate is streamed so a failure names the pass of the loop.
        EXPECT_EQ (operatorNewCalls.load(), 0) << rate << " Hz";
        EXPECT_EQ (mallocCalls.load(), 0) << rate << " Hz";
        EXPECT_EQ (freeCalls.load(), 0) << rate << " Hz";
    }
}
