// The embedded help table as the message strip reads it: its keys in file
// order, the texts that must read word for word, and the form that lets a
// text sit on one line of the strip.
#include "FxTestSupport.h"
#include "engine/LaneInfo.h"
#include "plugin/ParameterLayout.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{
// 175 keys in all: the 39 global keys up to drummasterdrive, action.fxmute among them, then twelve
// keys for each of the eight lanes, then 40 more action keys. Each position in the file must hold
// exactly the key at that index here.
const char* const expectedKeys[] = {
    "drumrate", "drumswing", "drummastervol", "drummastereqlow", "drummastereqmid", "drummastereqhigh",
    "drummidiin", "drummidiout", "drumsoundout", "drumarrangeron",
    "drumdelaymode", "drumdelaytime", "drumdelayfree", "drumdelayfb", "drumdelaytone", "drumdelaylevel",
    "drumverbmode", "drumverbsize", "drumverbdecay", "drumverbpre", "drumverbwidth", "drumverbshimmer",
    "drumverbduck", "drumverbgate", "drumverblevel",
    "action.fxmute",
    "drumsatamt", "drumsatchar", "drumsatcrush", "drumsattone", "drumsatmix",
    "drummastercomp", "drummastercompatk", "drummastercomprel", "drummastercompratio", "drummastercompmix",
    "drummasterdelaysend", "drummasterverbsend", "drummasterdrive",
    "drumkickvol", "drumkickpan", "drumkickmute", "drumkicksolo", "drumkickeqlow", "drumkickeqmid",
    "drumkickeqhigh", "drumkickdelaysend", "drumkickverbsend", "drumkickdrive", "drumkickmidich", "drumkickmidinote",
    "drumsnarevol", "drumsnarepan", "drumsnaremute", "drumsnaresolo", "drumsnareeqlow", "drumsnareeqmid",
    "drumsnareeqhigh", "drumsnaredelaysend", "drumsnareverbsend", "drumsnaredrive", "drumsnaremidich", "drumsnaremidinote",
    "drumclapvol", "drumclappan", "drumclapmute", "drumclapsolo", "drumclapeqlow", "drumclapeqmid",
    "drumclapeqhigh", "drumclapdelaysend", "drumclapverbsend", "drumclapdrive", "drumclapmidich", "drumclapmidinote",
    "drumchatvol", "drumchatpan", "drumchatmute", "drumchatsolo", "drumchateqlow", "drumchateqmid",
    "drumchateqhigh", "drumchatdelaysend", "drumchatverbsend", "drumchatdrive", "drumchatmidich", "drumchatmidinote",
    "drumohatvol", "drumohatpan", "drumohatmute", "drumohatsolo", "drumohateqlow", "drumohateqmid",
    "drumohateqhigh", "drumohatdelaysend", "drumohatverbsend", "drumohatdrive", "drumohatmidich", "drumohatmidinote",
    "drumtomvol", "drumtompan", "drumtommute", "drumtomsolo", "drumtomeqlow", "drumtomeqmid",
    "drumtomeqhigh", "drumtomdelaysend", "drumtomverbsend", "drumtomdrive", "drumtommidich", "drumtommidinote",
    "drumpercvol", "drumpercpan", "drumpercmute", "drumpercsolo", "drumperceqlow", "drumperceqmid",
    "drumperceqhigh", "drumpercdelaysend", "drumpercverbsend", "drumpercdrive", "drumpercmidich", "drumpercmidinote",
    "drumcymbalvol", "drumcymbalpan", "drumcymbalmute", "drumcymbalsolo", "drumcymbaleqlow", "drumcymbaleqmid",
    "drumcymbaleqhigh", "drumcymbaldelaysend", "drumcymbalverbsend", "drumcymbaldrive", "drumcymbalmidich", "drumcymbalmidinote",
    "action.theme", "action.polyrhythm", "action.polyphase", "action.play", "action.bpm",
    "action.step", "action.stepvolume", "action.lanesteps", "action.lanelength", "action.scene",
    "action.randomize", "action.mutate", "action.lanefilter", "action.shiftleft", "action.shiftright",
    "action.clear", "action.copy", "action.paste",
    "action.sampleslot", "action.playsample", "action.loadsample", "action.resetsample", "action.editsampleslot",
    "action.samplepitch", "action.samplepitchfine", "action.samplevolume", "action.samplestart",
    "action.sampleattack", "action.samplelength", "action.sampledecay", "action.stopsample",
    "action.arrangerslot", "action.arrangerappend", "action.arrangeraddafter", "action.arrangerdelete",
    "action.arrangerclear", "action.arrangerbars", "action.arrangerscene", "action.arrangerfollow",
    "action.mixerview",
};

// Each lane id joined with one of these by laneParamId names one of the twelve per-lane keys in
// expectedKeys. audioout is not among them, which matches the output buses that the layout test
// below expects to go without help.
const std::array<const char*, 12> perLaneSuffixes { "vol", "pan", "mute", "solo", "eqlow", "eqmid", "eqhigh",
                                                     "delaysend", "verbsend", "drive", "midich", "midinote" };

// A text wider than this is cut off on the strip once a message stands in front of it.
constexpr int longestFittingText = 110;

// One property of the file: its name and its value as text.
struct HelpEntry
{
    juce::String key, text;
};

// The file's bytes, found the way the help table finds them: by the name of
// the file they were made from.
std::string embeddedHelpFile()
{
    // Matching on originalFilenames finds the resource whatever symbol the resource compiler gave
    // it. No match returns an empty string, which the first assertion in SetUp then rejects.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        if (juce::String (BinaryData::originalFilenames[i]) != "help.json")
            continue;

        int size = 0;
        // getNamedResource reports the length through size, and the bytes are copied by that
        // length, not read as a C string.
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        return data == nullptr ? std::string() : std::string (data, (size_t) size);
    }
    return {};
}

// Members are initialised in declaration order, each from the one above it: the bytes, then their
// UTF-8 text, then the parsed value. Moving a member above the one it reads would build it from a
// member not yet constructed.
struct HelpFile : testing::Test
{
    std::string bytes = embeddedHelpFile();
    juce::String raw = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    juce::var parsed = juce::JSON::parse (raw);
    std::vector<HelpEntry> entries; // every property but "_comment", in file order

    void SetUp() override
    {
        // A fatal assertion in SetUp skips the test body, so no test runs against a missing or
        // unparsable file.
        ASSERT_TRUE (raw.isNotEmpty());
        auto* object = parsed.getDynamicObject();
        ASSERT_NE (object, nullptr) << "help.json is not one JSON object";

        const auto& properties = object->getProperties();
        ASSERT_GT (properties.size(), 0);
        // The file must open with a "_comment" property, which the loop skips by starting at 1.
        // The remaining properties keep their file order, which the key-order test relies on.
        ASSERT_EQ (properties.getName (0).toString(), "_comment");
        for (int i = 1; i < properties.size(); ++i)
            entries.push_back ({ properties.getName (i).toString(), properties.getValueAt (i).toString() });
    }

    // A linear search that returns the first match. A missing key gives an empty string, so the
    // callers' non-empty and word-for-word checks report it as a mismatch.
    juce::String textOf (const juce::String& key) const
    {
        for (const auto& entry : entries)
            if (entry.key == key)
                return entry.text;
        return {};
    }
};
} // namespace

TEST_F (HelpFile, HoldsEveryKeyOnceInOrder)
{
    // Checked fatally first, so the loop below never indexes past the end of expectedKeys.
    ASSERT_EQ (entries.size(), std::size (expectedKeys));
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ (entries[i].key, expectedKeys[i]) << "position " << i;

    // The parser keeps one property per name, so a key written twice would
    // pass the list above; the raw file has one line per property.
    EXPECT_EQ (juce::StringArray::fromLines (raw.trimEnd()).size(), (int) std::size (expectedKeys) + 3);
}

// For each suffix the kick's text must exist, and every lane, the kick included, must carry
// exactly that text.
TEST_F (HelpFile, EveryLaneHasTheSameTwelveTexts)
{
    for (const auto* suffix : perLaneSuffixes)
    {
        const auto kickText = textOf (laneParamId (laneTable[0].id, suffix));
        EXPECT_TRUE (kickText.isNotEmpty()) << suffix;

        for (const auto& lane : laneTable)
            EXPECT_EQ (textOf (laneParamId (lane.id, suffix)), kickText) << lane.id << " " << suffix;
    }
}

TEST_F (HelpFile, GivenTextsReadWordForWord)
{
    // A sample of texts pinned to the character: changing any of these in the file fails here.
    const HelpEntry given[] = {
        { "drumswing", "Swing: lengthens on-beat steps and shortens off-beats. 0 is straight; the loop length stays the same." },
        { "drumsoundout", "Render the internal drum sounds. Off makes BRN a pure MIDI sequencer - lanes still emit MIDI." },
        { "drumkickmute", "Silence this lane, audio and MIDI. Solo on any other lane silences this one too." },
        { "action.fxmute", "Takes this effect out for a listen, leaving your levels alone. Not saved in presets." },
        { "action.step", "Click to toggle; drag up or down to set this step's volume." },
        { "action.play", "Start or stop the Standalone transport." },
        { "action.bpm", "Tempo of the Standalone transport, in beats per minute." },
        { "action.arrangerappend", "The append cell: the chain loops back to slot 1 here. Tap a scene to add it to the end." },
        { "action.clear", "Clear every step in the current scene." },
    };

    for (const auto& entry : given)
        EXPECT_EQ (textOf (entry.key), entry.text) << entry.key;
}

TEST_F (HelpFile, IsPlainAsciiWithOneLinePerText)
{
    // Embedded byte for byte: ASCII, no byte-order mark, CRLF line ends only.
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // Each byte is cast to unsigned so that a byte of 0x80 or above compares as large rather
        // than negative and fails the ASCII bound.
        const auto c = static_cast<unsigned char> (bytes[i]);
        // A fatal assertion, so the scan stops at the first non-ASCII byte instead of reporting
        // every later one.
        ASSERT_LT (c, 0x80) << "byte " << i;

        if (c == '\n')
        {
            // The i > 0 test keeps a file that starts with an LF from reading before the first
            // byte.
            ASSERT_TRUE (i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
        }
        else if (c == '\r')
        {
            // Likewise, a CR as the last byte fails here instead of reading past the end.
            ASSERT_TRUE (i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at byte " << i;
        }
    }
    // The file must end with its closing brace followed by one CRLF.
    EXPECT_TRUE (raw.endsWith ("}\r\n"));

    // JSON escapes could still smuggle line breaks or typographic dashes into a text.
    for (const auto& entry : entries)
    {
        EXPECT_TRUE (entry.text.isNotEmpty()) << entry.key;
        // No leading or trailing whitespace, and at most 110 characters, so the text stays whole
        // on the strip.
        EXPECT_EQ (entry.text, entry.text.trim()) << entry.key;
        EXPECT_LE (entry.text.length(), longestFittingText) << entry.key;

        for (auto c : entry.text)
            EXPECT_TRUE (c >= 0x20 && c < 0x7f) << entry.key << ": character " << (int) c;
    }
}

TEST_F (HelpFile, ParameterKeysNameTheLayoutsParameters)
{
    fxtest::ParameterHost host;

    juce::StringArray keys;
    for (const auto& entry : entries)
    {
        keys.add (entry.key);
        // Keys starting with action. name UI actions rather than parameters. Every other key must
        // resolve to a parameter of a bare host that carries only the layout.
        if (! entry.key.startsWith ("action."))
        {
            EXPECT_NE (host.parameters.getParameter (entry.key), nullptr) << entry.key;
        }
    }

    // Only the scene and the output buses go without help: the scene has no
    // control of its own and the bus boxes show their own mapping notice.
    for (auto* parameter : host.getParameters())
    {
        // Every parameter is checked by its ID, so a parameter added to the layout without a help
        // text fails here.
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        const bool helpless = id == "drumscene" || id.endsWith ("audioout");
        // Passes when exactly one of the two holds. drumkickaudioout is helpless, so it must be
        // missing from the keys, while drumswing is not and must be present.
        EXPECT_NE (keys.contains (id), helpless) << id;
    }
}
