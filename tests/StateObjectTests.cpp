/*
 * Tests how the processor saves and reads its state, both as a JSON state object (buildStateObject
 * / applyStateObject) and as the host state block that the hostState and restore helpers pass
 * through. A rich state is built from WAV files written into a scratch folder under the home
 * directory, then checked for key order, byte-for-byte round trips and sample reloading.
 * Hand-written and damaged JSON shows how each field is clamped, defaulted or ignored. Other tests
 * cover the four host-only parameters that presets leave out, text that is not an object or is
 * nested too deep, standalone mode, the restoring flag with the state generation, and a timed fuzz
 * run. Tests that write presets or samples remove the folder two levels above the user presets
 * file when they finish.
 */
#include "StateTestSupport.h"

#include "plugin/ParameterLayout.h"

#include <chrono>
#include <cstring>
#include <functional>

using namespace state_test;
using engine_test::makeProcessor;
using engine_test::setParameter;

namespace
{
// Looks the parameter up by id and maps its normalised value back into its real range. An unknown
// id gives -12345, so a comparison against any plausible expected value fails instead of
// dereferencing null.
float parameterValue (BrindleAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);
    return parameter == nullptr ? -12345.0f : parameter->convertFrom0to1 (parameter->getValue());
}

// Compares normalised values exactly, with no tolerance, so a parameter passes only when it holds
// precisely its default.
bool isAtDefault (juce::RangedAudioParameter& parameter)
{
    return juce::exactlyEqual (parameter.getValue(), parameter.getDefaultValue());
}

// Deletes any folder left from an earlier run before recreating it, so every run starts with an
// empty folder; the caller deletes it again at the end.
juce::File testFolder (const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// The folder where the reader looks for samples whose stored path is gone.
struct SamplesFolder
{
    // Creates the samples folder up front so WAV files can be written into it before the state is
    // applied.
    SamplesFolder() { folder.createDirectory(); }
    // Removes the directory two levels above the user presets file, taking any presets and samples
    // written during the test with it.
    ~SamplesFolder() { PresetStore::getUserPresetsFile().getParentDirectory().getParentDirectory().deleteRecursively(); }

    juce::File folder = PresetStore::getSamplesFolder();
};

// Everything a state can carry away from its defaults: user samples from
// files, odd slot settings, polyrhythm, per-step-sample lanes, a long chain,
// odd parameter values and lane outputs.
void makeRichState (BrindleAudioProcessor& processor, const juce::File& folder)
{
    // Loads real files into three slots and marks a fourth as missing, so both the path list and
    // the missing-sample list carry entries.
    auto& drum = processor.drumProcessor;

    const auto kick = folder.getChildFile ("kick one.wav");
    const auto snare = folder.getChildFile ("snare-stereo.wav");
    const auto hat = folder.getChildFile ("hat float.wav");
    // The three files differ in channel count, length, sample size and rate. The snare is
    // two-channel with 3000 samples and the hat runs at 22050 Hz, as
    // HostStateRoundTripsByteForByte checks after reloading.
    ASSERT_TRUE (engine_test::writeWav (kick, 1, 2000, 16));
    ASSERT_TRUE (engine_test::writeWav (snare, 2, 3000, 24, 48000.0));
    ASSERT_TRUE (engine_test::writeWav (hat, 1, 1500, 32, 22050.0));
    // Arguments are lane, slot and file; lane 0 slot 1, lane 1 slot 3 and lane 6 slot 0 end up
    // holding user samples.
    ASSERT_TRUE (drum.loadSampleIntoSlot (0, 1, kick));
    ASSERT_TRUE (drum.loadSampleIntoSlot (1, 3, snare));
    ASSERT_TRUE (drum.loadSampleIntoSlot (6, 0, hat));
    // The path does not exist, so after a restore the slot stays missing and only its base name
    // "gone.wav" appears in missingSamples.
    drum.markSlotMissing (7, 2, "C:\\Samples\\gone.wav");

    // The values are picked to show the rounding on save. Pitch -23.456 reloads as -23.46 and
    // length 12.345 as 12.3, matching the per-field decimals of the sampleSettings text.
    auto& slot = drum.slots[0][1];
    slot.pitch = -23.456f;
    slot.fine = 33.35f;
    slot.volume = -0.004f;
    slot.start = 499.95f;
    slot.attack = 0.05f;
    slot.length = 12.345f;
    slot.decay = 99.99f;
    // Pitch 24 and fine -100 sit exactly on the edges that the reader clamps to, so they must
    // survive unchanged.
    drum.slots[3][2].pitch = 24.0f;
    drum.slots[3][2].fine = -100.0f;
    drum.slots[5][0].volume = 11.999f;

    // The fixed seed makes the rich state identical on every run, which the fuzz test relies on
    // when it compares restored text with the saved text.
    juce::Random random (42);
    // The table includes values that round to zero at three decimals, a negative value and values
    // above 1. Velocities are written with three decimals, so a reload returns the rounded value.
    const float oddVolumes[] { 0.3333f, 0.0005f, -0.0004f, 0.9999f, 2.5f, 0.125f, 1.0f, 0.0f };
    for (int scene = 0; scene < Drum::numScenes; ++scene)
        for (int lane = 0; lane < numLanes; ++lane)
            for (int step = 0; step < Drum::numSteps; ++step)
            {
                // Step values 0 to 4 go into every scene, lane and step; values above 1 are kept
                // as read.
                drum.pattern[(size_t) scene][(size_t) lane][(size_t) step] = random.nextInt (5);
                drum.velocities[(size_t) scene][(size_t) lane][(size_t) step] = oddVolumes[random.nextInt (8)];
            }

    // Lanes 5 and 6 get per-step-sample mode through the two different setters, so both setters
    // are covered by the round trip.
    drum.setStarMode (5, true);
    drum.setStarModeFlag (6, true);
    drum.setLaneSlot (2, 3);
    drum.setLaneSlot (7, 2);
    drum.polymeterOn = true;
    drum.polyPhaseSync = false;

    for (int scene = 0; scene < Drum::numScenes; ++scene)
        for (int lane = 0; lane < numLanes; ++lane)
        {
            // Lengths run from 3 to 16 because (scene + lane) % 14 lies in 0..13. Steps stay
            // within 2..32 and at most twice the length, the same limits the reader enforces, so a
            // reload changes none of them. For example, scene 5 lane 7 gives length 15 and steps
            // min(32, 24, 30) = 24.
            drum.laneLengths[(size_t) scene][(size_t) lane] = 3 + (scene + lane) % 14;
            drum.laneSteps[(size_t) scene][(size_t) lane] = juce::jmin (32, 2 + (scene * 3 + lane) % 31, 2 * drum.laneLengths[(size_t) scene][(size_t) lane]);
        }

    // After the reset, entry 0 is overwritten and four entries are inserted, giving a chain of
    // five. Entry 1 has scene 15 and 8 bars, and entry 3 has scene 7 and 5 bars, as the reopen
    // checks expect.
    drum.resetArrangement();
    drum.setArrangerEntry (0, 3, 2);
    drum.insertArrangerEntry (1, 15, 8);
    drum.insertArrangerEntry (2, 0, 1);
    drum.insertArrangerEntry (3, 7, 5);
    drum.insertArrangerEntry (4, 3, 2);

    // The list mixes choices, toggles and continuous values. It also sets the scene, the three
    // switches and two lane outputs, which only the host state may carry back.
    const std::pair<const char*, float> values[] {
        { "drumrate", 3 }, { "drumswing", 0.37f }, { "drumarrangeron", 1 }, { "drummastervol", 1.23f },
        { "drummastereqmid", -7.3f }, { "drumdelaymode", 3 }, { "drumdelayfree", 1234 }, { "drumdelayfb", 0.91f },
        { "drumverbmode", 4 }, { "drumverbgate", 321 }, { "drummastercompatk", 33.3f }, { "drummastercomprel", 777 },
        { "drummastercompratio", 2.7f }, { "drumsatamt", 0.12f }, { "drumkickmute", 1 }, { "drumsnaresolo", 1 },
        { "drumtommidich", 0 }, { "drumcymbalmidinote", 127 }, { "drumpercpan", -0.73f }, { "drumchatdrive", 0.66f },
        { "drumkickaudioout", 3 }, { "drumcymbalaudioout", 8 }, { "drumohataudioout", 1 },
        { "drumscene", 9 }, { "drummidiin", 0 }, { "drummidiout", 0 }, { "drumsoundout", 0 },
    };
    for (const auto& [id, value] : values)
        setParameter (processor, id, value);
}
} // namespace

//==============================================================================
TEST (StateObject, WritesEveryKeyInOrderWithCompleteArrays)
{
    // false builds the plugin form; true, used in StandaloneSavesButNeverRestores, builds the
    // standalone form.
    auto processor = makeProcessor (false);
    const auto state = processor->buildStateObject();
    auto* object = state.getDynamicObject();
    ASSERT_NE (object, nullptr);

    // StringArray equality compares element by element, so the object's keys must appear in
    // exactly this order.
    const juce::StringArray keys { "version", "params", "patterns", "velocities", "sampleIndices", "starModes",
                                   "laneStepsPerScene", "laneLengthsPerScene", "polymeterOn", "polyPhaseSync",
                                   "samplePaths", "sampleSettings", "chain" };
    juce::StringArray written;
    for (const auto& property : object->getProperties())
        written.add (property.name.toString());
    EXPECT_EQ (written, keys);

    // 35 globals, then twelve per lane; never the scene, the MIDI and sound switches or the outputs.
    auto* params = state["params"].getDynamicObject();
    ASSERT_NE (params, nullptr);
    const auto& stored = params->getProperties();
    // 131 is 35 globals plus twelve parameters for each of the eight lanes (35 + 96).
    ASSERT_EQ (stored.size(), 131);
    EXPECT_EQ (stored.getName (0).toString(), "drumrate");
    EXPECT_EQ (stored.getName (34).toString(), "drummastercompmix");
    EXPECT_EQ (stored.getName (35).toString(), "drumkickvol");
    // The last stored id is the cymbal MIDI note, so the cymbal lane closes the per-lane block and
    // its MIDI note comes last.
    EXPECT_EQ (stored.getName (130).toString(), "drumcymbalmidinote");
    for (const auto* id : { "drumscene", "drummidiin", "drummidiout", "drumsoundout", "drumkickaudioout" })
        EXPECT_FALSE (stored.contains (id)) << id;
    // Each parameter is written by its class: choices and integers as int, toggles as bool and
    // continuous values as double.
    EXPECT_TRUE (stored["drumrate"].isInt());
    EXPECT_TRUE (stored["drumkickmute"].isBool());
    EXPECT_TRUE (stored["drumkickmidinote"].isInt());
    EXPECT_TRUE (stored["drumswing"].isDouble());

    // Every per-scene array holds 16 scenes of 8 lanes, even in a default state.
    for (const auto* key : { "patterns", "velocities", "laneStepsPerScene", "laneLengthsPerScene" })
    {
        ASSERT_EQ (state[key].size(), 16) << key;
        for (int scene = 0; scene < 16; ++scene)
            ASSERT_EQ (state[key][scene].size(), 8) << key;
    }

    // Patterns are written as comma-separated text of all 32 steps, one string per lane.
    EXPECT_EQ (state["patterns"][0][0].toString(), "1,0,0,0,1,0,0,0,1,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    // Velocities are written with three decimals.
    EXPECT_TRUE (state["velocities"][5][7].toString().startsWith ("1.000,1.000,"));
    // Each slot gets seven settings, each with its own number of decimals; the sixth one (length)
    // defaults to 100.
    EXPECT_EQ (state["sampleSettings"][3][2].toString(), "0.00,0.0,0.00,0.0,0.0,100.0,0.0");
    // An empty path marks a built-in sample.
    EXPECT_EQ (state["samplePaths"][7][3].toString(), "");
    // A fresh arranger chain has one entry, scene 0 for 1 bar.
    EXPECT_EQ (juce::JSON::toString (state["chain"], true), "[{\"scene\": 0, \"bars\": 1}]");

    // The host state adds the lane outputs last; multi-line text, no terminating zero.
    const auto block = hostState (*processor);
    const auto text = block.toString();
    // The block ends in the last text character rather than a zero terminator.
    EXPECT_NE (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);
    EXPECT_TRUE (text.startsWith ("{"));
    EXPECT_GT (text.indexOf ("\n"), 0);
    const auto parsed = juce::JSON::parse (text);
    // The 13 object keys plus audioOutputs and hostParams give 15.
    EXPECT_EQ (parsed.getDynamicObject()->getProperties().size(), 15);
    EXPECT_EQ (parsed.getDynamicObject()->getProperties().getName (13).toString(), "audioOutputs");
    EXPECT_EQ (juce::JSON::toString (parsed["audioOutputs"], true), "[0, 0, 0, 0, 0, 0, 0, 0]");

    // Then the parameters that presets leave out, written by their class.
    EXPECT_EQ (parsed.getDynamicObject()->getProperties().getName (14).toString(), "hostParams");
    // The scene is written as an int and the switches as booleans, in this fixed order.
    EXPECT_EQ (juce::JSON::toString (parsed["hostParams"], true),
               R"({"drumscene": 1, "drummidiin": true, "drummidiout": true, "drumsoundout": true})");
}

TEST (StateObject, EveryFactoryPresetRoundTripsUnchanged)
{
    auto processor = makeProcessor (false);
    auto& store = processor->presetStore;
    // The store is expected to ship exactly 33 factory presets; the loop below walks through every
    // one of them.
    ASSERT_EQ (store.factoryCount, 33);

    for (int index = 0; index < store.factoryCount; ++index)
    {
        ASSERT_TRUE (store.applyPresetAt (index));
        EXPECT_TRUE (processor->missingSamples.isEmpty());
        // findInsaneValue returns an empty string when every checked value is in range; the preset
        // name is streamed only to identify a failure.
        EXPECT_EQ (findInsaneValue (*processor), "") << store.allPresets[(size_t) index].name;

        // Rebuilding the object text after applying it must reproduce it exactly, so reading and
        // writing lose nothing for any factory preset.
        const auto first = objectText (*processor);
        processor->applyStateObject (juce::JSON::parse (first));
        EXPECT_EQ (objectText (*processor), first) << store.allPresets[(size_t) index].name;

        // The host block is compared as raw bytes, which also covers the lane outputs and host
        // parameters.
        const auto saved = hostState (*processor);
        restore (*processor, saved);
        EXPECT_TRUE (hostState (*processor) == saved) << store.allPresets[(size_t) index].name;
    }
}

TEST (StateObject, HostStateRoundTripsByteForByte)
{
    const auto folder = testFolder ("round-trip-samples");
    auto processor = makeProcessor (false);
    makeRichState (*processor, folder);

    const auto saved = hostState (*processor);
    restore (*processor, saved);
    EXPECT_TRUE (hostState (*processor) == saved);
    // Only the base name of the unresolved path is reported.
    EXPECT_EQ (processor->missingSamples, juce::StringArray ("gone.wav"));

    // A fresh instance, as a host reopening the project, gets the same state and samples.
    auto reopened = makeProcessor (false);
    restore (*reopened, saved);
    const auto again = hostState (*reopened);
    EXPECT_TRUE (again == saved);
    // On mismatch the first 2000 characters are printed, since a memory-block comparison alone
    // does not show where the bytes differ.
    if (! (again == saved))
        ADD_FAILURE() << again.toString().substring (0, 2000);

    auto& drum = reopened->drumProcessor;
    // The reopened instance reloads the user files from their stored full paths, and the slot name
    // is the file name without extension.
    EXPECT_EQ (drum.getSlotPath (0, 1), folder.getChildFile ("kick one.wav").getFullPathName());
    EXPECT_EQ (drum.getSlotName (0, 1), "kick one");
    EXPECT_EQ (drum.slots[1][3].buffer.getNumChannels(), 2);
    EXPECT_EQ (drum.slots[1][3].buffer.getNumSamples(), 3000);
    EXPECT_DOUBLE_EQ (drum.slots[6][0].sampleRate.load(), 22050.0);
    EXPECT_TRUE (drum.isSlotMissing (7, 2));
    EXPECT_FLOAT_EQ (drum.slots[0][1].pitch.load(), -23.46f);
    EXPECT_FLOAT_EQ (drum.slots[0][1].length.load(), 12.3f);
    // The reopened velocity must equal the original rounded to three decimals, as written to the
    // text.
    EXPECT_FLOAT_EQ (drum.velocities[0][0][0].load(), juce::String (processor->drumProcessor.velocities[0][0][0].load(), 3).getFloatValue());
    EXPECT_TRUE (drum.starMode[5].load());
    EXPECT_TRUE (drum.polymeterOn.load());
    EXPECT_FALSE (drum.polyPhaseSync.load());
    EXPECT_EQ (drum.chainSize.load(), 5);
    EXPECT_EQ (drum.chain[1].load().scene, 15);
    EXPECT_EQ (drum.chain[3].load().bars, 5);
    // Lane outputs set as parameters in makeRichState return through the audioOutputs key of the
    // host state.
    EXPECT_EQ (reopened->laneOutputBus (0), 3);
    EXPECT_EQ (reopened->laneOutputBus (7), 8);
    EXPECT_NEAR (parameterValue (*reopened, "drummastervol"), 1.23f, 1.0e-6f);
    // The scene and switches restored here come from hostParams, because the params object never
    // carries them.
    EXPECT_EQ (parameterValue (*reopened, "drumscene"), 9.0f);
    EXPECT_EQ (parameterValue (*reopened, "drummidiin"), 0.0f);
    EXPECT_EQ (parameterValue (*reopened, "drummidiout"), 0.0f);
    EXPECT_EQ (parameterValue (*reopened, "drumsoundout"), 0.0f);
    EXPECT_EQ (findInsaneValue (*reopened), ""); // the scene came back without being forced

    folder.deleteRecursively();
}

//==============================================================================
// Crafted objects and what the engine holds after reading them.
TEST (StateObject, ReadsCraftedObjectsIntoClampedEngineValues)
{
    // prepare runs on a fresh processor before the JSON is applied, and check inspects the engine
    // afterwards.
    struct Case
    {
        const char* name;
        const char* json;
        std::function<void (BrindleAudioProcessor&)> prepare;
        std::function<void (BrindleAudioProcessor&)> check;
    };

    // The default prepare for cases that start from the default state.
    const auto none = [] (BrindleAudioProcessor&) {};

    // Each case is a name, a JSON text, a setup step and a set of expectations; the loop at the
    // bottom gives each case its own processor so cases cannot affect one another.
    const Case cases[] {
        { "a 16-value pattern fills steps 1 to 16",
          R"({"patterns": [["1,0,2,0,0,0,0,0,0,0,0,0,0,0,0,9"]], "velocities": [["0.5,0.25,nan,inf,-inf,1e999,-0.5,7"]]})",
          none,
          [] (BrindleAudioProcessor& p)
          {
              auto& d = p.drumProcessor;
              // Sixteen values fill steps 1 to 16 in order, and steps 17 to 32 stay at 0.
              EXPECT_EQ (d.pattern[0][0][0].load(), 1);
              EXPECT_EQ (d.pattern[0][0][2].load(), 2);
              EXPECT_EQ (d.pattern[0][0][15].load(), 9);
              for (size_t step = 16; step < 32; ++step)
                  EXPECT_EQ (d.pattern[0][0][step].load(), 0) << step;
              EXPECT_FLOAT_EQ (d.velocities[0][0][0].load(), 0.5f);
              EXPECT_FLOAT_EQ (d.velocities[0][0][1].load(), 0.25f);
              // "nan", "inf", "-inf" and the overflowing 1e999 all read as non-finite and fall
              // back to 1.0, the default velocity.
              for (size_t step = 2; step < 6; ++step)
                  EXPECT_FLOAT_EQ (d.velocities[0][0][step].load(), 1.0f) << "not finite, step " << step;
              EXPECT_FLOAT_EQ (d.velocities[0][0][6].load(), -0.5f); // stored as read
              EXPECT_FLOAT_EQ (d.velocities[0][0][7].load(), 7.0f);
              // Steps after the eight given values keep the default velocity of 1.0.
              for (size_t step = 8; step < 32; ++step)
                  EXPECT_FLOAT_EQ (d.velocities[0][0][step].load(), 1.0f);
          } },

        { "two scenes leave the other fourteen empty",
          R"({"patterns": [["1"], ["0,1", "1"]]})",
          none,
          [] (BrindleAudioProcessor& p)
          {
              auto& d = p.drumProcessor;
              // Scene 1 lane 0 reads "0,1", so only step 2 is set; every scene beyond the two
              // given stays empty.
              EXPECT_EQ (d.pattern[1][0][1].load(), 1);
              EXPECT_EQ (d.pattern[1][1][0].load(), 1);
              for (size_t scene = 2; scene < 16; ++scene)
                  for (size_t lane = 0; lane < 8; ++lane)
                      for (size_t step = 0; step < 32; ++step)
                          ASSERT_EQ (d.pattern[scene][lane][step].load(), 0);
          } },

        { "legacy counts and lengths apply to every scene",
          R"({"laneSteps": [24, 16, 40, 1, "7", 1e999], "laneLengths": [16, 8, 16, 16, 2, 99]})",
          none,
          [] (BrindleAudioProcessor& p)
          {
              auto& d = p.drumProcessor;
              for (size_t scene = 0; scene < 16; ++scene)
              {
                  // The legacy keys apply one value per lane to every scene. 40 clamps to 32 and 1
                  // rises to the minimum of 2. The string "7" is read as a number, and lanes not
                  // listed keep 16.
                  EXPECT_EQ (d.laneSteps[scene][0].load(), 24);
                  EXPECT_EQ (d.laneSteps[scene][1].load(), 16);
                  EXPECT_EQ (d.laneSteps[scene][2].load(), 32);
                  EXPECT_EQ (d.laneSteps[scene][3].load(), 2);
                  EXPECT_EQ (d.laneSteps[scene][4].load(), 6); // 7, but at most twice the length of 3
                  EXPECT_EQ (d.laneSteps[scene][5].load(), 16); // not finite: the default
                  EXPECT_EQ (d.laneLengths[scene][1].load(), 8);
                  // A length of 2 rises to the minimum of 3 and 99 falls to the maximum of 16, so
                  // lengths stay within 3..16.
                  EXPECT_EQ (d.laneLengths[scene][4].load(), 3);
                  EXPECT_EQ (d.laneLengths[scene][5].load(), 16);
                  EXPECT_EQ (d.laneSteps[scene][7].load(), 16);
              }
          } },

        { "24 legacy steps over a length of 8 become 16",
          R"({"laneSteps": [24, 16], "laneLengths": [8]})",
          none,
          [] (BrindleAudioProcessor& p) { EXPECT_EQ (p.drumProcessor.laneSteps[9][0].load(), 16); } },

        { "per-scene counts win over the legacy keys and are clamped",
          R"({"laneStepsPerScene": [[1, 40, 32, 32, 5], "x", [12]], "laneLengthsPerScene": [[2, 16, 5, 17]], "laneSteps": [30, 30, 30]})",
          none,
          [] (BrindleAudioProcessor& p)
          {
              auto& d = p.drumProcessor;
              // Steps of 1 rise to 2 and a length of 2 rises to 3, the same limits as the legacy
              // keys.
              EXPECT_EQ (d.laneSteps[0][0].load(), 2);
              EXPECT_EQ (d.laneLengths[0][0].load(), 3);
              EXPECT_EQ (d.laneSteps[0][1].load(), 32);
              EXPECT_EQ (d.laneSteps[0][2].load(), 10); // at most twice the length
              EXPECT_EQ (d.laneLengths[0][3].load(), 16);
              EXPECT_EQ (d.laneSteps[0][4].load(), 5);
              // Scene 1 is the text "x", not an array, so it keeps the default 16 rather than the
              // legacy 30. Once per-scene keys are present the legacy ones are not read at all;
              // scene 3, which is absent, also keeps 16.
              EXPECT_EQ (d.laneSteps[1][0].load(), 16);
              EXPECT_EQ (d.laneSteps[2][0].load(), 12);
              EXPECT_EQ (d.laneSteps[3][0].load(), 16);
          } },

        { "slot settings: too few values change nothing, the rest is clamped",
          R"({"sampleSettings": [["1,2,3,4,5,6", "30,0,0,0,0,100,0", "-30,-200,-20,-5,600,150,-1,77", "nan,inf,-inf,1e999,5,-1e999,NaN"],
                                  "1,2,3,4,5,6,7", [1, {}, "1e39,1e39,-1e39,1e39,1e39,1e39,1e39"]]})",
          none,
          [] (BrindleAudioProcessor& p)
          {
              // Reads the seven settings in their stored order and reports any mismatch with the
              // lane, slot and index.
              const auto expectSettings = [&] (int lane, int slot, std::array<float, 7> expected)
              {
                  const auto& s = p.drumProcessor.slots[(size_t) lane][(size_t) slot];
                  const std::array<float, 7> actual { s.pitch, s.fine, s.volume, s.start, s.attack, s.length, s.decay };
                  for (size_t i = 0; i < 7; ++i)
                      EXPECT_FLOAT_EQ (actual[i], expected[i]) << "lane " << lane << " slot " << slot << " setting " << i;
              };
              // Six values are one too few, so the slot keeps its defaults (all zero except length
              // 100).
              expectSettings (0, 0, { 0, 0, 0, 0, 0, 100, 0 });
              expectSettings (0, 1, { 24, 0, 0, 0, 0, 100, 0 });
              // Each value clamps to its own range: pitch ±24, fine ±100, volume from -12, start
              // and attack 0..500, length up to 100, decay from 0. The eighth value is ignored.
              expectSettings (0, 2, { -24, -100, -12, 0, 500, 100, 0 });
              // Each non-finite field takes its default while the finite attack of 5 is read, so
              // one bad number does not discard the whole slot.
              expectSettings (0, 3, { 0, 0, 0, 0, 5, 100, 0 });
              // Lane 1 is a single string instead of an array of slots, so none of its slots
              // change.
              expectSettings (1, 0, { 0, 0, 0, 0, 0, 100, 0 });
              // Lane 2 slot 2 shows the upper clamps: 1e39 reaches 24, 100, 500, 500, 100 and 100,
              // while -1e39 for volume stops at -12.
              expectSettings (2, 2, { 24, 100, -12, 500, 500, 100, 100 });
          } },

        { "the chain skips elements that are no objects and clamps the rest",
          R"({"chain": [{"scene": 3, "bars": 2}, 7, {"scene": 20, "bars": 0}]})",
          none,
          [] (BrindleAudioProcessor& p)
          {
              auto& d = p.drumProcessor;
              // The number 7 is skipped, so two entries remain. Scene 20 clamps to 15 and bars of
              // 0 rise to 1, so scenes stay 0..15 and bars at least 1.
              ASSERT_EQ (d.chainSize.load(), 2);
              EXPECT_EQ (d.chain[0].load().scene, 3);
              EXPECT_EQ (d.chain[0].load().bars, 2);
              EXPECT_EQ (d.chain[1].load().scene, 15);
              EXPECT_EQ (d.chain[1].load().bars, 1);
          } },

        { "arrays in the chain are no entries",
          R"({"chain": [{"scene": 2}, [1, 2], {"scene": 5, "bars": "3"}]})",
          none,
          [] (BrindleAudioProcessor& p)
          {
              auto& d = p.drumProcessor;
              ASSERT_EQ (d.chainSize.load(), 2);
              EXPECT_EQ (d.chain[0].load().scene, 2);
              EXPECT_EQ (d.chain[1].load().scene, 5);
              // The text "3" for bars is read as the number 3; the array element is skipped like
              // any non-object.
              EXPECT_EQ (d.chain[1].load().bars, 3);
          } },

        { "a chain of 40 keeps 32; odd values clamp; a missing key gives 0",
          R"({"chain": [{"bars": 1e999}, {"scene": -4, "bars": 9999999999}, {"scene": "nan"}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                        {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {"scene": 9}, {"scene": 10}, {}, {}, {}, {}, {}, {}, {}]})",
          none,
          [] (BrindleAudioProcessor& p)
          {
              auto& d = p.drumProcessor;
              // Forty elements are cut to the first 32; {"scene": 9} is element 31 and {"scene":
              // 10} is dropped.
              ASSERT_EQ (d.chainSize.load(), 32);
              EXPECT_EQ (d.chain[0].load().scene, 0);
              // Bars of 1e999 are non-finite and give the default 1, while 9999999999 clamps to
              // the maximum of 8.
              EXPECT_EQ (d.chain[0].load().bars, 1);
              // Scene -4 clamps to 0, and "nan" or a missing scene gives 0.
              EXPECT_EQ (d.chain[1].load().scene, 0);
              EXPECT_EQ (d.chain[1].load().bars, 8);
              EXPECT_EQ (d.chain[31].load().scene, 9);
          } },

        { "a chain that is no array leaves the chain as it was",
          R"({"chain": {"scene": 4}})",
          [] (BrindleAudioProcessor& p) { p.drumProcessor.insertArrangerEntry (1, 6, 3); },
          [] (BrindleAudioProcessor& p)
          {
              // The prepared chain of two entries survives because an object in place of an array
              // is not read at all.
              EXPECT_EQ (p.drumProcessor.chainSize.load(), 2);
              EXPECT_EQ (p.drumProcessor.chain[1].load().scene, 6);
          } },

        { "slot choices clamp, per-step-sample flags are only flags",
          R"({"patterns": [["3,0,2"]], "sampleIndices": [7, -1, "2", 2.9, 1e999, null], "starModes": [true, 0, 1, "nan", "true"]})",
          none,
          [] (BrindleAudioProcessor& p)
          {
              auto& d = p.drumProcessor;
              // Lane slots clamp to 0..3: 7 gives 3, -1 gives 0, "2" gives 2, 2.9 truncates to 2,
              // and 1e999 and null give 0.
              EXPECT_EQ (d.getLaneSlot (0), 3);
              EXPECT_EQ (d.getLaneSlot (1), 0);
              EXPECT_EQ (d.getLaneSlot (2), 2);
              EXPECT_EQ (d.getLaneSlot (3), 2);
              EXPECT_EQ (d.getLaneSlot (4), 0);
              EXPECT_EQ (d.getLaneSlot (5), 0);
              // Star modes become plain flags: true, 1 and "true" set them, while 0 and "nan"
              // clear them.
              EXPECT_TRUE (d.starMode[0].load());
              EXPECT_FALSE (d.starMode[1].load());
              EXPECT_TRUE (d.starMode[2].load());
              EXPECT_FALSE (d.starMode[3].load());
              EXPECT_TRUE (d.starMode[4].load());
              // A step value of 3 is kept as read, not cut to a flag.
              EXPECT_EQ (d.pattern[0][0][0].load(), 3);
          } },

        { "polyrhythm flags that are missing stay as they were",
          R"({"version": 1})",
          [] (BrindleAudioProcessor& p) { p.drumProcessor.polymeterOn = true; p.drumProcessor.polyPhaseSync = false; },
          [] (BrindleAudioProcessor& p)
          {
              // Absent polyrhythm keys keep the prepared values instead of resetting to the
              // defaults.
              EXPECT_TRUE (p.drumProcessor.polymeterOn.load());
              EXPECT_FALSE (p.drumProcessor.polyPhaseSync.load());
          } },

        { "polyrhythm flags that are present are taken",
          R"({"polymeterOn": true, "polyPhaseSync": false})",
          none,
          [] (BrindleAudioProcessor& p)
          {
              EXPECT_TRUE (p.drumProcessor.polymeterOn.load());
              EXPECT_FALSE (p.drumProcessor.polyPhaseSync.load());
          } },

        { "switches, scene and outputs are never taken from params; values clamp to their ranges",
          R"({"params": {"drumscene": 9, "drummidiin": false, "drummidiout": false, "drumsoundout": false,
                         "drumkickaudioout": 5, "drumcymbalaudioout": 5, "drumswing": 5, "drumnotaparam": 1, "drumrate": "2",
                         "drumkickmute": "true", "drummastervol": -4, "drumkickmidinote": 9999999999, "drumsnaremidich": -3,
                         "drumverbpre": 1e300, "drumclapvol": 1e999, "drumchatpan": "nan", "drumdelaytime": 2.7}})",
          none,
          [] (BrindleAudioProcessor& p)
          {
              // The scene and switches keep their defaults and lane outputs stay 0 even though
              // params names them; only the host state's own keys may set these.
              EXPECT_EQ (parameterValue (p, "drumscene"), 1.0f);
              EXPECT_EQ (parameterValue (p, "drummidiin"), 1.0f);
              EXPECT_EQ (parameterValue (p, "drummidiout"), 1.0f);
              EXPECT_EQ (parameterValue (p, "drumsoundout"), 1.0f);
              EXPECT_EQ (p.laneOutputBus (0), 0);
              EXPECT_EQ (p.laneOutputBus (7), 0);
              // Continuous values clamp to their ranges: swing 5 gives 1, master volume -4 gives
              // 0, and reverb pre-delay 1e300 gives 200.
              EXPECT_EQ (parameterValue (p, "drumswing"), 1.0f);
              // Text that holds a number, such as "2" and "true", is read as that value; the
              // unknown id drumnotaparam is ignored.
              EXPECT_EQ (parameterValue (p, "drumrate"), 2.0f);
              EXPECT_EQ (parameterValue (p, "drumkickmute"), 1.0f);
              EXPECT_EQ (parameterValue (p, "drummastervol"), 0.0f);
              // Integer values clamp too: the MIDI note to 127 and the MIDI channel to 0.
              EXPECT_EQ (parameterValue (p, "drumkickmidinote"), 127.0f);
              EXPECT_EQ (parameterValue (p, "drumsnaremidich"), 0.0f);
              EXPECT_EQ (parameterValue (p, "drumverbpre"), 200.0f);
              EXPECT_FLOAT_EQ (parameterValue (p, "drumclapvol"), 0.7f); // not finite: the default
              // The pan given as "nan" ends at 0.
              EXPECT_FLOAT_EQ (parameterValue (p, "drumchatpan"), 0.0f);
              // The delay time 2.7 truncates to choice 2 rather than rounding to 3.
              EXPECT_EQ (parameterValue (p, "drumdelaytime"), 2.0f);
          } },
    };

    for (const auto& testCase : cases)
    {
        // The trace names the failing case in any failure message.
        SCOPED_TRACE (testCase.name);
        auto processor = makeProcessor (false);
        testCase.prepare (*processor);

        const auto state = juce::JSON::parse (testCase.json);
        // A typo in the JSON must fail here rather than pass silently as an empty apply.
        ASSERT_TRUE (state.isObject());
        processor->applyStateObject (state);

        testCase.check (*processor);
        // Every case must also leave all values the sanity check covers within range.
        EXPECT_EQ (findInsaneValue (*processor), "");
    }
}

TEST (StateObject, EveryApplyResetsTheEffectsAndTheArranger)
{
    auto processor = makeProcessor (false);
    auto& fx = processor->fxProcessor;

    int effectParameters = 0;
    // Parameters with version hint 2 are the effect parameters; each one is moved away from its
    // default so the reset below is visible.
    for (auto* parameter : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        if (ranged->getVersionHint() == 2)
        {
            ++effectParameters;
            // A default above 0.5 moves to 0.1 and any other default to 0.9, so the new value
            // always differs from the default.
            ranged->setValueNotifyingHost (ranged->getDefaultValue() > 0.5f ? 0.1f : 0.9f);
        }
    }
    // The layout is expected to hold exactly 51 effect parameters.
    EXPECT_EQ (effectParameters, 51);

    // Swing and the arranger switch are not effect parameters; they show which values an apply
    // keeps and which it resets.
    setParameter (*processor, "drumswing", 0.4f);
    setParameter (*processor, "drumarrangeron", 1.0f);
    // Mutes every section and clears the reset and preview requests, so the checks below prove
    // that the apply set them.
    for (auto& muted : fx.sectionMuted)
        muted = true;
    fx.resetRequested = false;
    processor->drumProcessor.preview.requests = 0;

    // Named effect values still come from the object; the rest return to their defaults.
    processor->applyStateObject (juce::JSON::parse (R"({"params": {"drumdelayfb": 0.2, "drumtomdrive": 0.3}})"));

    for (auto* parameter : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto id = ranged->getParameterID();
        // Every effect parameter not named in the object must be back at its exact default.
        if (ranged->getVersionHint() == 2 && id != "drumdelayfb" && id != "drumtomdrive")
        {
            EXPECT_TRUE (isAtDefault (*ranged)) << id;
        }
    }

    EXPECT_FLOAT_EQ (parameterValue (*processor, "drumdelayfb"), 0.2f);
    EXPECT_FLOAT_EQ (parameterValue (*processor, "drumtomdrive"), 0.3f);
    // Swing is absent from the object and keeps 0.4, while the arranger switch returns to off.
    EXPECT_FLOAT_EQ (parameterValue (*processor, "drumswing"), 0.4f);
    EXPECT_EQ (parameterValue (*processor, "drumarrangeron"), 0.0f);
    for (auto& muted : fx.sectionMuted)
        EXPECT_FALSE (muted.load());
    // The apply asks the effects to reset and stops the preview voice.
    EXPECT_TRUE (fx.resetRequested.load());
    EXPECT_EQ (processor->drumProcessor.preview.requests.load(), PreviewVoice::stopRequest);
}

//==============================================================================
TEST (StateObject, LooksForMissingSamplesInTheSamplesFolderAndKeepsTheirPaths)
{
    // Missing paths are looked for in this folder by base name, so two files are placed there
    // before the state is read.
    SamplesFolder samples;
    ASSERT_TRUE (engine_test::writeWav (samples.folder.getChildFile ("kick.wav"), 1, 1000, 16));
    ASSERT_TRUE (engine_test::writeWav (samples.folder.getChildFile ("moved.wav"), 1, 1000, 16));

    // The paths mix drive-letter, POSIX, relative, UNC and ".." forms, and also include a
    // non-string object, a non-finite number and a string that merely reads "nan.wav".
    const auto state = juce::JSON::parse (R"({"samplePaths": [
        ["C:\\Samples\\kick.wav", "D:\\Old\\lost.wav", "/nowhere/lost.wav", "/gone/moved.wav"],
        ["relative/lost.wav", "\\\\server\\share\\", "..", {"path": "x"}],
        [1e999, "nan.wav"]],
      "sampleSettings": [["5,0,0,0,0,100,0", "6,0,0,0,0,100,0"]]})");

    auto processor = makeProcessor (false);
    processor->applyStateObject (state);
    auto& drum = processor->drumProcessor;

    // Found by its base name, whatever system wrote the path.
    EXPECT_EQ (drum.getSlotPath (0, 0), samples.folder.getChildFile ("kick.wav").getFullPathName());
    EXPECT_FALSE (drum.isSlotEmpty (0, 0));
    // Settings for the found slot are applied as for any other slot.
    EXPECT_FLOAT_EQ (drum.slots[0][0].pitch.load(), 5.0f);
    EXPECT_EQ (drum.getSlotPath (0, 3), samples.folder.getChildFile ("moved.wav").getFullPathName());

    // Still missing: marked with the path as stored, which the next save writes again.
    EXPECT_TRUE (drum.isSlotMissing (0, 1));
    EXPECT_EQ (drum.getSlotPath (0, 1), "D:\\Old\\lost.wav");
    // The slot name is the base name without extension, even for a Windows path read on any
    // system.
    EXPECT_EQ (drum.getSlotName (0, 1), "lost");
    EXPECT_FLOAT_EQ (drum.slots[0][1].pitch.load(), 6.0f);
    EXPECT_EQ (drum.getSlotPath (0, 2), "/nowhere/lost.wav");
    EXPECT_EQ (drum.getSlotPath (1, 0), "relative/lost.wav");
    EXPECT_EQ (drum.getSlotPath (1, 1), "\\\\server\\share\\");
    EXPECT_EQ (drum.getSlotPath (1, 2), "..");
    // A number in place of a path gives an empty, built-in slot, while a string is kept as a path
    // even when it looks like a number.
    EXPECT_EQ (drum.getSlotPath (2, 1), "nan.wav");

    // No path text: the built-in sample.
    EXPECT_EQ (drum.getSlotPath (1, 3), "");
    EXPECT_FALSE (drum.isSlotMissing (1, 3));
    // An object in place of a path gives the built-in sample and its built-in name.
    EXPECT_EQ (drum.getSlotName (1, 3), "Snare 4");
    EXPECT_EQ (drum.getSlotPath (2, 0), "");

    // Each name once, in order of the slots.
    EXPECT_EQ (processor->missingSamples, juce::StringArray ({ "lost.wav", "\\\\server\\share\\", "..", "nan.wav" }));

    const auto saved = processor->buildStateObject();
    // The rebuilt object writes each unresolved path exactly as it was stored, not as a path
    // inside the samples folder.
    EXPECT_EQ (saved["samplePaths"][0][1].toString(), "D:\\Old\\lost.wav");
    EXPECT_EQ (saved["samplePaths"][1][2].toString(), "..");

    // A state without paths brings every slot back to the built-in kit.
    processor->applyStateObject (juce::JSON::parse ("{}"));
    for (int lane = 0; lane < numLanes; ++lane)
        for (int slot = 0; slot < Drum::numSlots; ++slot)
            EXPECT_EQ (drum.getSlotPath (lane, slot), "") << lane << "/" << slot;
    // Applying an object without samplePaths also clears the missing list.
    EXPECT_TRUE (processor->missingSamples.isEmpty());
}

//==============================================================================
TEST (HostState, RoutesLanesFromAudioOutputs)
{
    struct Case
    {
        const char* outputs;
        std::array<int, 8> buses;
    };

    // Outputs clamp to 0..8 and take the first eight elements. 12 gives 8, -3 gives 0, "5" gives 5
    // and 2.9 gives 2, while non-finite, null and array values give 0. Lanes without a value, and
    // states without an array, fall back to 0 rather than keeping their earlier output.
    const Case cases[] {
        { R"(, "audioOutputs": [3, 8, 1])", { 3, 8, 1, 0, 0, 0, 0, 0 } },
        { "", { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { R"(, "audioOutputs": "3,8")", { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { R"(, "audioOutputs": [12, -3, "5", 2.9, 1e999, null, [4], 6, 7, 8])", { 8, 0, 5, 2, 0, 0, 0, 6 } },
    };

    auto processor = makeProcessor (false);

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.outputs);
        // Every lane is set to output 4 first, so each expected 0 proves the restore wrote that
        // lane.
        for (const auto& lane : laneTable)
            setParameter (*processor, laneParamId (lane.id, "audioout"), 4.0f);

        // Each case adds its audioOutputs text to a minimal object.
        restore (*processor, juce::String ("{\"version\": 1") + testCase.outputs + "}");

        for (int lane = 0; lane < numLanes; ++lane)
            EXPECT_EQ (processor->laneOutputBus (lane), testCase.buses[(size_t) lane]) << "lane " << lane;
    }
}

// The scene and the three switches come back with a host state (never forcing
// the scene); states from before they were stored leave them as they are.
TEST (HostState, RestoresTheSceneAndTheSwitchesWithinTheirRanges)
{
    struct Case
    {
        const char* hostParams;
        float scene, midiIn, midiOut, soundOut;
    };

    // Before each restore: scene 5, MIDI In off, MIDI Out on, Audio Out off.
    const Case cases[] {
        { "", 5, 0, 1, 0 },
        { R"(, "hostParams": {"drumscene": 12, "drummidiin": true, "drummidiout": false, "drumsoundout": true})", 12, 1, 0, 1 },
        { R"(, "hostParams": {"drumsoundout": true, "drumscene": 99})", 16, 0, 1, 1 },
        { R"(, "hostParams": {"drumscene": -4, "drummidiin": 1, "drummidiout": "false", "drumsoundout": null})", 1, 0, 1, 0 },
        { R"(, "hostParams": {"drumscene": "7", "drummidiout": 0.0, "drumkickvol": 0.1, "drumswing": 0.9})", 5, 0, 1, 0 },
        { R"(, "hostParams": {"drumscene": 1e999, "drummidiin": [true], "drumsoundout": {"value": true}})", 5, 0, 1, 0 },
        { R"(, "hostParams": {"drumscene": 3.9, "drummidiout": false})", 3, 0, 0, 0 },
        { R"(, "hostParams": [12, true, false, true])", 5, 0, 1, 0 },
        { R"(, "hostParams": "drumscene=12")", 5, 0, 1, 0 },
    };

    auto processor = makeProcessor (false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostParams);
        setParameter (*processor, "drumscene", 5.0f);
        setParameter (*processor, "drummidiin", 0.0f);
        setParameter (*processor, "drummidiout", 1.0f);
        setParameter (*processor, "drumsoundout", 0.0f);

        // The same params and outputs go with every case, so the checks below show that hostParams
        // does not disturb the rest of the state.
        restore (*processor, juce::String (R"({"params": {"drumswing": 0.25, "drumkickvol": 0.5}, "audioOutputs": [2])")
                                 + c.hostParams + "}");

        EXPECT_EQ (parameterValue (*processor, "drumscene"), c.scene);
        EXPECT_EQ (parameterValue (*processor, "drummidiin"), c.midiIn);
        EXPECT_EQ (parameterValue (*processor, "drummidiout"), c.midiOut);
        EXPECT_EQ (parameterValue (*processor, "drumsoundout"), c.soundOut);
        // Restoring the scene sets the parameter only and queues no scene change.
        EXPECT_EQ (processor->drumProcessor.pendingHostScene.load(), -1) << "a restored scene is not forced";

        // The rest of the state is read as ever.
        EXPECT_FLOAT_EQ (parameterValue (*processor, "drumswing"), 0.25f);
        EXPECT_FLOAT_EQ (parameterValue (*processor, "drumkickvol"), 0.5f);
        EXPECT_EQ (processor->laneOutputBus (0), 2);
    }

    // Presets stay without them, also after a host restore.
    const auto id = processor->presetStore.savePresetAs ("After a restore");
    ASSERT_TRUE (id.isNotEmpty());
    // Reads the first entry of the user presets file, where the preset just saved is expected.
    const auto saved = juce::JSON::parse (PresetStore::getUserPresetsFile().loadFileAsString())["presets"][0];
    EXPECT_FALSE (saved.hasProperty ("hostParams"));
    EXPECT_FALSE (saved.hasProperty ("audioOutputs"));
    for (const auto* key : { "drumscene", "drummidiin", "drummidiout", "drumsoundout" })
        EXPECT_FALSE (saved["params"].hasProperty (key)) << key;
    // A saved preset keeps the same 131 parameters as a state object.
    EXPECT_EQ (saved["params"].getDynamicObject()->getProperties().size(), 131);

    // Applying that preset leaves the four alone.
    setParameter (*processor, "drumscene", 14.0f);
    ASSERT_TRUE (processor->presetStore.applyPresetById (id));
    EXPECT_EQ (parameterValue (*processor, "drumscene"), 14.0f);
    // Deletes the presets directory so later runs start without this preset.
    PresetStore::getUserPresetsFile().getParentDirectory().getParentDirectory().deleteRecursively();
}

TEST (HostState, IgnoresTextThatIsNotAnObject)
{
    auto processor = makeProcessor (false);
    int restored = 0;
    // Counts restore callbacks; none may fire for rejected input.
    processor->onStateRestored = [&] { ++restored; };
    setParameter (*processor, "drumswing", 0.3f);

    const auto before = hostState (*processor);
    const auto generation = processor->stateGeneration.load();

    // Arrays, non-JSON text, whitespace, JSON scalars, a truncated object and invalid UTF-8 are
    // all turned away.
    for (const auto* text : { "[1, 2]", "not json", "  ", "null", "\"text\"", "42", "{\"version\": ", "\xff\xfe{}" })
    {
        processor->setStateInformation (text, (int) std::strlen (text));
        EXPECT_EQ (restored, 0) << text;
    }

    // Null data and zero or negative sizes are rejected as well.
    processor->setStateInformation (nullptr, 10);
    processor->setStateInformation ("{}", 0);
    processor->setStateInformation ("{}", -1);

    EXPECT_EQ (restored, 0);
    EXPECT_FALSE (processor->hostStateLoaded);
    // No rejected input moves the generation, sets the loaded flag or changes any saved byte.
    EXPECT_EQ (processor->stateGeneration.load(), generation);
    EXPECT_TRUE (hostState (*processor) == before);

    // An object is applied, however little it holds; text after its end is ignored.
    const char withTail[] = "{\"params\": {\"drumswing\": 0.6}}\0\0JUCEPrivateData";
    // sizeof covers the closing zero, the embedded zeros and the trailing text; reading stops at
    // the end of the object.
    processor->setStateInformation (withTail, (int) sizeof (withTail));
    EXPECT_EQ (restored, 1);
    EXPECT_TRUE (processor->hostStateLoaded);
    EXPECT_FLOAT_EQ (parameterValue (*processor, "drumswing"), 0.6f);
    // One applied object raises the generation by exactly one.
    EXPECT_EQ (processor->stateGeneration.load(), generation + 1);
}

TEST (HostState, RefusesTextNestedDeeperThanAnyState)
{
    auto processor = makeProcessor (false);
    const auto before = hostState (*processor);

    for (const auto* open : { "[", "{\"a\":" })
    {
        // Text opening 200000 unclosed arrays or objects must be refused with the state unchanged.
        const auto text = "{\"patterns\": " + juce::String::repeatedString (open, 200000);
        restore (*processor, text);
        EXPECT_FALSE (processor->hostStateLoaded);
        EXPECT_TRUE (hostState (*processor) == before);
    }

    // Brackets inside strings are text, not nesting.
    restore (*processor, "{\"patterns\": [[\"" + juce::String::repeatedString ("[{", 1000) + "\"]], \"note\": '[[[\\']'}");
    EXPECT_TRUE (processor->hostStateLoaded);
}

TEST (HostState, StandaloneSavesButNeverRestores)
{
    // true builds the standalone form, which still writes a valid object.
    auto standalone = makeProcessor (true);
    int restored = 0;
    standalone->onStateRestored = [&] { ++restored; };

    const auto saved = hostState (*standalone);
    EXPECT_TRUE (juce::JSON::parse (saved.toString()).isObject());

    auto plugin = makeProcessor (false);
    setParameter (*plugin, "drumswing", 0.5f);
    const auto generation = standalone->stateGeneration.load();
    // The standalone form ignores a valid plugin state: no callback, no generation change, and
    // swing stays at its default of 0.
    restore (*standalone, hostState (*plugin));

    EXPECT_EQ (restored, 0);
    EXPECT_FALSE (standalone->hostStateLoaded);
    EXPECT_EQ (standalone->stateGeneration.load(), generation);
    EXPECT_FLOAT_EQ (parameterValue (*standalone, "drumswing"), 0.0f);
    EXPECT_TRUE (hostState (*standalone) == saved);
}

// The restoring flag covers every parameter change of a restore, the
// output routing included, so the scene listener ignores them all; the
// generation moves once per applied object.
TEST (HostState, RestoringFlagAndGenerationBracketEveryApply)
{
    auto processor = makeProcessor (false);

    // Counts parameter changes and records whether the restoring flag was set for each one.
    struct Watcher : juce::AudioProcessorListener
    {
        explicit Watcher (BrindleAudioProcessor& p) : processor (p) {}

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            ++changes;
            allWhileRestoring = allWhileRestoring && processor.restoring.load();

            // A host moving the scene during a restore is ignored.
            if (index != sceneIndex && sceneIndex >= 0)
                processor.parameters.getParameter ("drumscene")->setValueNotifyingHost (0.6f);
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        BrindleAudioProcessor& processor;
        int changes = 0;
        int sceneIndex = -1;
        bool allWhileRestoring = true;
    } watcher (*processor);

    // The scene index is set only after construction, so no scene moves happen before the test is
    // ready.
    watcher.sceneIndex = processor->parameters.getParameter ("drumscene")->getParameterIndex();
    bool restoringInCallback = true;
    // Records the flag inside the callback, showing that the callback runs after restoring has
    // been cleared.
    processor->onStateRestored = [&] { restoringInCallback = processor->restoring.load(); };

    processor->addListener (&watcher);
    const auto generation = processor->stateGeneration.load();

    restore (*processor, R"({"params": {"drumswing": 0.5}, "audioOutputs": [2, 2, 2, 2, 2, 2, 2, 2]})");
    // More than 51 changes means the effect resets and the lane outputs were all reported under
    // the flag.
    EXPECT_GT (watcher.changes, 51);
    EXPECT_TRUE (watcher.allWhileRestoring);
    EXPECT_FALSE (processor->restoring.load());
    EXPECT_FALSE (restoringInCallback);
    // The scene moves the watcher made during the restore queued nothing.
    EXPECT_EQ (processor->drumProcessor.pendingHostScene.load(), -1);
    EXPECT_EQ (processor->stateGeneration.load(), generation + 1);

    // A number and a void var are not objects, so neither counts as an apply.
    processor->applyStateObject (juce::var (5));
    processor->applyStateObject (juce::var());
    EXPECT_EQ (processor->stateGeneration.load(), generation + 1);
    EXPECT_FALSE (processor->restoring.load());

    // Applying a preset through the store is also one apply and raises the generation by one.
    processor->presetStore.applyPresetById ("e5f6a7b8");
    EXPECT_EQ (processor->stateGeneration.load(), generation + 2);
    processor->removeListener (&watcher);

    // Outside a restore the scene listener works as ever.
    setParameter (*processor, "drumscene", 7.0f);
    // Outside a restore, setting scene 7 queues the zero-based scene 6.
    EXPECT_EQ (processor->drumProcessor.pendingHostScene.load(), 6);
}

TEST (StateObject, NonFiniteNumbersGiveDefaults)
{
    auto processor = makeProcessor (false);
    setParameter (*processor, "drumswing", 0.3f);
    setParameter (*processor, "drummastervol", 1.5f);

    // Values JSON text cannot hold, as a caller of the reader could pass them.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    // Starts from a parsed skeleton and injects NaN and infinity with setProperty, since JSON text
    // has no way to write them.
    auto state = juce::JSON::parse (R"({"params": {}, "laneStepsPerScene": [[]], "chain": [{}], "polymeterOn": true, "starModes": []})");
    auto* params = state["params"].getDynamicObject();
    params->setProperty ("drumswing", nan);
    params->setProperty ("drummastervol", -inf);
    params->setProperty ("drumkickmute", nan);
    params->setProperty ("drumrate", inf);
    state["laneStepsPerScene"][0].getArray()->add (nan);
    state["chain"][0].getDynamicObject()->setProperty ("bars", inf);
    state["chain"][0].getDynamicObject()->setProperty ("scene", nan);
    state.getDynamicObject()->setProperty ("polyPhaseSync", nan);
    state["starModes"].getArray()->add (nan);

    processor->applyStateObject (state);

    // Each non-finite value falls back to its default: swing 0, master volume 0.71, mute off and
    // rate 1.
    EXPECT_FLOAT_EQ (parameterValue (*processor, "drumswing"), 0.0f);
    EXPECT_FLOAT_EQ (parameterValue (*processor, "drummastervol"), 0.71f);
    EXPECT_EQ (parameterValue (*processor, "drumkickmute"), 0.0f);
    EXPECT_EQ (parameterValue (*processor, "drumrate"), 1.0f);
    // A non-finite step count gives 16, and a chain entry with non-finite values gives 1 bar at
    // scene 0.
    EXPECT_EQ (processor->drumProcessor.laneSteps[0][0].load(), 16);
    EXPECT_EQ (processor->drumProcessor.chain[0].load().bars, 1);
    EXPECT_EQ (processor->drumProcessor.chain[0].load().scene, 0);
    // A NaN polyPhaseSync reads as true, and a NaN star mode reads as false.
    EXPECT_TRUE (processor->drumProcessor.polyPhaseSync.load());
    EXPECT_FALSE (processor->drumProcessor.starMode[0].load());
    EXPECT_EQ (findInsaneValue (*processor), "");
}

//==============================================================================
// Thousands of damaged states: nothing may crash, no value the reader clamps
// may leave its range, nothing non-finite may be rendered, saving what was
// read and reading it again must give the same bytes, and a good state must
// still load afterwards.
TEST (StateObject, SurvivesMutatedAndTruncatedStates)
{
    const auto folder = testFolder ("fuzz-samples");
    auto processor = makeProcessor (false);
    makeRichState (*processor, folder);
    // Saves the rich state as text, then switches to a factory preset so mutations start from two
    // different bases.
    const auto rich = hostStateText (*processor);

    ASSERT_TRUE (processor->presetStore.applyPresetById ("5e8a72d4"));
    const auto factory = hostStateText (*processor);
    // The fixed seed makes every truncation and mutation repeatable from run to run.
    Mutator mutator (0x5eed);

    // A state cut short anywhere is no object: it changes nothing.
    const auto generation = processor->stateGeneration.load();
    int truncated = 0;
    // Cut lengths grow by 1 to 32 characters at a time and never reach the full text, so none of
    // the pieces is a complete object.
    for (int length = 0; length < rich.length(); length += 1 + mutator.random.nextInt (32), ++truncated)
        restore (*processor, rich.substring (0, length));
    // An unchanged generation shows that none of the pieces was applied.
    EXPECT_EQ (processor->stateGeneration.load(), generation);
    EXPECT_GT (truncated, 1000);

    // A fixed number of states, then more while time allows.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (2000);
    // At least 400 states always run; after that, more run until 4000 or until two seconds have
    // passed.
    const auto more = [&] (int done) { return done < 400 || (done < 4000 && std::chrono::steady_clock::now() < deadline); };
    int iterations = 0;

    for (; more (iterations); ++iterations)
    {
        auto state = juce::JSON::parse (mutator.random.nextBool() ? rich : factory);
        // Applies one to four mutations to the parsed object.
        for (int count = mutator.random.nextInt (4) + 1; --count >= 0;)
            mutator.mutate (state);

        // Two in three states go through text, and the rest go straight to the reader, which can
        // carry values that text cannot hold.
        const auto asText = mutator.random.nextInt (3) != 0;
        juce::String text;

        if (asText)
        {
            // The text layout is chosen at random, with up to 15 decimal places, and half of the
            // texts are damaged again at character level.
            text = juce::JSON::toString (state, mutator.random.nextBool(), 15);
            if (mutator.random.nextBool())
                text = mutator.mutateText (text);
            restore (*processor, text);
        }
        else
        {
            processor->applyStateObject (state);
        }

        const auto problem = findInsaneValue (*processor);
        // On failure, prints the iteration and up to 3000 characters of the text to reproduce it.
        ASSERT_EQ (problem, "") << "iteration " << iterations << "\n" << text.substring (0, 3000);

        // Every 25th state must save to a valid object and restore to the same bytes, even when
        // the state was read from damaged input.
        if (iterations % 25 == 0)
        {
            const auto saved = hostState (*processor);
            ASSERT_TRUE (juce::JSON::parse (saved.toString()).isObject());
            restore (*processor, saved);
            ASSERT_TRUE (hostState (*processor) == saved) << "iteration " << iterations;
        }

        if (iterations % 200 == 0)
        {
            // Rendering checks run every 200th state because they take longer than the value
            // checks.
            ASSERT_TRUE (rendersFinite (*processor)) << "iteration " << iterations;
        }
    }

    // Prints the counts in the same column format as the test output.
    std::cout << "[          ] " << truncated << " truncated and " << iterations << " mutated states\n";

    // After all the damage, the rich state must load again and write back the identical text.
    restore (*processor, rich);
    EXPECT_EQ (hostStateText (*processor), rich);
    EXPECT_TRUE (rendersFinite (*processor));
    folder.deleteRecursively();
}
