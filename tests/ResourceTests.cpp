/*
 * Checks the audio and text resources built into the binary: the generated name tables, lookup by
 * resource name, the decoded format of every drum sample, and the JSON text files with their
 * factory preset list. Each test reads the embedded data through the generated lookup functions,
 * either directly or through resourceText, and shares no state with the others. The sample test
 * ties each embedded WAV to a row of expected channels, bit depth and frame count, then counts the
 * files under each lane's sample prefix from the lane table. The preset test compares ids and
 * names by index, so the order of the presets is checked as well as their contents.
 */
#include "engine/LaneInfo.h"

#include <BinaryData.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <utility>

namespace
{
// Looks a resource up by its underscored resource name and decodes exactly the reported number of
// bytes as UTF-8. An unknown name gives an empty string, so the checks that follow fail on their
// own text instead of reading through a null pointer.
juce::String resourceText (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    return data == nullptr ? juce::String() : juce::String::fromUTF8 (data, size);
}
} // namespace

// The table holds 35 entries: the 32 drum samples first, then the three JSON files at indices 32
// to 34.
TEST (Resources, ListsTheFilesInOrderUnderTheirResourceNames)
{
    // ASSERT rather than EXPECT, since the loop below runs over every entry and the final count of
    // distinct pointers expects 35.
    ASSERT_EQ (BinaryData::namedResourceListSize, 35);
    EXPECT_STREQ (BinaryData::namedResourceList[0], "Kick_1_wav");
    EXPECT_STREQ (BinaryData::originalFilenames[0], "Kick_1.wav");
    EXPECT_STREQ (BinaryData::originalFilenames[8], "Hat_Closed_1.wav");
    EXPECT_STREQ (BinaryData::originalFilenames[31], "Tom_4.wav");
    EXPECT_STREQ (BinaryData::originalFilenames[32], "help.json");
    EXPECT_STREQ (BinaryData::originalFilenames[33], "SystemPresets.json");
    EXPECT_STREQ (BinaryData::originalFilenames[34], "DemoScript.json");

    // Distinct data pointers show that no two resource names share the same bytes.
    std::set<const void*> distinct;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        juce::String expected (BinaryData::originalFilenames[i]);
        // A resource name is the file name with every '.' turned into '_', for example
        // "Kick_1.wav" becomes "Kick_1_wav".
        EXPECT_EQ (juce::String (BinaryData::namedResourceList[i]), expected.replaceCharacter ('.', '_'));

        int size = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        ASSERT_NE (data, nullptr) << BinaryData::namedResourceList[i];
        EXPECT_GT (size, 0);
        // Reading data[size] looks one byte past the counted size; the zero byte found there lets
        // a text resource also be read as a C string.
        EXPECT_EQ (data[size], 0) << "every resource ends in an uncounted zero byte";
        distinct.insert (data);
    }
    EXPECT_EQ (distinct.size(), 35u);
}

TEST (Resources, LookupByNameOnly)
{
    // Starting at -1 proves that a successful lookup writes the size.
    int size = -1;
    const auto* kick = BinaryData::getNamedResource ("Kick_1_wav", size);
    ASSERT_NE (kick, nullptr);
    EXPECT_EQ (size, BinaryData::Kick_1_wavSize);
    // A WAV file begins with the four bytes "RIFF".
    EXPECT_EQ (juce::String (kick, 4), "RIFF");

    EXPECT_TRUE (resourceText ("DemoScript_json").startsWith ("{"));
    // The named lookup returns the generated symbol's own pointer, not a copy of its bytes.
    EXPECT_EQ (BinaryData::getNamedResource ("DemoScript_json", size), BinaryData::DemoScript_json);

    // Lookup matches names exactly: wrong case, the file name with its dot, an empty name and a
    // name past the four kicks all miss. Presetting size to 7 shows that every miss also resets it
    // to 0.
    for (const char* wrong : { "kick_1_wav", "Kick_1.wav", "", "Kick_5_wav" })
    {
        size = 7;
        EXPECT_EQ (BinaryData::getNamedResource (wrong, size), nullptr) << wrong;
        EXPECT_EQ (size, 0) << wrong;
    }

    size = 7;
    // A null name is handled like an unknown one: null result and a size of 0.
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (Resources, TheDrumSamplesDecodeInTheirListedFormats)
{
    // One row per shipped WAV: channels, bits per sample and length in frames.
    struct Sample
    {
        const char* file;
        int channels, bits;
        juce::int64 frames;
    };

    // The kit as shipped: three 24-bit extensible files, the rest 16-bit.
    const Sample kit[] {
        { "Kick_1.wav", 2, 16, 12348 },        { "Kick_2.wav", 2, 16, 20890 },
        { "Kick_3.wav", 1, 16, 13672 },        { "Kick_4.wav", 2, 16, 15886 },
        { "Snare_1.wav", 2, 24, 16005 },       { "Snare_2.wav", 1, 16, 6963 },
        { "Snare_3.wav", 2, 16, 16048 },       { "Snare_4.wav", 1, 16, 15502 },
        { "Hat_Closed_1.wav", 1, 16, 2307 },   { "Hat_Closed_2.wav", 2, 24, 8958 },
        { "Hat_Closed_3.wav", 2, 24, 17706 },  { "Hat_Closed_4.wav", 2, 16, 22051 },
        { "Hat_Open_1.wav", 2, 16, 22126 },    { "Hat_Open_2.wav", 2, 16, 28399 },
        { "Hat_Open_3.wav", 1, 16, 14234 },    { "Hat_Open_4.wav", 2, 16, 21293 },
        { "Clap_1.wav", 2, 16, 7395 },         { "Clap_2.wav", 2, 16, 11313 },
        { "Clap_3.wav", 2, 16, 30940 },        { "Clap_4.wav", 2, 16, 17623 },
        { "Perc_1.wav", 2, 16, 14832 },        { "Perc_2.wav", 2, 16, 13230 },
        { "Perc_3.wav", 2, 16, 5369 },         { "Perc_4.wav", 2, 16, 17714 },
        { "Cymbal_1.wav", 2, 16, 66048 },      { "Cymbal_2.wav", 2, 16, 127180 },
        { "Cymbal_3.wav", 1, 16, 54512 },      { "Cymbal_4.wav", 1, 16, 38160 },
        { "Tom_1.wav", 2, 16, 33007 },         { "Tom_2.wav", 2, 16, 33087 },
        { "Tom_3.wav", 2, 16, 34977 },         { "Tom_4.wav", 2, 16, 16926 },
    };

    // registerBasicFormats gives the manager a WAV reader, among others.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // Counts the WAV files under each lane's sample prefix; the map gains one key per prefix that
    // matches at least one file.
    std::map<juce::String, int> perPrefix;
    int wavEntries = 0;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String file (BinaryData::originalFilenames[i]);
        // The three JSON resources are skipped here.
        if (! file.endsWithIgnoreCase (".wav"))
            continue;

        SCOPED_TRACE (file.toStdString());
        ++wavEntries;

        // Every WAV resource needs a row in the kit table; ASSERT ends the test on a file that has
        // none.
        const auto row = std::find_if (std::begin (kit), std::end (kit),
                                       [&] (const Sample& s) { return file == s.file; });
        ASSERT_NE (row, std::end (kit));

        int size = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        // The stream reads the embedded bytes in place (the false argument), and the reader
        // created from it takes the stream over.
        auto reader = std::unique_ptr<juce::AudioFormatReader> (
            formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false)));
        ASSERT_NE (reader, nullptr);

        EXPECT_EQ (reader->getFormatName(), "WAV file");
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ ((int) reader->numChannels, row->channels);
        EXPECT_EQ ((int) reader->bitsPerSample, row->bits);
        EXPECT_EQ (reader->lengthInSamples, row->frames);

        // Decodes every frame from the start of the file into a buffer sized to its channels and
        // length.
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));
        // The peak over all channels must lie in (0.5, 1.0]: every sample is loud and none goes
        // past full scale.
        const auto peak = audio.getMagnitude (0, audio.getNumSamples());
        EXPECT_GT (peak, 0.5f);
        EXPECT_LE (peak, 1.0f);

        // Each lane whose prefix begins the file name counts the file once.
        for (const auto& lane : laneTable)
            if (file.startsWith (lane.samplePrefix))
                ++perPrefix[lane.samplePrefix];
    }

    // 32 WAV files, with eight prefixes holding four files each.
    EXPECT_EQ (wavEntries, 32);
    ASSERT_EQ (perPrefix.size(), 8u);
    for (const auto& [prefix, count] : perPrefix)
        EXPECT_EQ (count, 4) << prefix;
}

TEST (Resources, TextFilesAreJsonObjects)
{
    for (const char* name : { "help_json", "SystemPresets_json", "DemoScript_json" })
    {
        const auto text = resourceText (name);
        EXPECT_TRUE (juce::JSON::parse (text).isObject()) << name;
        // Fails only when the text holds a newline but no "\r\n" pair at all: a file either has no
        // line breaks or uses Windows line endings.
        EXPECT_FALSE (text.containsChar ('\n') && ! text.contains ("\r\n")) << name;
    }

    // The factory presets in their fixed order; presets are found by these ids.
    const std::pair<const char*, const char*> factory[] {
        { "a1b2c3d4", "Default" },     { "e5f6a7b8", "Empty" },        { "8875a11f", "Techno 1" },
        { "57999842", "Techno 2" },    { "db50a860", "Rock 1" },       { "6bd71747", "Rock 2" },
        { "01b5fc95", "Rock 3" },      { "c8935403", "Hip Hop 1" },    { "e926f751", "Hip Hop 2" },
        { "2c82b9d7", "House 1" },     { "12c0298b", "House 2" },      { "289fe657", "Latin 1" },
        { "b221265e", "Latin 2" },     { "995f1d09", "Funk" },         { "466bcc93", "Reggae" },
        { "b9d24eb6", "Jazz" },        { "ca30e3ca", "Drum & Bass" },  { "116f2ebd", "Afrobeat" },
        { "a42378c2", "Breakbeat" },   { "bc2c8341", "Disco" },        { "7e41d9a3", "Trap" },
        { "5cf02b88", "Lo-fi" },       { "d81a4f27", "80s" },          { "3fa9c1b5", "Synth Wave" },
        { "9e57d20c", "Pop" },         { "8c3f5a72", "Glitch" },       { "4d9b7e16", "Electro" },
        { "9c15e7b4", "Breakcore" },   { "b7e41c09", "Industrial" },   { "2fa60d83", "EBM" },
        { "6b8d3e91", "Polyrhythm 1" }, { "5e8a72d4", "Polyrhythm 2" }, { "21c96b3a", "Polyrhythm 3" },
    };

    // The factory presets sit in an array under the "presets" key.
    const auto presets = juce::JSON::parse (resourceText ("SystemPresets_json"))["presets"];
    ASSERT_TRUE (presets.isArray());
    ASSERT_EQ (presets.size(), (int) std::size (factory));
    // Compared index by index, so a preset that moves in the list fails even when its id and name
    // are correct.
    for (int i = 0; i < presets.size(); ++i)
    {
        EXPECT_EQ (presets[i]["id"].toString(), factory[i].first) << i;
        EXPECT_EQ (presets[i]["name"].toString(), factory[i].second) << i;
    }
}
