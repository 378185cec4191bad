/*
 * Supplies the rig the effect tests drive an FxProcessor with, plus signals and measures to judge
 * its output. On glibc the malloc family is replaced so that each heap allocation bumps one shared
 * counter, which AllocationCounter reads as a difference. FxRig holds a parameter host built from
 * the processor's own layout and calls the processor block by block in the render's order:
 * prepareBlock first, then lane drive, lane sends, master sends, effects, master drive and
 * compressor. Each render method runs one part of that path.
 */
#include "FxTestSupport.h"

#include "plugin/BrindleAudioProcessor.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <random>

namespace
{
// Shared by every replacement allocator; relaxed increments suffice because only the total is
// read.
std::atomic<long> allocationCount { 0 };
} // namespace

#if defined(__GLIBC__)
// Every heap allocation of the test program passes here: operator new and the
// framework's heap blocks both end in malloc and its relatives.
extern "C"
{
// glibc's own entry points; the replacements forward here, so they never call themselves.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);

// Every call counts, whatever its size and whether or not it succeeds.
void* malloc (size_t size)
{
    allocationCount.fetch_add (1, std::memory_order_relaxed);
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    allocationCount.fetch_add (1, std::memory_order_relaxed);
    return __libc_calloc (count, size);
}

// A realloc counts too, even one that shrinks a block.
void* realloc (void* pointer, size_t size)
{
    allocationCount.fetch_add (1, std::memory_order_relaxed);
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    allocationCount.fetch_add (1, std::memory_order_relaxed);
    return __libc_memalign (alignment, size);
}

// Served by memalign, as posix_memalign below is, and counted once.
void* aligned_alloc (size_t alignment, size_t size)
{
    allocationCount.fetch_add (1, std::memory_order_relaxed);
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    allocationCount.fetch_add (1, std::memory_order_relaxed);
    *result = __libc_memalign (alignment, size);
    // Reports failure as ENOMEM through the return value.
    return *result != nullptr ? 0 : ENOMEM;
}
}
#endif

namespace fxtest
{
// Takes a snapshot, so count covers only allocations made after construction, on any thread.
AllocationCounter::AllocationCounter() : startCount (allocationCount.load()) {}
AllocationCounter::~AllocationCounter() = default;

long AllocationCounter::count() const
{
    return allocationCount.load() - startCount;
}

ParameterHost::ParameterHost()
    : parameters (*this, nullptr, "PARAMETERS", BrindleAudioProcessor::createParameterLayout())
{
}

FxRig::FxRig (double newSampleRate, int newBlockSize)
    : sampleRate (newSampleRate), blockSize (newBlockSize)
{
    // Prepared at once, so set and the render methods can run straight after construction.
    prepare (sampleRate, blockSize);
}

void FxRig::set (const juce::String& id, float value)
{
    // Stores the plain value into the parameter's atomic: no normalisation, no clamping and no
    // listeners, so out-of-range values such as a mode of 9 reach the processor as given.
    auto* raw = host.parameters.getRawParameterValue (id);
    jassert (raw != nullptr);
    raw->store (value);
}

void FxRig::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    // Every render copies at most blockSize samples per block into these buffers.
    laneBuffer.setSize (2, blockSize);
    duckKey.setSize (2, blockSize);
    // A silent duck key for renderSends, which has no dry signal to duck against.
    duckKey.clear();
    fx.prepare (sampleRate, blockSize);
}

Stereo FxRig::renderSends (const Stereo& input, std::function<void (int)> before)
{
    Stereo output (input.size());
    juce::AudioBuffer<float> main (mainChannels, blockSize);

    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        // The last block may be shorter: 1000 samples at 512 run as blocks of 512 and 488.
        const auto n = (int) juce::jmin ((size_t) blockSize, input.size() - start);

        if (before)
            before ((int) start);

        fx.prepareBlock (n);

        laneBuffer.copyFrom (0, 0, input.left.data() + start, n);
        laneBuffer.copyFrom (1, 0, input.right.data() + start, n);

        // As in the render, a lane without a sounding voice adds no sends.
        if (laneBuffer.getMagnitude (0, n) > 0.0f)
            fx.addLaneSends (laneBuffer, 0, 1.0f, n);

        // Cleared so that the output holds only the effect returns.
        main.clear();
        fx.addMasterSends (main, mainChannels, n);
        fx.processEffects (main, mainChannels, n, bpm, audioOut, duckKey);

        std::copy (main.getReadPointer (0), main.getReadPointer (0) + n, output.left.begin() + (long) start);
        // For a mono bus the last channel is channel 0, so both output channels get the same
        // return.
        std::copy (main.getReadPointer (mainChannels - 1), main.getReadPointer (mainChannels - 1) + n,
                   output.right.begin() + (long) start);
    }

    return output;
}

Stereo FxRig::renderMaster (const Stereo& input, int numChannels)
{
    Stereo output (input.size());
    juce::AudioBuffer<float> main (numChannels, blockSize);

    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        const auto n = (int) juce::jmin ((size_t) blockSize, input.size() - start);

        fx.prepareBlock (n);
        // A mono bus takes only the input's left channel.
        main.copyFrom (0, 0, input.left.data() + start, n);

        if (numChannels > 1)
            main.copyFrom (1, 0, input.right.data() + start, n);

        fx.processMasterDrive (main, numChannels, n);
        fx.processMasterCompressor (main, numChannels, n);

        std::copy (main.getReadPointer (0), main.getReadPointer (0) + n, output.left.begin() + (long) start);
        std::copy (main.getReadPointer (numChannels - 1), main.getReadPointer (numChannels - 1) + n,
                   output.right.begin() + (long) start);
    }

    return output;
}

Stereo FxRig::renderChain (const Stereo& input)
{
    Stereo output (input.size());
    juce::AudioBuffer<float> main (mainChannels, blockSize);

    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        const auto n = (int) juce::jmin ((size_t) blockSize, input.size() - start);

        fx.prepareBlock (n);
        laneBuffer.copyFrom (0, 0, input.left.data() + start, n);
        laneBuffer.copyFrom (1, 0, input.right.data() + start, n);
        // Lane drive comes before the sends, so the effects hear the driven lane.
        fx.processLaneDrive (laneBuffer, 0, n);

        if (laneBuffer.getMagnitude (0, n) > 0.0f)
            fx.addLaneSends (laneBuffer, 0, 1.0f, n);

        // The driven lane is the dry signal on the main bus.
        for (int channel = 0; channel < mainChannels; ++channel)
            main.copyFrom (channel, 0, laneBuffer, channel, 0, n);

        fx.addMasterSends (main, mainChannels, n);
        // The lane itself is the duck key here.
        fx.processEffects (main, mainChannels, n, bpm, audioOut, laneBuffer);
        fx.processMasterDrive (main, mainChannels, n);
        fx.processMasterCompressor (main, mainChannels, n);

        std::copy (main.getReadPointer (0), main.getReadPointer (0) + n, output.left.begin() + (long) start);
        std::copy (main.getReadPointer (mainChannels - 1), main.getReadPointer (mainChannels - 1) + n,
                   output.right.begin() + (long) start);
    }

    return output;
}

Stereo FxRig::renderLaneDrive (const Stereo& input, int lane)
{
    Stereo output (input.size());

    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        const auto n = (int) juce::jmin ((size_t) blockSize, input.size() - start);

        fx.prepareBlock (n);
        laneBuffer.copyFrom (0, 0, input.left.data() + start, n);
        laneBuffer.copyFrom (1, 0, input.right.data() + start, n);
        // Lane drive alone; no sends or effects run.
        fx.processLaneDrive (laneBuffer, lane, n);

        std::copy (laneBuffer.getReadPointer (0), laneBuffer.getReadPointer (0) + n, output.left.begin() + (long) start);
        std::copy (laneBuffer.getReadPointer (1), laneBuffer.getReadPointer (1) + n, output.right.begin() + (long) start);
    }

    return output;
}

Stereo impulse (size_t length, float level, size_t position)
{
    Stereo signal (length);
    // Position indexes both channels, which are set to the same level.
    signal.left[position] = level;
    signal.right[position] = level;
    return signal;
}

Stereo noise (size_t length, float level, int seed)
{
    // A fixed seed makes each noise signal repeatable; left and right draws alternate, so the
    // channels differ.
    std::mt19937 generator ((unsigned) seed);
    std::uniform_real_distribution<float> distribution (-level, level);
    Stereo signal (length);

    for (size_t i = 0; i < length; ++i)
    {
        signal.left[i] = distribution (generator);
        signal.right[i] = distribution (generator);
    }

    return signal;
}

Stereo sine (size_t length, double frequency, double sampleRate, float level)
{
    Stereo signal (length);

    for (size_t i = 0; i < length; ++i)
        signal.left[i] = signal.right[i]
            = level * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / sampleRate);

    return signal;
}

float peak (const Stereo& signal, size_t start, size_t end)
{
    // End is clamped to the length; a start at or past it gives 0.
    end = juce::jmin (end, signal.size());
    float result = 0.0f;

    for (size_t i = start; i < end; ++i)
        result = juce::jmax (result, std::abs (signal.left[i]), std::abs (signal.right[i]));

    return result;
}

float rms (const std::vector<float>& samples, size_t start, size_t end)
{
    end = juce::jmin (end, samples.size());

    // An empty or inverted range gives 0 instead of dividing by zero.
    if (end <= start)
        return 0.0f;

    double sum = 0.0;

    // Summed in double so long signals keep their precision.
    for (size_t i = start; i < end; ++i)
        sum += (double) samples[i] * samples[i];

    return (float) std::sqrt (sum / (double) (end - start));
}

bool allNormal (const Stereo& signal)
{
    for (const auto* channel : { &signal.left, &signal.right })
        for (auto x : *channel)
            if (! std::isfinite (x) || std::fpclassify (x) == FP_SUBNORMAL)
                return false;

    return true;
}
} // namespace fxtest
