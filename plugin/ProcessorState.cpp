// The processor's state object: written for presets and the host, read back
// from either without trusting it.
#include "plugin/BrindleAudioProcessor.h"

#include "plugin/JsonText.h"
#include "plugin/ParameterLayout.h"

#include <cmath>
#include <limits>
#include <thread>

namespace
{
using Drum = DrumProcessor;

// The global parameter IDs that buildStateObject writes under "params". Reading does not use this
// list: readStateObject applies whatever IDs "params" holds, so adding an ID here only changes
// what gets written.
const char* const storedGlobalIds[] {
    "drumrate", "drumswing", "drumarrangeron", "drummastervol", "drummastercomp",
    "drummastereqlow", "drummastereqmid", "drummastereqhigh", "drumdelaymode", "drumdelaytime",
    "drumdelayfree", "drumdelayfb", "drumdelaytone", "drumdelaylevel", "drumverbmode",
    "drumverbsize", "drumverbdecay", "drumverbpre", "drumverbwidth", "drumverbshimmer",
    "drumverbduck", "drumverbgate", "drumverblevel", "drumsatchar", "drumsatcrush",
    "drumsattone", "drumsatmix", "drumsatamt", "drummasterdelaysend", "drummasterverbsend",
    "drummasterdrive", "drummastercompatk", "drummastercomprel", "drummastercompratio",
    "drummastercompmix",
};

// Left out of presets, which must not switch a user's MIDI or sound output
// or force a scene, but part of the project a host saves.
const char* const hostOnlyIds[] { "drumscene", "drummidiin", "drummidiout", "drumsoundout" };

// Each suffix is joined with every lane's id through laneParamId, so each lane stores one value
// per suffix. "audioout" is not here because getStateInformation writes lane outputs separately,
// under "audioOutputs".
const char* const storedLaneSuffixes[] {
    "vol", "pan", "mute", "solo", "eqlow", "eqmid", "eqhigh", "delaysend", "verbsend", "drive", "midich", "midinote",
};

//==============================================================================
// Reading values that may be of any type, any size, or not finite at all.

const juce::var* element (const juce::var& array, int index)
{
    // Gives null when the value is not an array or the index is out of range. Callers that loop
    // below elementCount can therefore dereference the result without a check.
    const auto* items = array.getArray();
    return items != nullptr && juce::isPositiveAndBelow (index, items->size()) ? &items->getReference (index) : nullptr;
}

int elementCount (const juce::var& array, int limit)
{
    // A non-array counts as empty. The limit keeps loops inside the fixed-size arrays: with a
    // limit of numScenes, a stored list of 40 scenes yields numScenes.
    const auto* items = array.getArray();
    return items == nullptr ? 0 : juce::jmin (items->size(), limit);
}

bool isNonFinite (const juce::var& value)
{
    // Only doubles and strings are converted and tested here; ints, bools and other types always
    // count as finite.
    return (value.isDouble() || value.isString()) && ! std::isfinite (static_cast<double> (value));
}

// Numbers beyond the int range saturate rather than wrap; what is not a
// finite number gives the fallback.
int toInt (const juce::var& value, int fallback)
{
    // Int64 values and strings go through double so that they saturate. For example, 3000000000
    // gives 2147483647, and 2.9 truncates to 2.
    if (value.isDouble() || value.isString() || value.isInt64())
    {
        const auto number = static_cast<double> (value);
        if (! std::isfinite (number))
            return fallback;

        return static_cast<int> (juce::jlimit (static_cast<double> (std::numeric_limits<int>::min()),
                                               static_cast<double> (std::numeric_limits<int>::max()),
                                               number));
    }

    // Plain ints, bools and other types use var's own int conversion.
    return static_cast<int> (value);
}

bool toBool (const juce::var& value, bool fallback)
{
    // The fallback is used only for a non-finite double or string; any other value uses var's bool
    // conversion.
    return isNonFinite (value) ? fallback : static_cast<bool> (value);
}

// A number that a float cannot hold gives the fallback.
float toFloat (double number, float fallback)
{
    // For example, 1e39 is finite but above the float maximum, so it gives the fallback.
    return std::isfinite (number) && std::abs (number) <= std::numeric_limits<float>::max()
               ? static_cast<float> (number)
               : fallback;
}

float toClampedFloat (double number, float low, float high, float fallback)
{
    // The clamp happens in double before narrowing, so no value can overflow the float. For
    // example, 1e300 with a high of 24 gives 24.
    return std::isfinite (number) ? static_cast<float> (juce::jlimit<double> (low, high, number)) : fallback;
}

juce::StringArray commaSeparated (const juce::var& value)
{
    juce::StringArray tokens;
    // A non-string var is tokenised through its text, so the number 5 becomes the single token
    // "5". No quote characters are honoured.
    tokens.addTokens (value.toString(), ",", "");
    return tokens;
}

// Everything after the last "/" or "\": the file name of a path from any system.
juce::String baseName (const juce::String& path)
{
    // lastIndexOfChar returns -1 when the character is absent, so a path with no separators is
    // kept whole. For example, "C:\kits\kick.wav" gives "kick.wav". A path that ends in a
    // separator gives an empty name.
    return path.substring (juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\')) + 1);
}

//==============================================================================
juce::var parameterToVar (const juce::RangedAudioParameter& parameter)
{
    // Bools store as bool, ints as int, choices as their index and floats as double. Any other
    // parameter class gives an empty var, which storeParameter still stores.
    if (auto* boolean = dynamic_cast<const juce::AudioParameterBool*> (&parameter))
        return boolean->get();

    if (auto* integer = dynamic_cast<const juce::AudioParameterInt*> (&parameter))
        return integer->get();

    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return choice->getIndex();

    if (auto* real = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return static_cast<double> (real->get());

    return {};
}

void setParameterValue (juce::RangedAudioParameter& parameter, float value)
{
    // Takes a plain value in the parameter's own units and normalises it before the host is
    // notified.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

void resetToDefault (juce::RangedAudioParameter& parameter)
{
    // getDefaultValue is already normalised, so it goes straight to the host.
    parameter.setValueNotifyingHost (parameter.getDefaultValue());
}

// Stored values keep the parameter's class and are clamped to its range;
// anything that is not a finite number gives the parameter's default.
void applyParameterValue (juce::RangedAudioParameter& parameter, const juce::var& value)
{
    if (isNonFinite (value))
        return resetToDefault (parameter);

    // Any non-zero value counts as on.
    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
        return setParameterValue (parameter, static_cast<bool> (value) ? 1.0f : 0.0f);

    // Int and choice values pass through toInt, so fractions truncate and huge numbers saturate
    // before normalising.
    if (dynamic_cast<juce::AudioParameterInt*> (&parameter) != nullptr
        || dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr)
        return setParameterValue (parameter, static_cast<float> (toInt (value, 0)));

    // Float values, strings included, are clamped to the range in double. For example, 30 on a
    // range of -12 to 12 sets 12.
    const auto range = parameter.getNormalisableRange();
    setParameterValue (parameter, static_cast<float> (juce::jlimit<double> (range.start, range.end, static_cast<double> (value))));
}

// A host-only value of the wrong type for its parameter is skipped.
void applyHostOnlyValue (juce::RangedAudioParameter& parameter, const juce::var& value)
{
    // A bool parameter takes only a stored true or false; a stored 1 is ignored and the current
    // value stays.
    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        if (value.isBool())
            setParameterValue (parameter, static_cast<bool> (value) ? 1.0f : 0.0f);
        return;
    }

    // Unlike preset values, host-only values may not be strings or bools here. For example, "2"
    // for the MIDI input is skipped.
    const auto isNumber = value.isInt() || value.isInt64() || value.isDouble();
    if (isNumber && ! isNonFinite (value))
        applyParameterValue (parameter, value);
}

// Writes one lane's steps as a comma list. Float cells are rounded to the given number of
// decimals; int cells ignore the decimals argument.
template <typename Cell>
juce::String joinSteps (const std::array<std::atomic<Cell>, Drum::numSteps>& steps, int decimals)
{
    juce::String text;
    for (size_t k = 0; k < steps.size(); ++k)
    {
        if (k > 0)
            text << ',';

        if constexpr (std::is_floating_point_v<Cell>)
            text << juce::String (steps[k].load(), decimals);
        else
            text << juce::String (steps[k].load());
    }
    return text;
}

// The seven fields are written in a fixed order: pitch, fine, volume, start, attack, length,
// decay. readStateObject reads them back by index 0 to 6 and skips any slot that has fewer than
// seven tokens.
juce::String slotSettingsText (const SampleSlot& slot)
{
    return juce::String (slot.pitch.load(), 2) + "," + juce::String (slot.fine.load(), 1) + ","
         + juce::String (slot.volume.load(), 2) + "," + juce::String (slot.start.load(), 1) + ","
         + juce::String (slot.attack.load(), 1) + "," + juce::String (slot.length.load(), 1) + ","
         + juce::String (slot.decay.load(), 1);
}
} // namespace

//==============================================================================
juce::var BrindleAudioProcessor::buildStateObject()
{
    auto& drum = drumProcessor;
    // The var takes over the object through reference counting, so state owns the whole tree.
    auto* root = new juce::DynamicObject();
    juce::var state (root);

    // readStateObject never checks this number; layout changes are handled by key names and
    // fallbacks instead.
    root->setProperty ("version", 1);

    auto* params = new juce::DynamicObject();
    // Skips any ID with no matching parameter, so neither list can make the writer fail.
    const auto storeParameter = [&] (const juce::String& id)
    {
        if (auto* parameter = parameters.getParameter (id))
            params->setProperty (id, parameterToVar (*parameter));
    };

    for (const auto* id : storedGlobalIds)
        storeParameter (id);

    for (const auto& lane : laneTable)
        for (const auto* suffix : storedLaneSuffixes)
            storeParameter (laneParamId (lane.id, suffix));

    root->setProperty ("params", juce::var (params));

    // Each array is indexed by scene and then by lane. Pattern and velocity entries are comma
    // strings of numSteps values; step counts and lengths are plain ints.
    juce::Array<juce::var> patterns, velocities, stepsPerScene, lengthsPerScene;
    for (int scene = 0; scene < Drum::numScenes; ++scene)
    {
        juce::Array<juce::var> cells, volumes, steps, lengths;
        for (int lane = 0; lane < numLanes; ++lane)
        {
            cells.add (joinSteps (drum.pattern[(size_t) scene][(size_t) lane], 0));
            volumes.add (joinSteps (drum.velocities[(size_t) scene][(size_t) lane], 3));
            steps.add (drum.laneSteps[(size_t) scene][(size_t) lane].load());
            lengths.add (drum.laneLengths[(size_t) scene][(size_t) lane].load());
        }
        patterns.add (cells);
        velocities.add (volumes);
        stepsPerScene.add (steps);
        lengthsPerScene.add (lengths);
    }

    // Per lane, this collects the chosen slot, the star flag, and for every slot its path and
    // settings text.
    juce::Array<juce::var> slotChoices, starModes, paths, settings;
    for (int lane = 0; lane < numLanes; ++lane)
    {
        slotChoices.add (drum.getLaneSlot (lane));
        starModes.add (drum.starMode[(size_t) lane].load());

        juce::Array<juce::var> lanePaths, laneSettings;
        for (int slot = 0; slot < Drum::numSlots; ++slot)
        {
            lanePaths.add (drum.getSlotPath (lane, slot));
            laneSettings.add (slotSettingsText (drum.slots[(size_t) lane][(size_t) slot]));
        }
        paths.add (lanePaths);
        settings.add (laneSettings);
    }

    // A host may save from its own thread during an arranger edit: wait for
    // a chain that an edit left whole.
    Drum::ChainCopy whole;
    // copyChain fails while an edit is under way; yielding lets the editing thread finish before
    // the next try.
    while (! drum.copyChain (whole))
        std::this_thread::yield();

    juce::Array<juce::var> chain;
    // Only the first whole.size entries are valid, and each becomes an object with "scene" and
    // "bars".
    for (int entry = 0; entry < whole.size; ++entry)
    {
        const auto value = whole.entries[(size_t) entry];
        auto* object = new juce::DynamicObject();
        object->setProperty ("scene", value.scene);
        object->setProperty ("bars", value.bars);
        chain.add (juce::var (object));
    }

    // These keys are the same names that readStateObject looks up; renaming one breaks older files
    // unless the reader accepts both.
    root->setProperty ("patterns", patterns);
    root->setProperty ("velocities", velocities);
    root->setProperty ("sampleIndices", slotChoices);
    root->setProperty ("starModes", starModes);
    root->setProperty ("laneStepsPerScene", stepsPerScene);
    root->setProperty ("laneLengthsPerScene", lengthsPerScene);
    root->setProperty ("polymeterOn", drum.polymeterOn.load());
    root->setProperty ("polyPhaseSync", drum.polyPhaseSync.load());
    root->setProperty ("samplePaths", paths);
    root->setProperty ("sampleSettings", settings);
    root->setProperty ("chain", chain);
    return state;
}

void BrindleAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The host's copy is the preset object plus the two keys below, which applyStateObject never
    // touches.
    auto state = buildStateObject();

    juce::Array<juce::var> outputs;
    // readStateObject ignores these; setStateInformation reads them back clamped to 0 through 8.
    for (int lane = 0; lane < numLanes; ++lane)
        outputs.add (laneOutputBus (lane));
    state.getDynamicObject()->setProperty ("audioOutputs", outputs);

    // The host-only values live in their own object. readStateObject skips these IDs inside
    // "params", so a preset cannot carry them.
    auto* hostOnly = new juce::DynamicObject();
    for (const auto* id : hostOnlyIds)
        if (auto* parameter = parameters.getParameter (id))
            hostOnly->setProperty (id, parameterToVar (*parameter));
    state.getDynamicObject()->setProperty ("hostParams", juce::var (hostOnly));

    // Pretty-printed, with up to 15 decimal places, so doubles keep nearly full precision.
    const auto text = juce::JSON::toString (state, false, 15);
    // Copies exactly the UTF-8 bytes, without a terminating NUL.
    destData.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void BrindleAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The standalone app always starts from the factory "Default".
    if (isStandalone() || data == nullptr || sizeInBytes <= 0)
        return;

    // The size is given explicitly, so the data need not end in a NUL. Only an object result goes
    // on to the restore.
    const auto state = JsonText::parse (juce::String::fromUTF8 (static_cast<const char*> (data), sizeInBytes));
    // JUCE counts arrays as objects too.
    if (state.getDynamicObject() == nullptr)
        return;

    // One restore from the first step to the last, so that no block sees the
    // reload before the outputs and host-only values are in.
    restoring = true;
    // Runs with restoring set, so the render waits until the outputs and host-only values below
    // are also applied.
    readStateObject (state);

    const auto outputs = state["audioOutputs"];
    for (int lane = 0; lane < numLanes; ++lane)
    {
        const auto* bus = element (outputs, lane);
        if (auto* parameter = parameters.getParameter (laneParamId (laneTable[(size_t) lane].id, "audioout")))
            setParameterValue (*parameter, static_cast<float> (bus == nullptr ? 0 : juce::jlimit (0, 8, toInt (*bus, 0))));
    }

    // Still restoring: the scene comes back as a value without forcing a scene.
    if (const auto* hostOnly = state["hostParams"].getDynamicObject())
        for (const auto* id : hostOnlyIds)
            if (auto* parameter = parameters.getParameter (id); parameter != nullptr && hostOnly->hasProperty (id))
                applyHostOnlyValue (*parameter, hostOnly->getProperty (id));
    // Publishes the new generation only after every value is in.
    endRestore();

    // Set only after the restore is complete, so the callback sees the loaded state.
    hostStateLoaded = true;
    if (onStateRestored)
        onStateRestored();
}

// Preset path: outputs and host-only values keep their current settings. Neither hostStateLoaded
// nor onStateRestored is touched.
void BrindleAudioProcessor::applyStateObject (const juce::var& state)
{
    if (state.getDynamicObject() == nullptr)
        return;

    restoring = true;
    readStateObject (state);
    endRestore();
}

// The render handles a reload once it sees the new generation with restoring
// clear. It reads restoring first: stored in this order, a block that sees
// restoring clear also sees the new generation.
void BrindleAudioProcessor::endRestore()
{
    // Swapping these two lines would let a block see restoring clear with the old generation and
    // skip the reload.
    ++stateGeneration;
    restoring = false;
}

void BrindleAudioProcessor::readStateObject (const juce::var& state)
{
    // Both callers check for an object first, so object is never null here.
    const auto* object = state.getDynamicObject();
    auto& drum = drumProcessor;

    fxProcessor.resetRequested = true;
    drum.stopPreview();

    // The arranger is turned off before the chain is rebuilt; a stored "drumarrangeron" in
    // "params" can turn it back on.
    if (auto* arranger = parameters.getParameter ("drumarrangeron"))
        setParameterValue (*arranger, 0.0f);

    // The effects came with version 2 of the parameters, later than the first
    // presets: every applied state starts them from their defaults.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getVersionHint() == 2)
            resetToDefault (*ranged);

    fxProcessor.clearSectionMutes();

    // Values are applied by the IDs the state holds, and IDs with no parameter are ignored. The
    // host-only IDs and every lane output are skipped, so a preset cannot change them.
    if (const auto* params = state["params"].getDynamicObject())
    {
        for (const auto& property : params->getProperties())
        {
            const auto id = property.name.toString();
            if (id == "drummidiin" || id == "drummidiout" || id == "drumsoundout" || id == "drumscene"
                || id.contains ("audioout"))
                continue;

            if (auto* parameter = parameters.getParameter (id))
                applyParameterValue (*parameter, property.value);
        }
    }

    // Every cell is cleared first, so scenes, lanes and steps that the state lacks come back blank
    // rather than keeping their old values.
    for (auto& scene : drum.pattern)
        for (auto& lane : scene)
            for (auto& cell : lane)
                cell = 0;

    for (auto& scene : drum.velocities)
        for (auto& lane : scene)
            for (auto& volume : lane)
                volume = 1.0f;

    drum.setEditScene (0);

    // Reads each lane string of "patterns" or "velocities", scene by scene.
    const auto forEachLaneText = [] (const juce::var& scenes, auto&& use)
    {
        // elementCount caps both levels, so element always succeeds inside these loops. A scene
        // entry that is not an array has no lanes.
        for (int scene = 0; scene < elementCount (scenes, Drum::numScenes); ++scene)
        {
            const auto& lanes = *element (scenes, scene);
            for (int lane = 0; lane < elementCount (lanes, numLanes); ++lane)
                use (scene, lane, commaSeparated (*element (lanes, lane)));
        }
    };

    forEachLaneText (state["patterns"], [&] (int scene, int lane, const juce::StringArray& tokens)
    {
        // Steps past the last token become 0 and extra tokens are ignored. For example, "1,0,2"
        // sets steps 0 to 2 and clears the rest. Non-numeric tokens read as 0.
        for (int step = 0; step < Drum::numSteps; ++step)
            drum.pattern[(size_t) scene][(size_t) lane][(size_t) step] = step < tokens.size() ? tokens[step].getIntValue() : 0;
    });

    forEachLaneText (state["velocities"], [&] (int scene, int lane, const juce::StringArray& tokens)
    {
        // Non-finite values and values beyond float range become 1.0. Other values are not clamped
        // here.
        for (int step = 0; step < Drum::numSteps; ++step)
            drum.velocities[(size_t) scene][(size_t) lane][(size_t) step]
                = step < tokens.size() ? toFloat (tokens[step].getDoubleValue(), 1.0f) : 1.0f;
    });

    // Step counts and lengths: per scene, or the older one value per lane for all scenes.
    const auto readCounts = [&] (Drum::SceneLanes& counts, const char* perSceneKey, const char* legacyKey, int low, int high)
    {
        // Every count starts at 16, so lanes and scenes the state lacks get that value.
        for (auto& scene : counts)
            for (auto& count : scene)
                count = 16;

        const auto perScene = state[perSceneKey];
        const auto legacy = state[legacyKey];

        // The per-scene key wins when it is an array. The older per-lane list is used only
        // otherwise, and its value is copied into every scene.
        if (perScene.isArray())
        {
            for (int scene = 0; scene < elementCount (perScene, Drum::numScenes); ++scene)
            {
                const auto& lanes = *element (perScene, scene);
                for (int lane = 0; lane < elementCount (lanes, numLanes); ++lane)
                    counts[(size_t) scene][(size_t) lane] = juce::jlimit (low, high, toInt (*element (lanes, lane), 16));
            }
        }
        else if (legacy.isArray())
        {
            for (int lane = 0; lane < elementCount (legacy, numLanes); ++lane)
                for (auto& scene : counts)
                    scene[(size_t) lane] = juce::jlimit (low, high, toInt (*element (legacy, lane), 16));
        }
    };

    // Step counts are held to 2 through 32 and lengths to 3 through 16. A missing or non-finite
    // entry gives 16 before clamping.
    readCounts (drum.laneSteps, "laneStepsPerScene", "laneSteps", 2, 32);
    readCounts (drum.laneLengths, "laneLengthsPerScene", "laneLengths", 3, 16);

    for (int scene = 0; scene < Drum::numScenes; ++scene)
        for (int lane = 0; lane < numLanes; ++lane)
        {
            auto& steps = drum.laneSteps[(size_t) scene][(size_t) lane];
            // Steps may not exceed twice the lane's length. For example, a length of 3 with 16
            // steps gives min(16, 6, 32) = 6.
            steps = juce::jmin (steps.load(), 2 * drum.laneLengths[(size_t) scene][(size_t) lane].load(), 32);
        }

    // The value changes only when the key is present; a non-finite value keeps the current setting
    // as the fallback.
    if (object->hasProperty ("polymeterOn"))
        drum.polymeterOn.exchange (toBool (state["polymeterOn"], drum.polymeterOn.load()));

    if (object->hasProperty ("polyPhaseSync"))
        drum.polyPhaseSync.exchange (toBool (state["polyPhaseSync"], drum.polyPhaseSync.load()));

    const auto starModes = state["starModes"];
    // Lanes beyond the stored array keep their current flag; non-finite entries give false.
    for (int lane = 0; lane < elementCount (starModes, numLanes); ++lane)
        drum.setStarModeFlag (lane, toBool (*element (starModes, lane), false));

    const auto slotChoices = state["sampleIndices"];
    // The slot index is passed through toInt without a range check here.
    for (int lane = 0; lane < elementCount (slotChoices, numLanes); ++lane)
        drum.setLaneSlot (lane, toInt (*element (slotChoices, lane), 0));

    // The list is rebuilt from scratch for this state by the loop below.
    missingSamples.clear();

    const auto paths = state["samplePaths"];
    for (int lane = 0; lane < numLanes; ++lane)
    {
        for (int slot = 0; slot < Drum::numSlots; ++slot)
        {
            // Every lane and slot is visited even when "samplePaths" is missing, so slots without
            // a path are reset.
            const auto* lanePaths = element (paths, lane);
            const auto* stored = lanePaths != nullptr ? element (*lanePaths, slot) : nullptr;

            // Objects and arrays have no path text (their text is an address).
            const auto hasPath = stored != nullptr && ! stored->isObject()
                              && ! (stored->isDouble() && isNonFinite (*stored));
            const auto path = hasPath ? stored->toString() : juce::String();

            // An empty or unusable entry clears the slot rather than keeping the previous sample.
            if (path.isEmpty())
            {
                drum.resetSlot (lane, slot);
                continue;
            }

            // A path from another system (or a moved file) is looked for by name in the samples folder.
            juce::File file;
            // A relative path is never opened as given; only its base name is tried in the samples
            // folder.
            if (juce::File::isAbsolutePath (path))
                file = juce::File (path);

            const auto name = baseName (path);
            // A base name of "." or ".." is refused, so the lookup cannot name the folder itself
            // or its parent. For example, "/old/kits/snare.wav" becomes "snare.wav" in the samples
            // folder.
            if (! file.existsAsFile() && name.isNotEmpty() && name != "." && name != "..")
                if (const auto inSamples = PresetStore::getSamplesFolder().getChildFile (name); inSamples.existsAsFile())
                    file = inSamples;

            // A file that exists but fails to load is also reported as missing.
            if (file.existsAsFile() && drum.loadSampleIntoSlot (lane, slot, file))
                continue;

            // The slot keeps the stored path. The list holds each name once, so two lanes that use
            // kick.wav add one entry.
            drum.markSlotMissing (lane, slot, path);
            missingSamples.addIfNotAlreadyThere (name.isNotEmpty() ? name : path);
        }
    }

    const auto settings = state["sampleSettings"];
    // Settings are applied after the samples load, so they override anything the loading or reset
    // set.
    for (int lane = 0; lane < elementCount (settings, numLanes); ++lane)
    {
        const auto& laneSettings = *element (settings, lane);
        for (int slot = 0; slot < elementCount (laneSettings, Drum::numSlots); ++slot)
        {
            const auto tokens = commaSeparated (*element (laneSettings, slot));
            // Slots with fewer than seven tokens are left as the loading loop set them.
            if (tokens.size() < 7)
                continue;

            auto& target = drum.slots[(size_t) lane][(size_t) slot];
            // A non-finite token gives the fallback; any other token is clamped to the range. For
            // example, a pitch of "30" gives 24.
            const auto setting = [&] (std::atomic<float>& field, int index, float low, float high, float fallback)
            {
                field = toClampedFloat (tokens[index].getDoubleValue(), low, high, fallback);
            };

            setting (target.pitch, 0, -24.0f, 24.0f, 0.0f);
            setting (target.fine, 1, -100.0f, 100.0f, 0.0f);
            setting (target.volume, 2, -12.0f, 12.0f, 0.0f);
            setting (target.start, 3, 0.0f, 500.0f, 0.0f);
            setting (target.attack, 4, 0.0f, 500.0f, 0.0f);
            // Length falls back to 100, not 0, so a bad token leaves the full length.
            setting (target.length, 5, 0.0f, 100.0f, 100.0f);
            setting (target.decay, 6, 0.0f, 100.0f, 0.0f);
        }
    }

    const auto chain = state["chain"];
    // When "chain" is not an array, the arrangement is left as it was.
    if (chain.isArray())
    {
        drum.resetArrangement();
        // At most maxChainEntries entries are read. Entry 0 is set in place and later ones are
        // inserted at their own index; scene and bars fall back to 0.
        for (int entry = 0; entry < elementCount (chain, Drum::maxChainEntries); ++entry)
        {
            const auto& value = *element (chain, entry);
            if (value.getDynamicObject() == nullptr)
                continue;

            const auto scene = toInt (value["scene"], 0);
            const auto bars = toInt (value["bars"], 0);

            if (entry == 0)
                drum.setArrangerEntry (0, scene, bars);
            else
                drum.insertArrangerEntry (entry, scene, bars);
        }
    }

    // Clears any scene change queued before the restore, so the loaded state is not overridden by
    // it.
    drum.pendingHostScene.exchange (-1);
}
