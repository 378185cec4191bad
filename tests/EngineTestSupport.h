// Helpers shared by the drum engine tests: processors in either build, a
// host play head, blocks, generated WAV files and a check repeated on a
// thread of its own.
#pragma once

#include "plugin/BrindleAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine_test
{
inline std::unique_ptr<BrindleAudioProcessor> makeProcessor (bool standalone)
{
    if (standalone)
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);

    auto processor = std::make_unique<BrindleAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

inline void setParameter (BrindleAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A host transport that the test moves by hand.
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (bpm);
        if (hasPpq)
            info.setPpqPosition (ppq);
        return info;
    }

    bool hasPosition = true;
    bool hasPpq = true;
    bool playing = false;
    double ppq = 0.0;
    double bpm = 120.0;
};

struct BlockRunner
{
    explicit BlockRunner (BrindleAudioProcessor& p, int blockSize = 512, double rate = 48000.0)
        : processor (p), buffer (2, blockSize)
    {
        processor.prepareToPlay (rate, blockSize);
    }

    void run (int count = 1)
    {
        for (int block = 0; block < count; ++block)
        {
            midi.clear();
            processor.processBlock (buffer, midi);
        }
    }

    BrindleAudioProcessor& processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// Drives a processor as a host does: block after block, the play head moving
// with the samples while it plays, every output channel and every MIDI event
// kept with its absolute sample position.
struct HostSession
{
    HostSession (BrindleAudioProcessor& p, double rate, int maxBlockSize = 4096)
        : processor (p), sampleRate (rate), buffer (p.getTotalNumOutputChannels(), maxBlockSize)
    {
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (rate, maxBlockSize);
        output.resize ((size_t) buffer.getNumChannels());
        midi.ensureSize (4096);
    }

    ~HostSession() { processor.setPlayHead (nullptr); }

    // After the host changed the bus layout without preparing again.
    void matchBusLayout()
    {
        buffer.setSize (processor.getTotalNumOutputChannels(), buffer.getNumSamples());
        output.assign ((size_t) buffer.getNumChannels(), std::vector<float> ((size_t) position, 0.0f));
    }

    void play (double bpm)
    {
        playHead.bpm = bpm;
        playHead.playing = true;
    }

    void stop() { playHead.playing = false; }

    // Renders count blocks; note-ons queued with addNoteOn arrive in the first.
    void render (int blockSize, int count = 1)
    {
        for (int block = 0; block < count; ++block)
        {
            buffer.setSize (buffer.getNumChannels(), blockSize, false, false, true);
            playHead.ppq = (double) songSamples * playHead.bpm / (60.0 * sampleRate);

            midi.clear();
            for (const auto& message : midiIn)
                midi.addEvent (message, 0);
            midiIn.clear();

            processor.processBlock (buffer, midi);

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                output[(size_t) channel].insert (output[(size_t) channel].end(), buffer.getReadPointer (channel),
                                                 buffer.getReadPointer (channel) + blockSize);

            for (const auto metadata : midi)
                midiOut.push_back ({ position + metadata.samplePosition, metadata.getMessage() });

            position += blockSize;
            if (playHead.playing)
                songSamples += blockSize;
        }
    }

    void renderSamples (int total, int blockSize)
    {
        for (int done = 0; done < total; done += blockSize)
            render (std::min (blockSize, total - done));
    }

    void addNoteOn (int channel, int note, float velocity) { midiIn.push_back (juce::MidiMessage::noteOn (channel, note, velocity)); }

    struct MidiEvent
    {
        juce::int64 position;
        juce::MidiMessage message;
    };

    BrindleAudioProcessor& processor;
    double sampleRate;
    TestPlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<juce::MidiMessage> midiIn;
    std::vector<std::vector<float>> output; // per output channel, everything rendered so far
    std::vector<MidiEvent> midiOut;
    juce::int64 position = 0;    // samples rendered
    juce::int64 songSamples = 0; // samples rendered while playing: the play head's position
};

// The largest difference between a rendered channel and what was expected
// from a start position on; a shorter expectation counts the rest as silence.
inline float largestDifference (const std::vector<float>& rendered, const std::vector<float>& expected, size_t from = 0)
{
    float largest = 0.0f;
    for (size_t i = from; i < rendered.size(); ++i)
        largest = std::max (largest, std::abs (rendered[i] - (i - from < expected.size() ? expected[i - from] : 0.0f)));
    return largest;
}

// One channel of a slot's audio as a vector.
inline std::vector<float> slotChannel (const BrindleAudioProcessor& processor, int lane, int slot, int channel)
{
    const auto& audio = processor.drumProcessor.slots[(size_t) lane][(size_t) slot].buffer;
    const auto* data = audio.getReadPointer (std::min (channel, audio.getNumChannels() - 1));
    return { data, data + audio.getNumSamples() };
}

inline void clearPattern (DrumProcessor& drum)
{
    for (auto& scene : drum.pattern)
        for (auto& lane : scene)
            for (auto& cell : lane)
                cell = 0;
}

// A slot channel read at sourceIndex (j) for output sample j, times a gain
// and an envelope.
inline std::vector<float> expectedVoice (const std::vector<float>& source, float gain, int length,
                                         const std::function<double (int)>& sourceIndex,
                                         const std::function<double (int)>& envelope)
{
    std::vector<float> expected ((size_t) length, 0.0f);
    for (int j = 0; j < length; ++j)
    {
        const auto index = sourceIndex (j);
        if (index < (double) source.size())
            expected[(size_t) j] = source[(size_t) index] * gain * (float) envelope (j);
    }
    return expected;
}

// A voice's envelope in output samples: a linear fade in, full level, a
// linear fade out ending at the duration.
inline std::function<double (int)> envelopeInSamples (double fadeIn, double duration, double fadeOut)
{
    return [=] (int j)
    {
        if (j >= duration)
            return 0.0;

        auto e = fadeIn > 0.0 && j < fadeIn ? j / fadeIn : 1.0;
        if (fadeOut > 0.0 && j > duration - fadeOut)
            e *= (duration - j) / fadeOut;
        return e;
    };
}

// Writes a WAV file of a ramp signal; false when JUCE refuses the format.
inline bool writeWav (const juce::File& file, int channels, juce::int64 frames, int bits, double rate = 44100.0)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();

    constexpr int chunk = 65536;
    juce::AudioBuffer<float> audio (channels, chunk);
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < chunk; ++i)
            audio.setSample (channel, i, (float) ((i % 200) - 100) / 128.0f * (channel == 0 ? 1.0f : -1.0f));

    for (juce::int64 written = 0; written < frames;)
    {
        const auto count = (int) std::min<juce::int64> (chunk, frames - written);
        if (! writer->writeFromAudioSampleBuffer (audio, 0, count))
            return false;
        written += count;
    }

    return true;
}

// A WAV file written field by field, so that a test can state any layout,
// also those that no writer makes. The format chunk holds the fields as given
// (channels as 16 bits, so 65535 reads back as -1); the data chunk the bytes.
struct RawWav
{
    int format = 1; // 1: integer PCM, 3: IEEE float
    int channels = 1;
    int rate = 44100;
    int bits = 16;
    int bytesPerSecond = -1; // -1: rate × channels × bits / 8
    juce::MemoryBlock data;

    // Little-endian 32-bit floats.
    static juce::MemoryBlock floats (const std::vector<float>& samples)
    {
        juce::MemoryOutputStream out;
        for (const auto x : samples)
            out.writeFloat (x);
        return out.getMemoryBlock();
    }

    bool write (const juce::File& file) const
    {
        const auto blockAlign = (int) ((juce::int64) channels * bits / 8);
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt ((int) (4 + 8 + 16 + 8 + data.getSize()));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort ((short) format);
        out.writeShort ((short) channels);
        out.writeInt (rate);
        out.writeInt (bytesPerSecond >= 0 ? bytesPerSecond : (int) ((juce::int64) rate * blockAlign));
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt ((int) data.getSize());
        out << data;
        return file.replaceWithData (out.getData(), out.getDataSize());
    }
};

// An AIFF file written field by field: a COMM chunk of the given fields and
// a sample rate of 44,100 Hz, and an SSND chunk of the bytes, before or after
// COMM.
struct RawAiff
{
    int channels = 1;
    int frames = 0;
    int bits = 16;
    bool soundBeforeCommon = false;
    juce::MemoryBlock data;

    bool write (const juce::File& file) const
    {
        juce::MemoryOutputStream common;
        common.write ("COMM", 4);
        common.writeIntBigEndian (18);
        common.writeShortBigEndian ((short) channels);
        common.writeIntBigEndian (frames);
        common.writeShortBigEndian ((short) bits);
        const unsigned char rate44100[10] { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
        common.write (rate44100, sizeof (rate44100));

        juce::MemoryOutputStream sound;
        sound.write ("SSND", 4);
        sound.writeIntBigEndian ((int) (8 + data.getSize()));
        sound.writeIntBigEndian (0); // offset
        sound.writeIntBigEndian (0); // block size
        sound << data;
        if (data.getSize() % 2 != 0)
            sound.writeByte (0);

        juce::MemoryOutputStream out;
        out.write ("FORM", 4);
        out.writeIntBigEndian ((int) (4 + common.getDataSize() + sound.getDataSize()));
        out.write ("AIFF", 4);
        const juce::MemoryOutputStream* chunks[] { &common, &sound };
        if (soundBeforeCommon)
            std::swap (chunks[0], chunks[1]);
        for (const auto* chunk : chunks)
            out.write (chunk->getData(), chunk->getDataSize());
        return file.replaceWithData (out.getData(), out.getDataSize());
    }
};

// Runs a check over and over on a thread of its own, as another thread reads
// the engine, until stopped; counts the runs and those that found a fault.
class RepeatedCheck
{
public:
    explicit RepeatedCheck (std::function<bool()> check)
        : thread ([this, check]
          {
              while (! done.load())
              {
                  const bool fine = check();
                  ++runs;
                  if (! fine)
                      ++faults;
              }
          })
    {
    }

    ~RepeatedCheck()
    {
        stop();
    }

    void stop()
    {
        done = true;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> runs { 0 }, faults { 0 };

private:
    std::atomic<bool> done { false };
    std::thread thread; // last: it starts once the counters exist
};

// Ends the test program when a call does not return in time: a load that
// loops for ever cannot be stopped any other way.
class Watchdog
{
public:
    Watchdog (const char* what, std::chrono::seconds limit)
        : thread ([this, what, limit]
                  {
                      std::unique_lock lock (mutex);
                      if (! done.wait_for (lock, limit, [this] { return finished; }))
                      {
                          std::fprintf (stderr, "%s did not return within %d s\n", what, (int) limit.count());
                          std::fflush (stderr);
                          std::abort();
                      }
                  })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard lock (mutex);
            finished = true;
        }
        done.notify_one();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
};
} // namespace engine_test
