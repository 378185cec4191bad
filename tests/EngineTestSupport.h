// Helpers shared by the drum engine tests: processors in either build, a
// host play head, blocks and generated WAV files.
#pragma once

#include "plugin/BrindleAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <memory>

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
} // namespace engine_test
