/*
 * Checks the sample slots of the drum engine: the built-in kit loaded at start, user files loaded
 * into a slot, the decoded-size limit, refused and faulty files, a FIFO that must never be opened,
 * display names, missing slots and their reset, WAV and AIFF layouts the decoder cannot step
 * through, a saved state that names such a file, and non-finite float samples. The SampleSlots
 * fixture gives each test a fresh processor with the default kit and its own temporary folder,
 * where fixture files are written with writeWav or the RawWav and RawAiff builders. FaultyFormat
 * adds readers that open but then fail. Every refusal must leave the slot it targets, and Kick 1
 * in slot 0 of lane 0, as they were. Slow paths are bounded by a Watchdog scope and elapsed-time
 * checks.
 */
#include "EngineTestSupport.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <limits>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using namespace engine_test;

namespace
{
// Every test gets a processor holding the default kit and a folder of its own, deleted afterwards.
class SampleSlots : public testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile returns a unique name that does not yet exist; creating a directory there
        // gives the folder.
        folder = juce::File::createTempFile ("brindle-slots");
        ASSERT_TRUE (folder.createDirectory());
        processor = makeProcessor (false);
    }

    void TearDown() override
    {
        // Removes every fixture written during the test, the FIFO included.
        folder.deleteRecursively();
    }

    // EXPECT rather than ASSERT because this helper returns a value; a failed write is still
    // recorded with the file name.
    juce::File wav (const juce::String& name, int channels, juce::int64 frames, int bits, double rate = 44100.0)
    {
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (writeWav (file, channels, frames, bits, rate)) << name;
        return file;
    }

    DrumProcessor& drum() { return processor->drumProcessor; }

    // Moves every setting away from its default, so a later load or reset is seen to restore them
    // all.
    static void detune (DrumProcessor::SampleSlot& slot)
    {
        slot.pitch = 5.0f;
        slot.fine = -20.0f;
        slot.volume = 3.0f;
        slot.start = 40.0f;
        slot.attack = 7.0f;
        slot.length = 50.0f;
        slot.decay = 30.0f;
    }

    // The defaults: length 100, every other setting 0.
    static void expectDefaultSettings (const DrumProcessor::SampleSlot& slot)
    {
        EXPECT_EQ (slot.pitch.load(), 0.0f);
        EXPECT_EQ (slot.fine.load(), 0.0f);
        EXPECT_EQ (slot.volume.load(), 0.0f);
        EXPECT_EQ (slot.start.load(), 0.0f);
        EXPECT_EQ (slot.attack.load(), 0.0f);
        EXPECT_EQ (slot.length.load(), 100.0f);
        EXPECT_EQ (slot.decay.load(), 0.0f);
    }

    juce::File folder;
    std::unique_ptr<BrindleAudioProcessor> processor;
};

// A format whose reader opens but is faulty: a damaged file that only fails
// once its audio is read, or one that claims a sample rate of 0.
struct FaultyFormat : juce::AudioFormat
{
    // rateToReport and decodes are handed on to each reader the format creates.
    FaultyFormat (const char* extension, double rateToReport, bool decodes)
        : juce::AudioFormat ("Faulty", extension), rate (rateToReport), canDecode (decodes) {}

    struct Reader : juce::AudioFormatReader
    {
        // Claims 2 channels, 16 bits and 1,000 frames at the given rate, whatever the stream
        // holds.
        Reader (juce::InputStream* stream, double rate, bool decodes)
            : juce::AudioFormatReader (stream, "Faulty"), canDecode (decodes)
        {
            sampleRate = rate;
            bitsPerSample = 16;
            lengthInSamples = 1000;
            numChannels = 2;
        }

        // Zeros each requested channel range and then returns canDecode, so with decodes false the
        // file opens but its first read fails.
        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64, int numSamples) override
        {
            for (int channel = 0; channel < numDestChannels; ++channel)
                if (destChannels[channel] != nullptr)
                    std::fill_n (destChannels[channel] + startOffsetInDestBuffer, numSamples, 0);

            return canDecode;
        }

        bool canDecode;
    };

    juce::Array<int> getPossibleSampleRates() override { return { 44100 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    // Ignores the flag and always returns a reader, so any file with this format's extension
    // opens.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
    {
        juce::ignoreUnused (deleteStreamIfOpeningFails);
        return new Reader (stream, rate, canDecode);
    }

    // No writer: the tests only read through this format.
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

    using juce::AudioFormat::createWriterFor;

    double rate;
    bool canDecode;
};
} // namespace

TEST_F (SampleSlots, TheDefaultKitFillsEverySlotInNameOrder)
{
    const char* firstNames[] { "Kick 1", "Snare 1", "Clap 1", "Hat Closed 1", "Hat Open 1", "Tom 1", "Perc 1", "Cymbal 1" };

    for (int lane = 0; lane < numLanes; ++lane)
    {
        // Four built-in samples per lane, with slot 0 selected.
        ASSERT_EQ (drum().library[(size_t) lane].size(), 4u);
        EXPECT_EQ (drum().getLaneSlot (lane), 0);

        for (int slot = 0; slot < 4; ++slot)
        {
            const auto& s = drum().slots[(size_t) lane][(size_t) slot];
            // Drops the trailing "1" and appends the slot number, so lane 0, slot 2 expects "Kick
            // 3".
            const auto expected = juce::String (firstNames[lane]).dropLastCharacters (1) + juce::String (slot + 1);
            EXPECT_EQ (drum().getSlotName (lane, slot), expected);
            // Built-in slots have no path; a path is kept only for user files.
            EXPECT_EQ (drum().getSlotPath (lane, slot), "");
            EXPECT_FALSE (drum().isSlotEmpty (lane, slot));
            EXPECT_FALSE (drum().isSlotMissing (lane, slot));
            EXPECT_EQ (s.sampleRate.load(), 44100.0);
            expectDefaultSettings (s);

            const auto& builtIn = drum().library[(size_t) lane][(size_t) slot];
            EXPECT_EQ (builtIn.name, expected);
            EXPECT_EQ (s.buffer.getNumSamples(), builtIn.buffer.getNumSamples());
            // Different read pointers show the slot holds its own buffer, not the library's.
            EXPECT_NE (s.buffer.getReadPointer (0), builtIn.buffer.getReadPointer (0)) << "the slot holds its own copy";
        }
    }

    // Lengths as in the embedded kit: Kick 1 has 12,348 stereo frames, slots[3][1] is Hat Closed 2
    // with 8,958 frames, slots[7][1] is Cymbal 2 with 127,180 frames.
    const auto& kick1 = drum().slots[0][0].buffer;
    EXPECT_EQ (kick1.getNumSamples(), 12348);
    EXPECT_EQ (kick1.getNumChannels(), 2);
    EXPECT_EQ (drum().slots[0][2].buffer.getNumChannels(), 1) << "Kick 3 is mono";
    EXPECT_EQ (drum().slots[3][1].buffer.getNumSamples(), 8958);
    EXPECT_EQ (drum().slots[7][1].buffer.getNumSamples(), 127180);
}

TEST_F (SampleSlots, UserFilesLoadInEveryPlainFormat)
{
    struct Case
    {
        const char* file;
        int channels, bits;
        juce::int64 frames;
        double rate;
    };

    // 8 to 32 bits, 1 to 4 channels, 22,050 to 96,000 Hz.
    const Case cases[] {
        { "Mono8.wav", 1, 8, 1000, 22050.0 },
        { "Stereo16.wav", 2, 16, 44100, 44100.0 },
        { "Mono24.wav", 1, 24, 777, 48000.0 },
        { "Stereo32.wav", 2, 32, 4096, 96000.0 },
        { "Quad16.wav", 4, 16, 300, 44100.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = wav (c.file, c.channels, c.frames, c.bits, c.rate);
        auto& slot = drum().slots[4][2];
        // Settings are moved away from their defaults before each load, so expectDefaultSettings
        // below proves that loading resets them.
        detune (slot);

        // Every case loads into the same slot, replacing the previous case's file.
        ASSERT_TRUE (drum().loadSampleIntoSlot (4, 2, file));
        EXPECT_EQ (slot.buffer.getNumChannels(), c.channels);
        EXPECT_EQ (slot.buffer.getNumSamples(), c.frames);
        EXPECT_EQ (slot.sampleRate.load(), c.rate);
        // writeWav's value at frame 1 of channel 0 must decode to within 0.01 at every bit depth.
        EXPECT_NEAR (slot.buffer.getSample (0, 1), (1 - 100) / 128.0f, 0.01f);
        EXPECT_EQ (drum().getSlotName (4, 2), file.getFileNameWithoutExtension());
        EXPECT_EQ (drum().getSlotPath (4, 2), file.getFullPathName());
        EXPECT_FALSE (drum().isSlotMissing (4, 2));
        expectDefaultSettings (slot);
    }

    // slots[4][1] is lane 4's second built-in slot, still named "Hat Open 2".
    EXPECT_EQ (drum().getSlotName (4, 1), "Hat Open 2") << "the other slots are untouched";
}

TEST_F (SampleSlots, TheSizeLimitHoldsAtTheExactBoundary)
{
    // 8-bit files keep the fixtures small; the decoded size is what counts.
    const auto atLimit = wav ("AtLimit.wav", 2, 6553600, 8);
    const auto oneOver = wav ("OneOver.wav", 2, 6553601, 8);
    const auto monoOver = wav ("MonoOver.wav", 1, 13107201, 8);

    // -1 shows that the size is written only when the file is too large.
    int megabytes = -1;
    EXPECT_FALSE (drum().isSampleTooLarge (atLimit, &megabytes));
    EXPECT_EQ (megabytes, -1);
    EXPECT_TRUE (drum().loadSampleIntoSlot (1, 0, atLimit));
    EXPECT_EQ (drum().slots[1][0].buffer.getNumSamples(), 6553600);

    for (const auto& file : { oneOver, monoOver })
    {
        SCOPED_TRACE (file.getFileName());
        megabytes = -1;
        EXPECT_TRUE (drum().isSampleTooLarge (file, &megabytes));
        EXPECT_EQ (megabytes, 51);
        // The size output may be null.
        EXPECT_TRUE (drum().isSampleTooLarge (file, nullptr));
        EXPECT_FALSE (drum().loadSampleIntoSlot (1, 1, file));
        // A refused file leaves slot 1 of lane 1 with its built-in Snare 2.
        EXPECT_EQ (drum().getSlotName (1, 1), "Snare 2");
    }
}

TEST_F (SampleSlots, FailedLoadsLeaveTheSlotUntouched)
{
    const auto good = wav ("Good.wav", 1, 100, 16);
    const auto notAudio = folder.getChildFile ("Text.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("this is not a wave file"));
    const auto broken = folder.getChildFile ("Damaged.broken");
    ASSERT_TRUE (broken.replaceWithText ("header only"));
    const auto noRate = folder.getChildFile ("Rateless.norate");
    ASSERT_TRUE (noRate.replaceWithText ("header only"));
    // The format manager takes ownership of each FaultyFormat; the false argument leaves the
    // default format unchanged. ".broken" files open and then fail to decode, ".norate" files
    // decode but report a rate of 0.
    drum().formatManager.registerFormat (new FaultyFormat (".broken", 44100.0, false), false);
    drum().formatManager.registerFormat (new FaultyFormat (".norate", 0.0, true), false);

    struct Case
    {
        const char* what;
        int lane, slot;
        juce::File file;
    };

    // Lane 8, lane -1 and slot 4 lie outside the slot grid; the remaining cases name files that
    // are absent, are not regular files, are not audio, or decode badly.
    const Case cases[] {
        { "lane 8", 8, 0, good },
        { "lane -1", -1, 0, good },
        { "slot 4", 0, 4, good },
        { "no such file", 0, 0, folder.getChildFile ("Nowhere.wav") },
        { "a folder", 0, 0, folder },
        { "not audio", 0, 0, notAudio },
        { "audio that fails to decode", 0, 0, broken },
        { "a sample rate of 0", 0, 0, noRate },
       #if ! JUCE_WINDOWS
        { "a device", 0, 0, juce::File ("/dev/null") },
       #endif
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (drum().loadSampleIntoSlot (c.lane, c.slot, c.file));
        // Lane 0, slot 0 must still be Kick 1 with 12,348 frames, including after the cases aimed
        // at other slots.
        EXPECT_EQ (drum().getSlotName (0, 0), "Kick 1");
        EXPECT_EQ (drum().slots[0][0].buffer.getNumSamples(), 12348);
        // None of these counts as too large, since that answer is kept for files that can be
        // decoded.
        EXPECT_FALSE (drum().isSampleTooLarge (c.file, nullptr));
    }
}

#if ! JUCE_WINDOWS
TEST_F (SampleSlots, AFifoIsNeverOpened)
{
    const auto fifo = folder.getChildFile ("Pipe.wav");
    // A FIFO readable and writable by the owner only.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Opening a FIFO for reading blocks until a writer comes: the engine must
    // refuse it before that. Should a call block, writers are opened to end it.
    const auto withoutBlocking = [&] (std::function<bool()> call)
    {
        // The call runs on its own thread, so a blocked open can be noticed after 5 seconds
        // instead of hanging the test.
        auto result = std::async (std::launch::async, std::move (call));
        if (result.wait_for (std::chrono::seconds (5)) != std::future_status::ready)
        {
            ADD_FAILURE() << "blocked on the FIFO";
            // Opening the write end without blocking releases a reader stuck in open; this is
            // repeated every 50 ms until the call returns, so result.get () below cannot hang.
            while (result.wait_for (std::chrono::milliseconds (50)) != std::future_status::ready)
                if (const int writer = open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); writer >= 0)
                    close (writer);
        }
        return result.get();
    };

    EXPECT_FALSE (withoutBlocking ([&] { return drum().loadSampleIntoSlot (0, 0, fifo); }));
    EXPECT_FALSE (withoutBlocking ([&] { return drum().isSampleTooLarge (fifo, nullptr); }));
    EXPECT_EQ (drum().getSlotName (0, 0), "Kick 1");
}
#endif

TEST_F (SampleSlots, DisplayNamesAreCutAfterTwentyCharacters)
{
    // U+2026, the horizontal ellipsis.
    const juce::String ellipsis = juce::String::charToString ((juce::juce_wchar) 0x2026);

    // Names up to 20 characters are kept whole; longer ones keep their first 19 characters plus
    // the ellipsis, a trailing space included, as in "Eighteen chars and " + "…". Only the last
    // extension is removed, and ".hidden" is kept whole.
    const std::pair<const char*, juce::String> cases[] {
        { "Kick.wav", "Kick" },
        { "Exactly twenty chars.wav", "Exactly twenty chars" },
        { "Twenty-one characters.wav", "Twenty-one characte" + ellipsis },
        { "A sample name of 28 letters.wav", "A sample name of 2" + juce::String ("8") + ellipsis },
        { "Nineteen then space here.wav", "Nineteen then space" + ellipsis },
        { "Eighteen chars and a space.wav", "Eighteen chars and" + juce::String (" ") + ellipsis },
        { "no.extension.here", "no.extension" },
        { ".hidden", ".hidden" },
    };

    for (const auto& [file, expected] : cases)
    {
        // The files are never created, so the name comes from the path alone.
        const auto name = DrumProcessor::makeDisplayName (folder.getChildFile (file));
        EXPECT_EQ (name, expected) << file;
        EXPECT_LE (name.length(), 20) << file;
    }
}

TEST_F (SampleSlots, AMissingSlotKeepsItsPathAndResetBringsTheKitBack)
{
    auto& slot = drum().slots[2][1];
    // Kept to show that marking a slot missing leaves its sample rate alone.
    const auto rate = slot.sampleRate.load();
    detune (slot);

    // The slot empties and keeps the path it was given, its name is the path's file name cut to 19
    // characters plus the ellipsis, and its settings go back to their defaults.
    drum().markSlotMissing (2, 1, "/old/disk/Samples/A long clap sample name.wav");
    EXPECT_TRUE (drum().isSlotEmpty (2, 1));
    EXPECT_TRUE (drum().isSlotMissing (2, 1));
    EXPECT_EQ (drum().getSlotPath (2, 1), "/old/disk/Samples/A long clap sample name.wav");
    EXPECT_EQ (drum().getSlotName (2, 1), juce::String ("A long clap sample ") + juce::String::charToString ((juce::juce_wchar) 0x2026));
    EXPECT_EQ (slot.sampleRate.load(), rate);
    expectDefaultSettings (slot);

    // Backslash separators are split as well, so the name is just "Clap Room".
    drum().markSlotMissing (2, 2, "C:\\Users\\me\\Samples\\Clap Room.wav");
    EXPECT_EQ (drum().getSlotName (2, 2), "Clap Room") << "paths stored on another system name the file too";

    // Lane 8 and slot 4 lie outside the grid; marking them has no effect.
    drum().markSlotMissing (8, 0, "/x/y.wav");
    drum().markSlotMissing (0, 4, "/x/y.wav");
    EXPECT_FALSE (drum().isSlotMissing (8, 0));

    // Slot 3 takes a user file, so the loop below resets a missing slot, a second missing slot and
    // a user slot.
    ASSERT_TRUE (drum().loadSampleIntoSlot (2, 3, wav ("User.wav", 2, 500, 16, 48000.0)));
    detune (drum().slots[2][3]);

    for (const int index : { 1, 2, 3 })
    {
        SCOPED_TRACE (index);
        // Each reset brings back the built-in "Clap N" at 44,100 Hz, with no path and default
        // settings.
        drum().resetSlot (2, index);
        const auto& reset = drum().slots[2][(size_t) index];
        EXPECT_EQ (drum().getSlotName (2, index), "Clap " + juce::String (index + 1));
        EXPECT_EQ (drum().getSlotPath (2, index), "");
        EXPECT_FALSE (drum().isSlotMissing (2, index));
        EXPECT_EQ (reset.buffer.getNumSamples(), drum().library[2][(size_t) index].buffer.getNumSamples());
        EXPECT_EQ (reset.sampleRate.load(), 44100.0);
        expectDefaultSettings (reset);
    }

    // A lane without a built-in sample for the slot empties it.
    drum().library[6].resize (2);
    ASSERT_TRUE (drum().loadSampleIntoSlot (6, 3, wav ("Perc.wav", 1, 100, 16)));
    drum().resetSlot (6, 3);
    EXPECT_TRUE (drum().isSlotEmpty (6, 3));
    EXPECT_EQ (drum().getSlotName (6, 3), "");
    EXPECT_EQ (drum().getSlotPath (6, 3), "");
    EXPECT_FALSE (drum().isSlotMissing (6, 3));

    // Out-of-range lanes count as empty, and an out-of-range slot has an empty name.
    EXPECT_TRUE (drum().isSlotEmpty (8, 0));
    EXPECT_EQ (drum().getSlotName (0, -1), "");
}

//==============================================================================
namespace
{
juce::MemoryBlock zeros (juce::int64 bytes)
{
    // The true argument fills the block with zeros.
    return juce::MemoryBlock ((size_t) bytes, true);
}

// A WAV file of silent integer frames.
RawWav pcmWav (int channels, int bits, int frames)
{
    // Data size is frames × channels × bits / 8; for example 2,881 channels of 16 bits over 4
    // frames give 23,048 bytes.
    RawWav wav;
    wav.channels = channels;
    wav.bits = bits;
    wav.data = zeros ((juce::int64) frames * channels * bits / 8);
    return wav;
}

// The framework's WAV reader takes a "bits per sample" above 64 as a sign to
// find the frame size from the bytes per second instead, and then reports the
// bits as 8 × frame size / channels, rounded down.
RawWav wavSteppingBy (int frameBytes, int channels, int frames)
{
    RawWav wav;
    wav.channels = channels;
    wav.bits = 65;
    // The reader divides bytes per second by the rate to get the frame size, which gives
    // frameBytes. With 1,440 channels, 5,760 bytes per frame report 8 × 5,760 / 1,440 = 32 bits;
    // 5,761 bytes give 32.005, which is also reported as 32.
    wav.bytesPerSecond = frameBytes * wav.rate;
    wav.data = zeros ((juce::int64) frameBytes * frames);
    return wav;
}

RawAiff pcmAiff (int channels, int bits, int frames, bool soundBeforeCommon = false)
{
    RawAiff aiff;
    aiff.channels = channels;
    aiff.bits = bits;
    aiff.frames = frames;
    aiff.soundBeforeCommon = soundBeforeCommon;
    // At least 2 bytes of sound data are written, even when frames × channels × bits gives 0.
    aiff.data = zeros (juce::jmax ((juce::int64) 2, (juce::int64) frames * channels * bits / 8));
    return aiff;
}
} // namespace

TEST_F (SampleSlots, LayoutsTheDecoderCannotStepThroughAreRefusedAtOnce)
{
    // The WAV and AIFF readers decode through 5,760 bytes at a time, whole
    // frames only: a larger frame would loop for ever, an empty one divide by 0.
    struct Case
    {
        const char* file;
        std::function<bool (const juce::File&)> write;
    };

    // 2,880 channels of 16 bits, or 1,920 of 24, make 5,760-byte frames; one more channel makes
    // 5,762 or 5,763 bytes, past one read. 65,535 channels of 16 bits need 131,070 bytes per
    // frame.
    const Case refused[] {
        { "2881 channels of 16 bits.wav", [] (const juce::File& f) { return pcmWav (2881, 16, 4).write (f); } },
        { "1921 channels of 24 bits.wav", [] (const juce::File& f) { return pcmWav (1921, 24, 2).write (f); } },
        { "65535 channels.wav", [] (const juce::File& f) { return pcmWav (65535, 16, 0).write (f); } },
        { "reported 32 bits stepping 5761.wav", [] (const juce::File& f) { return wavSteppingBy (5761, 1440, 2).write (f); } },
        { "2881 channels of 16 bits.aif", [] (const juce::File& f) { return pcmAiff (2881, 16, 4).write (f); } },
        { "frames of 0 bytes.aif", [] (const juce::File& f) { return pcmAiff (1, 0, 100, true).write (f); } },
        // Layouts the decoder reads as something else, or not at all.
        { "12 bits.wav", [] (const juce::File& f) { return pcmWav (1, 12, 100).write (f); } },
        { "16-bit float.wav", [] (const juce::File& f) { auto w = pcmWav (1, 16, 100); w.format = 3; return w.write (f); } },
        { "12 bits.aif", [] (const juce::File& f) { return pcmAiff (2, 12, 100).write (f); } },
        // Nothing a voice could play.
        { "no frames.wav", [] (const juce::File& f) { return pcmWav (2, 16, 0).write (f); } },
        { "no frames.aif", [] (const juce::File& f) { return pcmAiff (2, 16, 0).write (f); } },
    };

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.file);
        const auto file = folder.getChildFile (c.file);
        ASSERT_TRUE (c.write (file));
        // The framework's own reader accepts every one of these files, so the refusal has to come
        // from the engine's checks.
        std::unique_ptr<juce::AudioFormatReader> reader (drum().formatManager.createReaderFor (file));
        ASSERT_NE (reader, nullptr) << "the framework opens it";

        const auto before = std::chrono::steady_clock::now();
        {
            // The size check and the load run inside a Watchdog scope given 10 seconds.
            const Watchdog watchdog (c.file, std::chrono::seconds (10));
            EXPECT_FALSE (drum().isSampleTooLarge (file, nullptr));
            EXPECT_FALSE (drum().loadSampleIntoSlot (0, 0, file));
        }
        // The refusal must come within a second, without stepping through any audio.
        EXPECT_LT (std::chrono::steady_clock::now() - before, std::chrono::seconds (1));
        EXPECT_EQ (drum().getSlotName (0, 0), "Kick 1");
        EXPECT_EQ (drum().slots[0][0].buffer.getNumSamples(), 12348);
    }

    // The largest frames that one read takes, and the files beside the bound.
    struct Loaded
    {
        const char* file;
        std::function<bool (const juce::File&)> write;
        int channels, frames;
    };

    // Frames of exactly 5,760 bytes, and ordinary small files, load with every channel and frame.
    const Loaded loaded[] {
        { "2880 channels of 16 bits.wav", [] (const juce::File& f) { return pcmWav (2880, 16, 4).write (f); }, 2880, 4 },
        { "1920 channels of 24 bits.wav", [] (const juce::File& f) { return pcmWav (1920, 24, 2).write (f); }, 1920, 2 },
        { "reported 32 bits stepping 5760.wav", [] (const juce::File& f) { return wavSteppingBy (5760, 1440, 2).write (f); }, 1440, 2 },
        { "2880 channels of 16 bits.aif", [] (const juce::File& f) { return pcmAiff (2880, 16, 4).write (f); }, 2880, 4 },
        { "stereo.aif", [] (const juce::File& f) { return pcmAiff (2, 16, 300).write (f); }, 2, 300 },
        { "stereo.wav", [] (const juce::File& f) { return pcmWav (2, 16, 300).write (f); }, 2, 300 },
        { "one frame.wav", [] (const juce::File& f) { return pcmWav (1, 8, 1).write (f); }, 1, 1 },
    };

    for (const auto& c : loaded)
    {
        SCOPED_TRACE (c.file);
        const auto file = folder.getChildFile (c.file);
        ASSERT_TRUE (c.write (file));

        const Watchdog watchdog (c.file, std::chrono::seconds (10));
        ASSERT_TRUE (drum().loadSampleIntoSlot (3, 1, file));
        EXPECT_EQ (drum().slots[3][1].buffer.getNumChannels(), c.channels);
        EXPECT_EQ (drum().slots[3][1].buffer.getNumSamples(), c.frames);
        EXPECT_EQ (drum().getSlotPath (3, 1), file.getFullPathName());
    }
}

TEST_F (SampleSlots, AStateNamingAFileTheDecoderCannotStepThroughMarksItMissing)
{
    const auto wide = folder.getChildFile ("Wide.wav");
    ASSERT_TRUE (pcmWav (2881, 16, 4).write (wide));
    const auto stereo = wav ("Stereo.wav", 2, 1000, 16);

    // The state text is {"samplePaths": [[wide, stereo]]}, naming slots 0 and 1 of lane 0; the var
    // takes ownership of the DynamicObject.
    auto* paths = new juce::DynamicObject();
    const juce::var lane0 (juce::Array<juce::var> { wide.getFullPathName(), stereo.getFullPathName() });
    paths->setProperty ("samplePaths", juce::var (juce::Array<juce::var> { lane0 }));
    const auto text = juce::JSON::toString (juce::var (paths));

    const auto before = std::chrono::steady_clock::now();
    {
        const Watchdog watchdog ("the state restore", std::chrono::seconds (10));
        // The restore runs inside a Watchdog scope given 10 seconds, and the elapsed-time check
        // below allows it one second.
        processor->setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    }
    EXPECT_LT (std::chrono::steady_clock::now() - before, std::chrono::seconds (1));

    EXPECT_TRUE (drum().isSlotMissing (0, 0));
    EXPECT_TRUE (drum().isSlotEmpty (0, 0));
    // The name is taken from the path even though nothing was loaded.
    EXPECT_EQ (drum().getSlotName (0, 0), "Wide");
    EXPECT_EQ (drum().getSlotPath (0, 0), wide.getFullPathName());
    // missingSamples lists file names with their extensions, and Stereo.wav, which loaded, is not
    // among them.
    EXPECT_EQ (processor->missingSamples, juce::StringArray ("Wide.wav"));

    EXPECT_FALSE (drum().isSlotMissing (0, 1));
    EXPECT_EQ (drum().slots[0][1].buffer.getNumChannels(), 2);
    EXPECT_EQ (drum().slots[0][1].buffer.getNumSamples(), 1000);
}

TEST_F (SampleSlots, NonFiniteSamplesDecodeAsSilenceAndFiniteOnesAsTheyAre)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto huge = std::numeric_limits<float>::max();
    constexpr auto tiny = std::numeric_limits<float>::denorm_min();

    // Interleaved left, right.
    const std::vector<float> frames { 0.5f, nan, inf, -0.25f, -inf, 3.0f, huge, -tiny, -nan, 0.0f, -0.0f, 1.0e-3f };

    RawWav floatWav;
    // Format tag 3 marks IEEE float data in a WAV file.
    floatWav.format = 3;
    floatWav.channels = 2;
    floatWav.bits = 32;
    floatWav.data = RawWav::floats (frames);
    const auto file = folder.getChildFile ("Poisoned.wav");
    ASSERT_TRUE (floatWav.write (file));

    ASSERT_TRUE (drum().loadSampleIntoSlot (2, 0, file));
    const auto& audio = drum().slots[2][0].buffer;
    ASSERT_EQ (audio.getNumChannels(), 2);
    ASSERT_EQ (audio.getNumSamples(), 6);

    for (int i = 0; i < 6; ++i)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto stored = frames[(size_t) (2 * i + channel)];
            // Finite values are kept as they are, including max float, 3.0, the negative denormal
            // and -0.0; NaN and the infinities become 0.
            const auto expected = std::isfinite (stored) ? stored : 0.0f;
            const auto decoded = audio.getSample (channel, i);
            // memcmp compares bit patterns, so -0.0 against 0.0 and the denormal's sign are told
            // apart, which == would not do.
            EXPECT_EQ (std::memcmp (&decoded, &expected, sizeof (float)), 0)
                << "frame " << i << " channel " << channel << ": " << decoded << " for " << stored;
        }
    }
}
