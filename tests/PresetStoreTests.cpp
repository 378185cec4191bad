#include "StateTestSupport.h"

#include "plugin/UserPresetsFile.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <vector>

#if JUCE_LINUX
 #include <csignal>
 #include <sys/resource.h>
 #include <sys/stat.h>
#endif

namespace juce
{
// Readable failure messages for lists of preset names.
inline void PrintTo (const StringArray& names, std::ostream* out)
{
    *out << "{ \"" << names.joinIntoString ("\", \"") << "\" }";
}
} // namespace juce

using namespace state_test;
using engine_test::makeProcessor;
using engine_test::setParameter;

namespace
{
juce::File userFile()
{
    return PresetStore::getUserPresetsFile();
}

juce::File companyFolder()
{
    return userFile().getParentDirectory().getParentDirectory();
}

juce::File backupFile()
{
    return userFile().getSiblingFile ("UserPresets.json.bak");
}

juce::File lockFile()
{
    return userFile().getSiblingFile ("UserPresets.json.lock");
}

void writeUserFile (const juce::String& text)
{
    ASSERT_TRUE (userFile().getParentDirectory().createDirectory().wasOk());

    // JUCE deletes a file it is to replace with no data.
    if (text.isEmpty())
        ASSERT_TRUE (userFile().deleteFile() && userFile().create().wasOk());
    else
        ASSERT_TRUE (userFile().replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

void writeUserBytes (const juce::MemoryBlock& bytes)
{
    ASSERT_TRUE (userFile().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (userFile().replaceWithData (bytes.getData(), bytes.getSize()));
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::var userFileContent()
{
    return juce::JSON::parse (userFile().loadFileAsString());
}

juce::StringArray namesInFile()
{
    juce::StringArray names;
    const auto content = userFileContent();
    if (const auto* presets = content["presets"].getArray())
        for (const auto& preset : *presets)
            names.add (preset["name"].toString());
    return names;
}

juce::StringArray userNames (const PresetStore& store)
{
    juce::StringArray names;
    for (size_t i = (size_t) store.factoryCount; i < store.allPresets.size(); ++i)
        names.add (store.allPresets[i].name);
    return names;
}

const PresetRecord* findPreset (const PresetStore& store, const juce::String& name)
{
    for (const auto& record : store.allPresets)
        if (record.name == name)
            return &record;
    return nullptr;
}

float parameterValue (BrindleAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

bool isPresetId (const juce::String& id)
{
    return std::regex_match (id.toStdString(), std::regex ("[0-9a-f]{8}"));
}

// The command line of the second process, on this test's HOME.
juce::StringArray presetProcessArguments (std::initializer_list<juce::String> arguments)
{
    juce::StringArray command { BRINDLE_PRESET_PROCESS_PATH,
                                juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName() };
    for (const auto& argument : arguments)
        command.add (argument);
    return command;
}

juce::String fromUtf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// One UTF-16 unit held as a character of its own, as a window that hands
// typed text over unit by unit leaves a surrogate.
juce::String unit (juce::juce_wchar surrogate)
{
    return juce::String::charToString (surrogate);
}

// The text as UTF-16 with its byte-order mark; a surrogate held as a
// character of its own stays a lone unit.
juce::MemoryBlock utf16File (const juce::String& text, bool bigEndian)
{
    juce::MemoryOutputStream out;
    const auto put = [&] (juce::uint32 value)
    {
        if (bigEndian)
            out.writeShortBigEndian ((short) value);
        else
            out.writeShort ((short) value);
    };

    put (0xfeff);
    for (auto c = text.getCharPointer(); ! c.isEmpty();)
    {
        const auto character = (juce::uint32) c.getAndAdvance();
        if (character >= 0x10000)
        {
            put (0xd800 + ((character - 0x10000) >> 10));
            put (0xdc00 + ((character - 0x10000) & 0x3ff));
        }
        else
        {
            put (character);
        }
    }
    return out.getMemoryBlock();
}

class PresetStoreTest : public testing::Test
{
protected:
    void SetUp() override { removeUserFolder(); }
    void TearDown() override { removeUserFolder(); }

    static void removeUserFolder()
    {
        companyFolder().deleteRecursively();
        companyFolder().deleteFile();
    }
};
} // namespace

//==============================================================================
TEST_F (PresetStoreTest, FreshProcessorListsTheFactoryPresetsAndPlaysDefault)
{
    auto processor = makeProcessor (false);
    const auto& store = processor->presetStore;

    const std::pair<const char*, const char*> factory[] {
        { "a1b2c3d4", "Default" }, { "e5f6a7b8", "Empty" }, { "8875a11f", "Techno 1" }, { "57999842", "Techno 2" },
        { "db50a860", "Rock 1" }, { "6bd71747", "Rock 2" }, { "01b5fc95", "Rock 3" }, { "c8935403", "Hip Hop 1" },
        { "e926f751", "Hip Hop 2" }, { "2c82b9d7", "House 1" }, { "12c0298b", "House 2" }, { "289fe657", "Latin 1" },
        { "b221265e", "Latin 2" }, { "995f1d09", "Funk" }, { "466bcc93", "Reggae" }, { "b9d24eb6", "Jazz" },
        { "ca30e3ca", "Drum & Bass" }, { "116f2ebd", "Afrobeat" }, { "a42378c2", "Breakbeat" }, { "bc2c8341", "Disco" },
        { "7e41d9a3", "Trap" }, { "5cf02b88", "Lo-fi" }, { "d81a4f27", "80s" }, { "3fa9c1b5", "Synth Wave" },
        { "9e57d20c", "Pop" }, { "8c3f5a72", "Glitch" }, { "4d9b7e16", "Electro" }, { "9c15e7b4", "Breakcore" },
        { "b7e41c09", "Industrial" }, { "2fa60d83", "EBM" }, { "6b8d3e91", "Polyrhythm 1" }, { "5e8a72d4", "Polyrhythm 2" },
        { "21c96b3a", "Polyrhythm 3" },
    };

    ASSERT_EQ (store.allPresets.size(), std::size (factory));
    EXPECT_EQ (store.factoryCount, 33);
    for (size_t i = 0; i < std::size (factory); ++i)
    {
        EXPECT_TRUE (store.allPresets[i].factory);
        EXPECT_EQ (store.allPresets[i].id, factory[i].first);
        EXPECT_EQ (store.allPresets[i].name, factory[i].second);
        EXPECT_EQ (store.allPresets[i].description, "");
    }

    // "Default" was applied by the constructor.
    const int kick[] { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 };
    for (size_t step = 0; step < 32; ++step)
        EXPECT_EQ (processor->drumProcessor.pattern[0][0][step].load(), step < 16 ? kick[step] : 0);
    EXPECT_FLOAT_EQ (parameterValue (*processor, "drummastervol"), 0.71f);
    EXPECT_FALSE (userFile().exists());

    EXPECT_TRUE (userFile().getFullPathName().endsWith (".config/Corvane Audio/Brindle/UserPresets.json"));
    EXPECT_EQ (PresetStore::getSamplesFolder(), userFile().getSiblingFile ("Samples"));

    auto& mutableStore = processor->presetStore;
    EXPECT_FALSE (mutableStore.applyPresetById (""));
    EXPECT_FALSE (mutableStore.applyPresetById ("A1B2C3D4"));
    EXPECT_FALSE (mutableStore.applyPresetAt (-1));
    EXPECT_FALSE (mutableStore.applyPresetAt (33));
    EXPECT_TRUE (mutableStore.applyPresetAt (1));
    EXPECT_EQ (processor->drumProcessor.pattern[0][0][0].load(), 0);
}

TEST_F (PresetStoreTest, SavesATrimmedNameAsTheLastPresetInListAndFile)
{
    auto processor = makeProcessor (false);
    auto& store = processor->presetStore;

    EXPECT_EQ (store.savePresetAs (" \t  "), "");
    EXPECT_FALSE (userFile().exists());
    EXPECT_EQ (store.allPresets.size(), 33u);

    setParameter (*processor, "drumswing", 0.42f);
    const auto id = store.savePresetAs ("  My Beat  ");
    EXPECT_TRUE (isPresetId (id)) << id;

    ASSERT_EQ (store.allPresets.size(), 34u);
    EXPECT_EQ (store.factoryCount, 33);
    EXPECT_EQ (store.allPresets.back().id, id);
    EXPECT_EQ (store.allPresets.back().name, "My Beat");
    EXPECT_FALSE (store.allPresets.back().factory);

    // UTF-8 without a byte-order mark, CRLF throughout, at most 15 decimals.
    const auto bytes = bytesOf (userFile());
    const auto text = bytes.toString();
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[0], '{');
    EXPECT_GT (text.indexOf ("\r\n"), 0);
    for (int i = text.indexOfChar ('\n'); i >= 0; i = text.indexOfChar (i + 1, '\n'))
        ASSERT_EQ (text[i - 1], '\r') << "line feed at " << i;
    EXPECT_FALSE (std::regex_search (text.toStdString(), std::regex ("\\.[0-9]{16}")));

    const auto presets = userFileContent()["presets"];
    ASSERT_EQ (presets.size(), 1);
    const auto& saved = presets[0].getDynamicObject()->getProperties();
    juce::StringArray keys;
    for (const auto& property : saved)
        keys.add (property.name.toString());
    EXPECT_EQ (keys.joinIntoString (","),
               "id,name,description,version,params,patterns,velocities,sampleIndices,starModes,laneStepsPerScene,"
               "laneLengthsPerScene,polymeterOn,polyPhaseSync,samplePaths,sampleSettings,chain");
    EXPECT_EQ (saved["id"].toString(), id);
    EXPECT_EQ (saved["name"].toString(), "My Beat");
    EXPECT_EQ (saved["description"].toString(), "");

    // A second one goes after it; both come back with their state.
    setParameter (*processor, "drumswing", 0.1f);
    const auto second = store.savePresetAs ("Second");
    EXPECT_EQ (namesInFile(), juce::StringArray ({ "My Beat", "Second" }));
    EXPECT_NE (second, id);

    ASSERT_TRUE (store.applyPresetById (id));
    EXPECT_FLOAT_EQ (parameterValue (*processor, "drumswing"), 0.42f);

    auto reopened = makeProcessor (false);
    EXPECT_EQ (userNames (reopened->presetStore), juce::StringArray ({ "My Beat", "Second" }));
    ASSERT_TRUE (reopened->presetStore.applyPresetAt (34));
    EXPECT_FLOAT_EQ (parameterValue (*reopened, "drumswing"), 0.1f);
}

TEST_F (PresetStoreTest, UpdatesAndDeletesOnlyUserPresets)
{
    writeUserFile (R"({"presets": [{"id": "0000000a", "name": "A", "description": "kept text", "version": 1, "extra": [1, 2]},
                                   {"id": "0000000b", "name": "B", "description": "", "unknown": {"deep": true}}]})");
    auto processor = makeProcessor (false);
    auto& store = processor->presetStore;
    ASSERT_EQ (userNames (store), juce::StringArray ({ "A", "B" }));

    EXPECT_FALSE (store.updateUserPreset ("a1b2c3d4", "Mine now"));
    EXPECT_FALSE (store.updateUserPreset ("0000000a", "   "));
    EXPECT_FALSE (store.updateUserPreset ("", "A"));
    EXPECT_EQ (store.allPresets[0].name, "Default");

    const auto untouched = bytesOf (userFile());
    EXPECT_FALSE (store.deleteUserPreset ("deadbeef"));
    EXPECT_FALSE (store.deleteUserPreset ("a1b2c3d4"));
    EXPECT_FALSE (store.deleteUserPreset (""));
    EXPECT_TRUE (bytesOf (userFile()) == untouched);

    // Overwriting replaces the object with the current state; identifier and description stay.
    setParameter (*processor, "drumswing", 0.65f);
    EXPECT_TRUE (store.updateUserPreset ("0000000a", " A two "));
    EXPECT_EQ (userNames (store), juce::StringArray ({ "A two", "B" }));

    auto presets = userFileContent()["presets"];
    ASSERT_EQ (presets.size(), 2);
    EXPECT_EQ (presets[0]["id"].toString(), "0000000a");
    EXPECT_EQ (presets[0]["description"].toString(), "kept text");
    EXPECT_FALSE (presets[0].hasProperty ("extra"));
    EXPECT_FLOAT_EQ ((float) presets[0]["params"]["drumswing"], 0.65f);
    EXPECT_TRUE (presets[1]["unknown"]["deep"]); // other presets keep what this system does not know

    EXPECT_TRUE (store.deleteUserPreset ("0000000a"));
    EXPECT_EQ (userNames (store), juce::StringArray ("B"));
    EXPECT_EQ (namesInFile(), juce::StringArray ("B"));
    EXPECT_TRUE (userFileContent()["presets"][0]["unknown"]["deep"]);
}

// A preset duplicated by copying its entry in the file shares its identifier
// with the original, or with a factory preset that every lookup would find
// first. It draws one of its own, as a preset stored without one does, so
// that each change reaches exactly the preset chosen.
TEST_F (PresetStoreTest, PresetsThatShareAnIdentifierAreChangedOneByOne)
{
    const auto preset = [] (const char* id, const char* name, double swing)
    {
        return juce::String ("{\"id\": \"") + id + "\", \"name\": \"" + name + "\", \"params\": {\"drumswing\": " + juce::String (swing) + "}}";
    };
    const auto swingAt = [] (int index) { return (float) userFileContent()["presets"][index]["params"]["drumswing"]; };

    struct Case
    {
        const char* name;
        juce::String first, second;
        float secondSwing;
    };

    const Case cases[] {
        { "a copy renamed", preset ("0000000a", "A", 0.1), preset ("0000000a", "B", 0.2), 0.2f },
        { "an identical copy", preset ("0000000a", "A", 0.1), preset ("0000000a", "A", 0.1), 0.1f },
        { "a factory preset's identifier", preset ("a1b2c3d4", "A", 0.1), preset ("a1b2c3d4", "B", 0.2), 0.2f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        companyFolder().deleteRecursively();
        const auto file = "{\"presets\": [" + c.first + ", " + c.second + ", " + preset ("0000000c", "C", 0.3) + "]}";
        writeUserFile (file);

        auto processor = makeProcessor (false);
        auto& store = processor->presetStore;
        ASSERT_EQ (store.userPresets.size(), 3u);
        const auto names = userNames (store);

        juce::StringArray ids;
        for (const auto& record : store.allPresets)
            ids.addIfNotAlreadyThere (record.id);
        EXPECT_EQ (ids.size(), (int) store.allPresets.size()) << "every preset has an identifier of its own";

        const auto first = store.userPresets[0].id;
        const auto second = store.userPresets[1].id;
        ASSERT_TRUE (store.applyPresetById (second));
        EXPECT_FLOAT_EQ (parameterValue (*processor, "drumswing"), c.secondSwing);

        // Deleting the first keeps the second, with what it holds.
        EXPECT_TRUE (store.deleteUserPreset (first));
        EXPECT_EQ (namesInFile(), juce::StringArray (names[1], "C"));
        EXPECT_EQ (userNames (store), juce::StringArray (names[1], "C"));
        EXPECT_EQ (store.userPresets[0].id, second);
        EXPECT_EQ (userFileContent()["presets"][0]["id"].toString(), second);
        EXPECT_FLOAT_EQ (swingAt (0), c.secondSwing);

        // Overwriting the second keeps the first as it was.
        writeUserFile (file);
        store.reload();
        const auto reloaded = store.userPresets[1].id;
        setParameter (*processor, "drumswing", 0.55f);
        EXPECT_TRUE (store.updateUserPreset (reloaded, "Overwritten"));
        EXPECT_EQ (namesInFile(), juce::StringArray ({ "A", "Overwritten", "C" }));
        EXPECT_FLOAT_EQ (swingAt (0), 0.1f);
        EXPECT_FLOAT_EQ (swingAt (1), 0.55f);
        EXPECT_EQ (userFileContent()["presets"][1]["id"].toString(), reloaded);

        // And the file now gives each preset an identifier of its own.
        store.reload();
        EXPECT_EQ (store.userPresets[1].id, reloaded);
        EXPECT_NE (store.userPresets[0].id, reloaded);
    }
}

TEST_F (PresetStoreTest, ReadsBareArraysAndDropsWhatItCannotShow)
{
    writeUserFile ("[\r\n"
                   R"({"id": "11111111", "name": "Kept", "description": "d", "params": {"drumswing": 0.25}, "zzz": [1, {"a": null}]},)"
                   R"({"name": "No id", "params": {"drumswing": 0.5}},)"
                   R"({"id": "22222222", "description": "no name"},)"
                   R"({"id": "33333333", "name": ""},)"
                   R"(42, "text", null, [],)"
                   R"({"id": "44444444", "name": "Other"})"
                   "]");

    auto processor = makeProcessor (false);
    auto& store = processor->presetStore;
    ASSERT_EQ (userNames (store), juce::StringArray ({ "Kept", "No id", "Other" }));

    ASSERT_TRUE (store.applyPresetById ("11111111"));
    EXPECT_FLOAT_EQ (parameterValue (*processor, "drumswing"), 0.25f);

    // A preset stored without an identifier draws a new one at every read...
    const auto drawn = findPreset (store, "No id")->id;
    EXPECT_TRUE (isPresetId (drawn));
    store.reload();
    const auto redrawn = findPreset (store, "No id")->id;
    EXPECT_NE (redrawn, drawn);

    // ...yet it can be overwritten and deleted by the one the list shows.
    EXPECT_TRUE (store.updateUserPreset (redrawn, "No id"));
    EXPECT_EQ (userFileContent()["presets"][1]["id"].toString(), redrawn);
    EXPECT_TRUE (store.deleteUserPreset (redrawn));

    // The next write makes an object of it, without the presets it could not show.
    const auto text = userFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("{\r\n"));
    EXPECT_EQ (namesInFile(), juce::StringArray ({ "Kept", "Other" }));
    const auto kept = userFileContent()["presets"][0];
    EXPECT_EQ (kept["description"].toString(), "d");
    EXPECT_EQ (juce::JSON::toString (kept["zzz"], true), "[1, {\"a\": null}]");
    EXPECT_EQ (kept.getDynamicObject()->getProperties().getName (4).toString(), "zzz");
}

// An identifier, name or description that is an object or an array shows
// as its JSON text, the same at every read, where JUCE's own text for an
// object is a memory address; numbers and truth values keep their plain text.
TEST_F (PresetStoreTest, TextsThatAreNotStringsReadTheSameEveryTime)
{
    writeUserFile (R"({"presets": [{"name": {"a": 1, "b": [2, "x"]}, "description": ["d", {}]},
                                   {"name": [1, 2]},
                                   {"id": {"k": "v"}, "name": "Object id"},
                                   {"id": 7, "name": 42.5},
                                   {"name": true}]})");
    const juce::StringArray names { R"({"a": 1, "b": [2, "x"]})", "[1, 2]", "Object id", "42.5", "1" };

    auto processor = makeProcessor (false);
    auto& store = processor->presetStore;
    EXPECT_EQ (userNames (store), names);
    EXPECT_EQ (store.userPresets[0].description, R"(["d", {}])");
    EXPECT_EQ (store.userPresets[2].id, R"({"k": "v"})");
    EXPECT_EQ (store.userPresets[3].id, "7");

    store.reload();
    EXPECT_EQ (userNames (store), names);
    EXPECT_EQ (userNames (makeProcessor (false)->presetStore), names);

    // Deleted by the identifier the list shows, one drawn at the read included.
    EXPECT_TRUE (store.deleteUserPreset (store.userPresets[0].id));
    ASSERT_EQ (store.userPresets.size(), 4u);
    EXPECT_TRUE (store.deleteUserPreset (store.userPresets[1].id));

    const juce::StringArray left { "[1, 2]", "42.5", "1" };
    EXPECT_EQ (namesInFile(), left);
    EXPECT_EQ (userNames (store), left);
    store.reload();
    EXPECT_EQ (userNames (store), left);
}

TEST_F (PresetStoreTest, KeepsACopyOfADamagedFileBeforeReplacingIt)
{
    const juce::StringArray damaged {
        "{\"presets\": [{\"id\": \"12345678\", \"name\": \"Half",
        "{\"presets\": 5}",
        "{\"other\": []}",
        "   \r\n",
        juce::String::fromUTF8 ("\xef\xbb\xbf{oops"),
        "{\"presets\": " + juce::String::repeatedString ("[", 100000), // deeper than the parser's stack would take
    };

    for (const auto& text : damaged)
    {
        SCOPED_TRACE (text.substring (0, 40));
        companyFolder().deleteRecursively();
        writeUserFile (text);
        const auto original = bytesOf (userFile());

        auto processor = makeProcessor (false);
        EXPECT_EQ (processor->presetStore.allPresets.size(), 33u);
        EXPECT_TRUE (bytesOf (userFile()) == original); // reading never writes

        EXPECT_TRUE (isPresetId (processor->presetStore.savePresetAs ("Fresh")));
        EXPECT_TRUE (bytesOf (backupFile()) == original);
        EXPECT_EQ (namesInFile(), juce::StringArray ("Fresh"));

        // A sound file needs no copy.
        backupFile().deleteFile();
        EXPECT_TRUE (processor->presetStore.savePresetAs ("Again").isNotEmpty());
        EXPECT_FALSE (backupFile().exists());
    }
}

// A save rewrites the file from the list alone: a file holding more than the
// list shows (entries it skips, keys beside "presets") is kept as it was
// before its first rewrite, which leaves nothing more to keep.
TEST_F (PresetStoreTest, KeepsACopyOfWhatTheListLeavesOutBeforeTheFirstRewrite)
{
    struct Case
    {
        const char* name;
        juce::String text;
        juce::StringArray loaded;
        bool backedUp;
    };

    const Case cases[] {
        { "an entry without a name", R"({"presets":[{"id":"1","name":"First"},{"id":"2","nme":"Typo"}]})", { "First" }, true },
        { "keys beside the list", R"({"version":3,"presets":[{"id":"1","name":"First"},{"id":"2","name":"Second"}],"favourites":["2"]})",
          { "First", "Second" }, true },
        { "an entry that is no object", R"([{"id":"1","name":"First"},"Second"])", { "First" }, true },
        { "a sound file", R"({"presets":[{"id":"1","name":"First"}]})", { "First" }, false },
        { "an empty list", R"({"presets":[]})", {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        companyFolder().deleteRecursively();
        writeUserFile (c.text);
        const auto original = bytesOf (userFile());

        // The last save comes from another instance that read the file as it was.
        auto one = makeProcessor (false);
        auto other = makeProcessor (false);
        EXPECT_EQ (userNames (other->presetStore), c.loaded);

        auto names = c.loaded;
        for (auto* store : { &one->presetStore, &one->presetStore, &other->presetStore })
        {
            const auto name = "Saved " + juce::String (names.size());
            ASSERT_TRUE (store->savePresetAs (name).isNotEmpty());
            names.add (name);
            EXPECT_EQ (namesInFile(), names);
            EXPECT_EQ (userFileContent().getDynamicObject()->getProperties().size(), 1);

            EXPECT_EQ (backupFile().existsAsFile(), c.backedUp);
            if (c.backedUp)
            {
                EXPECT_TRUE (bytesOf (backupFile()) == original);
            }
            EXPECT_FALSE (userFile().getSiblingFile ("UserPresets.json.bak1").exists());
        }
    }
}

// A damaged or emptied file lost what the store still shows: every change
// writes those presets back, after a copy of the damaged file.
TEST_F (PresetStoreTest, AFileGoneBadKeepsThePresetsTheStoreShows)
{
    struct Case
    {
        const char* name;
        juce::String content;
        bool backedUp;
    };

    const Case cases[] {
        { "damaged by hand", "{\"presets\": [{\"id\": \"0000000", true },
        { "emptied to 0 bytes", "", false }, // nothing in it to keep
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        companyFolder().deleteRecursively();
        auto processor = makeProcessor (false);
        auto& store = processor->presetStore;

        const auto one = store.savePresetAs ("One");
        const auto two = store.savePresetAs ("Two");
        ASSERT_TRUE (store.savePresetAs ("Three").isNotEmpty());

        // Every change after a new damage: a save, an overwrite and a delete.
        const std::function<bool()> changes[] {
            [&] { return store.savePresetAs ("Four").isNotEmpty(); },
            [&] { return store.updateUserPreset (two, "Two again"); },
            [&] { return store.deleteUserPreset (one); },
        };
        const juce::StringArray expected[] {
            { "One", "Two", "Three", "Four" },
            { "One", "Two again", "Three", "Four" },
            { "Two again", "Three", "Four" },
        };

        for (size_t i = 0; i < std::size (changes); ++i)
        {
            const auto bad = c.content.isEmpty() ? c.content : c.content + juce::String ((int) i);
            const auto shown = userNames (store);
            writeUserFile (bad);
            store.reload();
            EXPECT_EQ (userNames (store), shown) << "a reload keeps them too";

            EXPECT_TRUE (changes[i]()) << i;
            EXPECT_EQ (userNames (store), expected[i]);
            EXPECT_EQ (namesInFile(), expected[i]);

            const auto backup = userFile().getSiblingFile ("UserPresets.json.bak" + juce::String (i == 0 ? "" : juce::String ((int) i)));
            EXPECT_EQ (backup.existsAsFile(), c.backedUp) << backup.getFileName();
            if (c.backedUp)
            {
                EXPECT_EQ (backup.loadFileAsString(), bad);
            }
        }
    }

    // An empty file with nothing shown is a file without presets.
    companyFolder().deleteRecursively();
    writeUserFile ("");
    auto processor = makeProcessor (false);
    EXPECT_TRUE (processor->presetStore.savePresetAs ("Only").isNotEmpty());
    EXPECT_EQ (namesInFile(), juce::StringArray ("Only"));
    EXPECT_FALSE (backupFile().exists());
}

// A backup is never replaced: each damage gets the next free number, and a
// copy that cannot be written leaves the damaged file where it is.
TEST_F (PresetStoreTest, EachDamageGetsItsOwnBackup)
{
    auto processor = makeProcessor (false);
    auto& store = processor->presetStore;
    ASSERT_TRUE (store.savePresetAs ("Kept").isNotEmpty());

    const auto backup = [] (const char* suffix) { return userFile().getSiblingFile (juce::String ("UserPresets.json.bak") + suffix); };
    ASSERT_TRUE (backup ("").replaceWithText ("an older backup"));
    ASSERT_TRUE (backup ("1").createDirectory().wasOk()); // taken, if by a folder

    writeUserFile ("first damage");
    EXPECT_TRUE (store.savePresetAs ("A").isNotEmpty());
    writeUserFile ("[] second damage");
    EXPECT_TRUE (store.savePresetAs ("B").isNotEmpty());

    EXPECT_EQ (backup ("").loadFileAsString(), "an older backup");
    EXPECT_TRUE (backup ("1").isDirectory());
    EXPECT_EQ (backup ("2").loadFileAsString(), "first damage");
    EXPECT_EQ (backup ("3").loadFileAsString(), "[] second damage");
    EXPECT_FALSE (backup ("4").exists());
    EXPECT_EQ (namesInFile(), juce::StringArray ({ "Kept", "A", "B" }));

   #if JUCE_LINUX
    // The disk fills up while the copy of a large damaged file is written.
    const auto damaged = "{\"presets\": [" + juce::String::repeatedString ("x", 1000000);
    ASSERT_LT (userFile().getSize(), 200000); // three presets: room for a fourth under the limit
    writeUserFile (damaged);

    rlimit original {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &original), 0);
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = original;
    small.rlim_cur = 400000; // room for the presets, not for the copy
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    const auto saved = store.savePresetAs ("Lost?");

    setrlimit (RLIMIT_FSIZE, &original);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (saved, "");
    EXPECT_EQ (userFile().loadFileAsString(), damaged);
    EXPECT_FALSE (backup ("4").exists());
    EXPECT_EQ (userNames (store), juce::StringArray ({ "Kept", "A", "B" }));
   #endif
}

#if JUCE_LINUX
// A file that cannot be read may hold anything: no change replaces it.
TEST_F (PresetStoreTest, AnUnreadableFileRefusesEveryChange)
{
    auto processor = makeProcessor (false);
    auto& store = processor->presetStore;
    const auto one = store.savePresetAs ("One");
    ASSERT_TRUE (store.savePresetAs ("Two").isNotEmpty());

    // Reading the process's own memory from address 0 fails with an I/O error.
    ASSERT_TRUE (userFile().deleteFile());
    ASSERT_TRUE (juce::File ("/proc/self/mem").createSymbolicLink (userFile(), false));

    EXPECT_EQ (store.savePresetAs ("Three"), "");
    EXPECT_FALSE (store.updateUserPreset (one, "One again"));
    EXPECT_FALSE (store.deleteUserPreset (one));
    store.reload();

    EXPECT_EQ (userNames (store), juce::StringArray ({ "One", "Two" }));
    EXPECT_TRUE (userFile().isSymbolicLink());
    EXPECT_FALSE (backupFile().exists());
}
#endif

// The file is written whole, so anything but white space after its list is
// damage, not a second list to drop at the next write.
TEST_F (PresetStoreTest, TextAfterTheListIsDamage)
{
    const auto preset = [] (const char* name) { return juce::String ("{\"id\": \"0000000") + name[0] + "\", \"name\": \"" + name + "\"}"; };
    const auto list = [&] (const char* name) { return "{\"presets\": [" + preset (name) + "]}"; };

    struct Case
    {
        juce::String text;
        juce::StringArray loaded;
    };

    const Case cases[] {
        { list ("A") + "\r\n \t\r\n", { "A" } },
        { list ("A") + list ("B"), {} },
        { "[" + preset ("A") + "]\r\n[" + preset ("B") + "]", {} },
        { list ("A") + " x", {} },
        { list ("A") + "}", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        companyFolder().deleteRecursively();
        writeUserFile (c.text);

        auto processor = makeProcessor (false);
        EXPECT_EQ (userNames (processor->presetStore), c.loaded);

        EXPECT_TRUE (processor->presetStore.savePresetAs ("New").isNotEmpty());
        auto names = c.loaded;
        names.add ("New");
        EXPECT_EQ (namesInFile(), names);
        EXPECT_EQ (backupFile().exists(), c.loaded.isEmpty());
        if (backupFile().exists())
        {
            EXPECT_EQ (backupFile().loadFileAsString(), c.text);
        }
    }

    // Nor can anything hide behind a NUL byte.
    companyFolder().deleteRecursively();
    const char withNul[] = "{\"presets\": []}\0{\"presets\": [{\"name\": \"Hidden\"}]}";
    ASSERT_TRUE (userFile().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (userFile().replaceWithData (withNul, sizeof (withNul) - 1));
    auto processor = makeProcessor (false);
    EXPECT_TRUE (processor->presetStore.savePresetAs ("New").isNotEmpty());
    EXPECT_TRUE (bytesOf (backupFile()) == juce::MemoryBlock (withNul, sizeof (withNul) - 1));
}

// A file edited by hand in another encoding keeps its names; it is backed
// up before the first write turns it into UTF-8.
TEST_F (PresetStoreTest, AFileInAnotherEncodingKeepsItsNames)
{
    const auto listWith = [] (const juce::MemoryBlock& name)
    {
        const juce::String before ("{\"presets\": [{\"id\": \"00000001\", \"name\": \""), after ("\"}]}\r\n");
        juce::MemoryBlock bytes (before.toRawUTF8(), before.getNumBytesAsUTF8());
        bytes.append (name.getData(), name.getSize());
        bytes.append (after.toRawUTF8(), after.getNumBytesAsUTF8());
        return bytes;
    };

    const auto bytes = [] (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;
        for (const auto value : values)
        {
            const auto byte = (char) value;
            block.append (&byte, 1);
        }
        return block;
    };

    const auto utf16 = [] (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeText (text, true, true, nullptr);
        return out.getMemoryBlock();
    };

    const auto name = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x80\x9cJazz\xe2\x80\x9d \xe2\x82\xac" "5"));
    const auto utf8Name = juce::MemoryBlock (name.toRawUTF8(), name.getNumBytesAsUTF8());

    struct Case
    {
        const char* encoding;
        juce::MemoryBlock file;
        bool backedUp;
    };

    auto withBom = bytes ({ 0xef, 0xbb, 0xbf });
    withBom.append (listWith (utf8Name).getData(), listWith (utf8Name).getSize());

    const Case cases[] {
        { "Windows-1252", listWith (bytes ({ 'C', 'a', 'f', 0xe9, ' ', 0x93, 'J', 'a', 'z', 'z', 0x94, ' ', 0x80, '5' })), true },
        { "UTF-8", listWith (utf8Name), false },
        { "UTF-8 with a byte-order mark", withBom, false },
        { "UTF-16", utf16 ("{\"presets\": [{\"id\": \"00000001\", \"name\": \"" + name + "\"}]}"), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.encoding);
        companyFolder().deleteRecursively();
        writeUserBytes (c.file);

        auto processor = makeProcessor (false);
        auto& store = processor->presetStore;
        EXPECT_EQ (userNames (store), juce::StringArray (name));

        EXPECT_TRUE (store.savePresetAs ("Next").isNotEmpty());
        EXPECT_EQ (namesInFile(), juce::StringArray (name, "Next"));
        EXPECT_EQ (backupFile().exists(), c.backedUp);
        if (c.backedUp)
        {
            EXPECT_TRUE (bytesOf (backupFile()) == c.file);
        }

        // Now UTF-8 as written: no further copy.
        const auto written = bytesOf (userFile());
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (static_cast<const char*> (written.getData()), (int) written.getSize()));
        EXPECT_TRUE (store.savePresetAs ("Third").isNotEmpty());
        EXPECT_FALSE (userFile().getSiblingFile ("UserPresets.json.bak1").exists());
    }
}

// Windows-1252 letters before a quote or a brace look like the start of a
// UTF-8 sequence to a check that does not look at what follows; only a
// strict check reads these files as Windows-1252 and keeps the names.
TEST_F (PresetStoreTest, Windows1252NamesThatLookLikeUtf8KeepTheirLetters)
{
    struct Name
    {
        const char* windows1252;
        const char* utf8;
    };

    const Name names[] {
        { "Caf\xe9", "Caf\xc3\xa9" },
        { "Stra\xdf" "e", "Stra\xc3\x9f" "e" },
        { "Se\xf1or", "Se\xc3\xb1or" },
        { "Cr\xe8me", "Cr\xc3\xa8me" },
        { "na\xefve", "na\xc3\xafve" },
        { "\xc9lan", "\xc3\x89lan" },
    };

    for (const auto& name : names)
    {
        const juce::String expected (juce::CharPointer_UTF8 (name.utf8));

        for (const bool windows : { true, false })
        {
            SCOPED_TRACE ((windows ? "Windows-1252 " : "UTF-8 ") + expected);
            companyFolder().deleteRecursively();
            const auto text = std::string (R"({"presets":[{"id":"55555555","name":")") + (windows ? name.windows1252 : name.utf8) + "\"}]}";
            const juce::MemoryBlock original (text.data(), text.size());
            writeUserBytes (original);

            auto processor = makeProcessor (false);
            auto& store = processor->presetStore;
            EXPECT_EQ (userNames (store), juce::StringArray (expected));
            EXPECT_TRUE (bytesOf (userFile()) == original);

            // The first write keeps the name, and a file not read as UTF-8 goes to a backup first.
            EXPECT_TRUE (store.savePresetAs ("Next").isNotEmpty());
            EXPECT_EQ (namesInFile(), juce::StringArray (expected, "Next"));
            EXPECT_EQ (userFileContent()["presets"][0]["id"].toString(), "55555555");
            EXPECT_EQ (backupFile().exists(), windows);
            if (windows)
            {
                EXPECT_TRUE (bytesOf (backupFile()) == original);
            }

            auto reopened = makeProcessor (false);
            EXPECT_EQ (userNames (reopened->presetStore), juce::StringArray (expected, "Next"));
        }
    }
}

TEST_F (PresetStoreTest, OnlyStrictUtf8IsReadAsUtf8)
{
    const std::pair<const char*, bool> cases[] {
        { "", true },
        { "plain ASCII {}\r\n", true },
        { "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa5\x81", true },   // two, three and four bytes
        { "\xed\x9f\xbf \xee\x80\x80 \xef\xbf\xbf", true },      // U+D7FF, U+E000, U+FFFF
        { "\xf4\x8f\xbf\xbf", true },                            // U+10FFFF
        { "Caf\xe9\"}", false },                                 // a lead byte before ASCII
        { "na\xefve", false },
        { "\xc9lan", false },
        { "\xc3", false },                                       // cut short at the end
        { "\xe2\x82", false },
        { "\xa9", false },                                       // a lone continuation byte
        { "\xc3\xa9\xa9", false },                               // one too many
        { "\xc0\xaf", false },                                   // overlong "/"
        { "\xc1\xbf", false },
        { "\xe0\x80\xaf", false },                               // overlong, three bytes
        { "\xe0\x9f\xbf", false },
        { "\xf0\x8f\xbf\xbf", false },                           // overlong, four bytes
        { "\xed\xa0\x80", false },                               // surrogate U+D800
        { "\xed\xbf\xbf", false },                               // surrogate U+DFFF
        { "\xf4\x90\x80\x80", false },                           // U+110000
        { "\xf5\x80\x80\x80", false },
        { "\xf8\x88\x80\x80\x80", false },                       // five bytes
        { "\xff", false },
    };

    for (const auto& [text, valid] : cases)
        EXPECT_EQ (UserPresetsFile::isValidUtf8 (text, std::strlen (text)), valid) << juce::String::toHexString (text, (int) std::strlen (text));
}

// Windows editors save "Unicode" as UTF-16, where a character beyond the
// Basic Multilingual Plane takes two units. Read whole, the names stay whole
// in the UTF-8 written next, and that file is read as UTF-8 again: one backup
// for the change of encoding, no more. A file that is UTF-8 but for one
// Windows-1252 byte is still read whole as Windows-1252.
TEST_F (PresetStoreTest, AFileReadInAnotherEncodingKeepsWholeCharacters)
{
    const auto fire = fromUtf8 ("Drums \xf0\x9f\x94\xa5");
    const auto list = "{\"presets\": [{\"id\": \"00000001\", \"name\": \"" + fromUtf8 ("Caf\xc3\xa9 kit") + "\"},"
                      " {\"id\": \"00000002\", \"name\": \"" + fire + "\"},"
                      " {\"id\": \"00000003\", \"name\": \"Half " + unit (0xd83d) + "\"}]}\r\n";

    const char mixed[] = "{\"presets\": [{\"id\": \"00000001\", \"name\": \"Caf\xe9 kit\"}, {\"id\": \"00000002\", \"name\": \"Drums \xf0\x9f\x94\xa5\"}]}";

    struct Case
    {
        const char* encoding;
        juce::MemoryBlock file;
        juce::StringArray names;
    };

    const Case cases[] {
        { "UTF-16 little-endian", utf16File (list, false), { fromUtf8 ("Caf\xc3\xa9 kit"), fire, fromUtf8 ("Half \xef\xbf\xbd") } },
        { "UTF-16 big-endian", utf16File (list, true), { fromUtf8 ("Caf\xc3\xa9 kit"), fire, fromUtf8 ("Half \xef\xbf\xbd") } },
        { "UTF-8 but one byte", juce::MemoryBlock (mixed, sizeof (mixed) - 1),
          { fromUtf8 ("Caf\xc3\xa9 kit"), fromUtf8 ("Drums \xc3\xb0\xc5\xb8\xe2\x80\x9d\xc2\xa5") } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.encoding);
        companyFolder().deleteRecursively();
        writeUserBytes (c.file);

        auto processor = makeProcessor (false);
        auto& store = processor->presetStore;
        EXPECT_EQ (userNames (store), c.names);

        auto names = c.names;
        names.add ("Next");
        EXPECT_TRUE (store.savePresetAs ("Next").isNotEmpty());
        EXPECT_TRUE (bytesOf (backupFile()) == c.file);

        const auto written = bytesOf (userFile());
        EXPECT_TRUE (UserPresetsFile::isValidUtf8 (written.getData(), written.getSize()));
        EXPECT_EQ (userNames (makeProcessor (false)->presetStore), names);

        names.add ("Third");
        EXPECT_TRUE (store.savePresetAs ("Third").isNotEmpty());
        EXPECT_EQ (userNames (store), names);
        EXPECT_EQ (userNames (makeProcessor (false)->presetStore), names);
        EXPECT_FALSE (userFile().getSiblingFile ("UserPresets.json.bak1").exists());
    }
}

// A window that hands typed text over one UTF-16 unit at a time can leave a
// character beyond the Basic Multilingual Plane as two surrogates. The file
// gets UTF-8 all the same: two halves side by side make one character, any
// other half becomes U+FFFD; and the store shows each name as the next read
// gives it, for the editor finds its selection again by name.
TEST_F (PresetStoreTest, NamesWithSurrogatesAreWrittenAsWholeCharacters)
{
    writeUserFile ("{\"presets\": [{\"id\": \"00000001\", \"name\": \"" + fromUtf8 ("Caf\xc3\xa9 kit") + "\"}]}");
    auto processor = makeProcessor (false);
    auto& store = processor->presetStore;

    const std::pair<juce::String, juce::String> cases[] {
        { "Drums " + unit (0xd83d) + unit (0xdd25), fromUtf8 ("Drums \xf0\x9f\x94\xa5") },
        { unit (0xd83d) + unit (0xdd25) + unit (0xd83e) + unit (0xdd41), fromUtf8 ("\xf0\x9f\x94\xa5\xf0\x9f\xa5\x81") },
        { "High " + unit (0xd83d) + " alone", fromUtf8 ("High \xef\xbf\xbd alone") },
        { "Low " + unit (0xdd25), fromUtf8 ("Low \xef\xbf\xbd") },
        { "Crossed " + unit (0xdd25) + unit (0xd83d), fromUtf8 ("Crossed \xef\xbf\xbd\xef\xbf\xbd") },
        { "Twice " + unit (0xd83d) + unit (0xd83d) + unit (0xdd25), fromUtf8 ("Twice \xef\xbf\xbd\xf0\x9f\x94\xa5") },
        { "Beyond " + juce::String::charToString (0x110000), fromUtf8 ("Beyond \xef\xbf\xbd") },
    };

    juce::StringArray names (fromUtf8 ("Caf\xc3\xa9 kit"));
    for (const auto& [typed, stored] : cases)
    {
        EXPECT_TRUE (store.savePresetAs (typed).isNotEmpty()) << stored;
        names.add (stored);
    }

    // An overwrite writes its name the same way.
    const auto renamed = store.allPresets.back().id;
    EXPECT_TRUE (store.updateUserPreset (renamed, "Kit " + unit (0xd83e) + unit (0xdd41)));
    names.set (names.size() - 1, fromUtf8 ("Kit \xf0\x9f\xa5\x81"));

    const auto written = bytesOf (userFile());
    EXPECT_TRUE (UserPresetsFile::isValidUtf8 (written.getData(), written.getSize()));
    EXPECT_EQ (namesInFile(), names);
    EXPECT_EQ (userNames (store), names);
    EXPECT_EQ (userNames (makeProcessor (false)->presetStore), names);
    EXPECT_FALSE (backupFile().exists());

    store.reload();
    EXPECT_EQ (userNames (store), names);
    EXPECT_EQ (store.allPresets.back().id, renamed);
}

//==============================================================================
// Other processes (the Standalone beside a DAW, a host that runs plug-ins in
// their own processes) share the file through its lock.
TEST_F (PresetStoreTest, TwoProcessesSavingAtOnceKeepEveryPreset)
{
    constexpr int savesEach = 16;
    juce::ChildProcess first, second;
    ASSERT_TRUE (first.start (presetProcessArguments ({ "save", "First", juce::String (savesEach) }), 0));
    ASSERT_TRUE (second.start (presetProcessArguments ({ "save", "Second", juce::String (savesEach) }), 0));

    const auto finished = first.waitForProcessToFinish (120000) && second.waitForProcessToFinish (120000);
    if (! finished)
    {
        first.kill();
        second.kill();
        FAIL() << "the two processes did not finish in two minutes";
    }

    EXPECT_EQ (first.getExitCode(), 0u) << "saves that failed";
    EXPECT_EQ (second.getExitCode(), 0u) << "saves that failed";

    auto names = namesInFile();
    EXPECT_EQ (names.size(), 2 * savesEach);
    for (const auto* prefix : { "First", "Second" })
        for (int i = 0; i < savesEach; ++i)
            EXPECT_TRUE (names.contains (prefix + juce::String (" ") + juce::String (i))) << prefix << " " << i;
}

// Three processes saving at once, round after round, with short pauses: in
// every round the file holds exactly the saves that each process reported as
// successful, each process's in the order it made them. The presets are
// small, so that each save is short and the lock changes hands often.
TEST_F (PresetStoreTest, ThreeProcessesSavingAtOnceKeepEverySaveTheyReport)
{
    constexpr int processCount = 3, savesEach = 50, rounds = 4, pauseMs = 2;
    int saved = 0, failed = 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        removeUserFolder();

        std::vector<std::unique_ptr<juce::ChildProcess>> processes;
        for (int p = 0; p < processCount; ++p)
        {
            processes.push_back (std::make_unique<juce::ChildProcess>());
            ASSERT_TRUE (processes.back()->start (presetProcessArguments ({ "save", "P" + juce::String (p), juce::String (savesEach), juce::String (pauseMs), "small" }),
                                                  juce::ChildProcess::wantStdOut));
        }

        for (auto& process : processes)
        {
            if (! process->waitForProcessToFinish (60000))
            {
                for (auto& other : processes)
                    other->kill();
                FAIL() << "a process did not finish in a minute";
            }
        }

        // A process that crashed reports exit code 0: its lines tell.
        std::vector<juce::StringArray> reported;
        for (auto& process : processes)
        {
            reported.push_back (juce::StringArray::fromLines (process->readAllProcessOutput()));
            reported.back().removeEmptyStrings();

            const auto failures = (int) process->getExitCode();
            EXPECT_EQ (reported.back().size() + failures, savesEach);
            saved += reported.back().size();
            failed += failures;
        }

        const auto names = namesInFile();
        int reportedInRound = 0;
        for (int p = 0; p < processCount; ++p)
        {
            const auto prefix = "P" + juce::String (p) + " ";
            juce::StringArray inFile;
            for (const auto& name : names)
                if (name.startsWith (prefix))
                    inFile.add (name);

            EXPECT_EQ (inFile, reported[(size_t) p]) << "process " << p;
            reportedInRound += reported[(size_t) p].size();
        }
        EXPECT_EQ (names.size(), reportedInRound);
    }

    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    std::cout << "[          ] " << rounds << " rounds of " << processCount << " processes x " << savesEach << " saves: "
              << saved << " saved, " << failed << " failed, " << juce::String (seconds, 2) << " s\n";

    // Each save holds the lock for a few milliseconds: none waits 3 s for it.
    EXPECT_EQ (failed, 0);
}

TEST_F (PresetStoreTest, AChangeWaitsForTheLockAndFailsWithoutIt)
{
    auto processor = makeProcessor (false);
    auto& store = processor->presetStore;
    ASSERT_TRUE (store.savePresetAs ("Before").isNotEmpty());
    const auto before = bytesOf (userFile());

    juce::ChildProcess holder;
    ASSERT_TRUE (holder.start (presetProcessArguments ({ "hold", "20000" }), juce::ChildProcess::wantStdOut));
    char reply[7] {};
    ASSERT_EQ (holder.readProcessOutput (reply, 6), 6);
    ASSERT_STREQ (reply, "locked");

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto id = store.savePresetAs ("Blocked");
    const auto waited = juce::Time::getMillisecondCounterHiRes() - start;
    holder.kill();

    EXPECT_EQ (id, "");
    EXPECT_GT (waited, 2000.0);
    EXPECT_TRUE (bytesOf (userFile()) == before);
    EXPECT_EQ (userNames (store), juce::StringArray ("Before"));

    // Once the other process has let go, the change goes through.
    ASSERT_TRUE (holder.waitForProcessToFinish (10000));
    EXPECT_TRUE (store.savePresetAs ("After").isNotEmpty());
    EXPECT_EQ (namesInFile(), juce::StringArray ({ "Before", "After" }));
}

// The lock is taken on a file beside the presets file; when that file
// cannot be opened (here a folder in its place, which even root cannot open
// as a file) there is no lock, and every change fails instead of going ahead.
TEST_F (PresetStoreTest, ALockFileThatCannotBeOpenedFailsEveryChange)
{
    auto processor = makeProcessor (false);
    auto& store = processor->presetStore;
    const auto one = store.savePresetAs ("One");
    ASSERT_TRUE (store.savePresetAs ("Two").isNotEmpty());
    const auto before = bytesOf (userFile());

    lockFile().deleteFile();
    ASSERT_TRUE (lockFile().createDirectory().wasOk());

    EXPECT_EQ (store.savePresetAs ("Three"), "");
    EXPECT_FALSE (store.updateUserPreset (one, "One again"));
    EXPECT_FALSE (store.deleteUserPreset (one));
    EXPECT_TRUE (bytesOf (userFile()) == before);
    EXPECT_EQ (userNames (store), juce::StringArray ({ "One", "Two" }));
    EXPECT_TRUE (lockFile().isDirectory());

    ASSERT_TRUE (lockFile().deleteRecursively());
    EXPECT_TRUE (store.deleteUserPreset (one));
    EXPECT_EQ (namesInFile(), juce::StringArray ("Two"));
    EXPECT_TRUE (lockFile().existsAsFile());
}

#if JUCE_LINUX
// A presets file the user made read-only is never replaced, not even by a
// process with root rights, which could write it all the same.
TEST_F (PresetStoreTest, AWriteProtectedFileStaysProtected)
{
    const auto modeOf = [] (const juce::File& file)
    {
        struct stat status {};
        return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 ? (int) (status.st_mode & 07777) : -1;
    };

    auto processor = makeProcessor (false);
    auto& store = processor->presetStore;
    const auto one = store.savePresetAs ("One");
    ASSERT_TRUE (store.savePresetAs ("Two").isNotEmpty());
    const auto before = bytesOf (userFile());

    struct Case
    {
        const char* name;
        juce::MemoryBlock content;
    };

    const char windows1252[] = "{\"presets\":[{\"id\":\"55555555\",\"name\":\"Caf\xe9\"}]}";
    const Case cases[] {
        { "sound", before },
        { "damaged", juce::MemoryBlock ("{\"presets\": [", 13) },
        { "in Windows-1252", juce::MemoryBlock (windows1252, sizeof (windows1252) - 1) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (::chmod (userFile().getFullPathName().toRawUTF8(), 0644), 0);
        ASSERT_TRUE (userFile().replaceWithData (c.content.getData(), c.content.getSize()));
        ASSERT_EQ (::chmod (userFile().getFullPathName().toRawUTF8(), 0444), 0);
        store.reload();
        const auto shown = userNames (store);

        EXPECT_EQ (store.savePresetAs ("Three"), "");
        EXPECT_FALSE (store.updateUserPreset (one, "One again"));
        EXPECT_FALSE (store.deleteUserPreset (one));

        EXPECT_TRUE (bytesOf (userFile()) == c.content);
        EXPECT_EQ (modeOf (userFile()), 0444);
        EXPECT_FALSE (backupFile().exists());
        EXPECT_EQ (userNames (store), shown);
    }

    // Made writable again, the file takes changes and keeps the mode its user gave it.
    ASSERT_EQ (::chmod (userFile().getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (userFile().replaceWithData (before.getData(), before.getSize()));
    ASSERT_EQ (::chmod (userFile().getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (store.deleteUserPreset (one));
    EXPECT_EQ (namesInFile(), juce::StringArray ("Two"));
    EXPECT_EQ (modeOf (userFile()), 0600);
}
#endif

TEST_F (PresetStoreTest, AFailedWriteIsAFailureAndChangesNothing)
{
    // The folder cannot be made: its parent is a file.
    ASSERT_TRUE (companyFolder().replaceWithText ("not a folder"));
    {
        auto processor = makeProcessor (false);
        auto& store = processor->presetStore;
        EXPECT_EQ (store.savePresetAs ("Nowhere"), "");
        EXPECT_EQ (store.allPresets.size(), 33u);
        EXPECT_EQ (companyFolder().loadFileAsString(), "not a folder");
    }
    companyFolder().deleteFile();

   #if JUCE_LINUX
    // The disk fills up while the file is written.
    auto processor = makeProcessor (false);
    auto& store = processor->presetStore;
    const auto first = store.savePresetAs ("First");
    const auto second = store.savePresetAs ("Second");
    ASSERT_TRUE (first.isNotEmpty() && second.isNotEmpty());
    const auto before = bytesOf (userFile());

    rlimit original {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &original), 0);
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = original;
    small.rlim_cur = 4096;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);

    const auto saved = store.savePresetAs ("Third");
    const auto updated = store.updateUserPreset (first, "First again");
    const auto deleted = store.deleteUserPreset (second);

    setrlimit (RLIMIT_FSIZE, &original);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (saved, "");
    EXPECT_FALSE (updated);
    EXPECT_FALSE (deleted);
    EXPECT_EQ (userNames (store), juce::StringArray ({ "First", "Second" }));
    EXPECT_TRUE (bytesOf (userFile()) == before);

    juce::StringArray leftovers;
    for (const auto& entry : juce::RangedDirectoryIterator (userFile().getParentDirectory(), false, "*", juce::File::findFilesAndDirectories))
        leftovers.add (entry.getFile().getFileName());
    leftovers.sort (false);
    EXPECT_EQ (leftovers, juce::StringArray ({ "UserPresets.json", "UserPresets.json.lock" }));

    EXPECT_TRUE (store.deleteUserPreset (second));
    EXPECT_EQ (namesInFile(), juce::StringArray ("First"));
   #endif
}

TEST_F (PresetStoreTest, TwoInstancesKeepEachOthersPresets)
{
    auto one = makeProcessor (false);
    auto two = makeProcessor (false);
    auto& first = one->presetStore;
    auto& second = two->presetStore;

    const auto a = first.savePresetAs ("From one");
    const auto b = second.savePresetAs ("From two");
    EXPECT_EQ (namesInFile(), juce::StringArray ({ "From one", "From two" }));
    EXPECT_EQ (userNames (second), juce::StringArray ({ "From one", "From two" }));

    EXPECT_TRUE (first.savePresetAs ("One again").isNotEmpty());
    EXPECT_EQ (namesInFile(), juce::StringArray ({ "From one", "From two", "One again" }));

    EXPECT_TRUE (second.deleteUserPreset (a));
    EXPECT_TRUE (first.updateUserPreset (b, "Two, by one"));
    EXPECT_EQ (namesInFile(), juce::StringArray ({ "Two, by one", "One again" }));
    EXPECT_EQ (userNames (first), juce::StringArray ({ "Two, by one", "One again" }));

    // The other instance deleted it already: nothing to do, nothing written.
    const auto before = bytesOf (userFile());
    EXPECT_FALSE (first.deleteUserPreset (a));
    EXPECT_FALSE (second.updateUserPreset (a, "Back"));
    EXPECT_TRUE (bytesOf (userFile()) == before);

    second.reload();
    EXPECT_EQ (userNames (second), juce::StringArray ({ "Two, by one", "One again" }));

    // An identifier drawn twice is drawn again.
    juce::Random::getSystemRandom().setSeed (7);
    const auto x = first.savePresetAs ("X");
    juce::Random::getSystemRandom().setSeed (7);
    const auto y = second.savePresetAs ("Y");
    EXPECT_TRUE (isPresetId (x) && isPresetId (y));
    EXPECT_NE (x, y);
    juce::Random::getSystemRandom().setSeedRandomly();
}

//==============================================================================
// Damaged preset files: reading them and applying what they hold never
// crashes or lets a value out of range, and the next save always works.
TEST_F (PresetStoreTest, SurvivesMutatedPresetFiles)
{
    auto processor = makeProcessor (false);
    auto& store = processor->presetStore;

    ASSERT_TRUE (store.applyPresetById ("b7e41c09"));
    ASSERT_TRUE (store.savePresetAs ("Industrial copy").isNotEmpty());
    ASSERT_TRUE (store.applyPresetById ("7e41d9a3"));
    ASSERT_TRUE (store.savePresetAs ("Trap copy").isNotEmpty());
    const auto base = userFile().loadFileAsString();

    Mutator mutator (0xf11e);
    // A fixed number of files, then more while time allows.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (1000);
    const auto more = [&] (int done) { return done < 80 || (done < 600 && std::chrono::steady_clock::now() < deadline); };
    int iterations = 0;

    for (; more (iterations); ++iterations)
    {
        auto list = juce::JSON::parse (base);
        for (int count = mutator.random.nextInt (5) + 1; --count >= 0;)
            mutator.mutate (list);

        auto text = juce::JSON::toString (list, mutator.random.nextBool(), 15);
        if (mutator.random.nextBool())
            text = mutator.mutateText (text);
        writeUserFile (text);

        store.reload();
        ASSERT_EQ (store.factoryCount, 33);
        ASSERT_EQ (store.allPresets.size(), (size_t) store.factoryCount + store.userPresets.size());

        for (auto index = (size_t) store.factoryCount; index < store.allPresets.size() && index < 36; ++index)
        {
            ASSERT_TRUE (store.allPresets[index].name.isNotEmpty());
            ASSERT_TRUE (store.allPresets[index].id.isNotEmpty());
            ASSERT_TRUE (store.applyPresetAt ((int) index));
            ASSERT_EQ (findInsaneValue (*processor), "") << "iteration " << iterations << "\n" << text.substring (0, 3000);
        }

        if (iterations % 10 == 0)
        {
            const auto id = store.savePresetAs ("After damage");
            ASSERT_TRUE (isPresetId (id)) << "iteration " << iterations;
            ASSERT_EQ (store.allPresets.back().id, id);
            ASSERT_EQ (namesInFile()[namesInFile().size() - 1], "After damage");
            backupFile().deleteFile();
        }
    }

    std::cout << "[          ] " << iterations << " mutated preset files\n";
}
