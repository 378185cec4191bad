#include "plugin/PresetStore.h"

#include "plugin/BrindleAudioProcessor.h"
#include "plugin/JsonText.h"
#include "plugin/UserPresetsFile.h"

#include <BinaryData.h>

#include <algorithm>

namespace
{
bool holdsId (const std::vector<PresetRecord>& records, const juce::String& id)
{
    return std::any_of (records.begin(), records.end(), [&] (const PresetRecord& r) { return r.id == id; });
}

// A preset's "id", "name" or "description" as text: an object or an array
// as its JSON text, the same at every read (JUCE's text for an object is its
// memory address, for every array "[Array]"); anything else as JUCE gives it.
juce::String textOf (const juce::var& value)
{
    return value.isObject() || value.isArray() ? juce::JSON::toString (value, true) : value.toString();
}

// A preset stored without an identifier, or with one an earlier preset
// holds, got a new one when it was read.
bool hasGeneratedId (const PresetRecord& record)
{
    return record.id != textOf (record.preset["id"]);
}
} // namespace

PresetStore::PresetStore (BrindleAudioProcessor& owner)
    : processor (owner)
{
    loadFactoryPresets();
    loadUserPresets();
    rebuildCombinedList();
}

juce::File PresetStore::getUserPresetsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Corvane Audio")
        .getChildFile ("Brindle")
        .getChildFile ("UserPresets.json");
}

juce::File PresetStore::getSamplesFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Corvane Audio")
        .getChildFile ("Brindle")
        .getChildFile ("Samples");
}

juce::var PresetStore::parsePresetList (const juce::String& text)
{
    if (text.isEmpty())
        return juce::Array<juce::var>();

    const auto parsed = JsonText::parse (text);

    // JUCE counts arrays as objects too.
    if (parsed.getDynamicObject() != nullptr)
        return parsed["presets"];

    if (parsed.isArray())
        return parsed;

    return juce::Array<juce::var>();
}

juce::String PresetStore::makePresetId()
{
    return juce::String::formatted ("%08x", static_cast<unsigned int> (juce::Random::getSystemRandom().nextInt()));
}

juce::String PresetStore::makeUniquePresetId (const std::vector<PresetRecord>& users) const
{
    for (;;)
    {
        auto id = makePresetId();
        if (! holdsId (factoryPresets, id) && ! holdsId (userPresets, id) && ! holdsId (users, id))
            return id;
    }
}

// A user preset whose identifier an earlier preset holds (an entry copied in
// the file by hand) is out of reach of every lookup by it: it draws a new
// one, as a preset stored without one does.
void PresetStore::appendRecords (const juce::var& list, bool factory, std::vector<PresetRecord>& records) const
{
    const auto* elements = list.getArray();
    if (elements == nullptr)
        return;

    for (const auto& element : *elements)
    {
        if (element.getDynamicObject() == nullptr)
            continue;

        PresetRecord record;
        record.factory = factory;
        record.id = textOf (element["id"]);
        record.name = textOf (element["name"]);
        record.description = textOf (element["description"]);
        record.preset = element;

        if (record.name.isEmpty())
            continue;

        if (record.id.isEmpty() || holdsId (records, record.id) || (! factory && holdsId (factoryPresets, record.id)))
            record.id = makePresetId();

        records.push_back (std::move (record));
    }
}

void PresetStore::loadFactoryPresets()
{
    const auto text = juce::String::fromUTF8 (BinaryData::SystemPresets_json, BinaryData::SystemPresets_jsonSize);
    appendRecords (parsePresetList (text), true, factoryPresets);
}

void PresetStore::loadUserPresets()
{
    const auto reading = UserPresetsFile (getUserPresetsFile()).read();

    if (reading.content == UserPresetsFile::Content::presets || reading.content == UserPresetsFile::Content::missing)
    {
        userPresets.clear();
        appendRecords (reading.list, false, userPresets);
    }
}

// Presets stored without an identifier of their own draw a new one at every
// read; the ones this store already shows keep theirs, so that they can
// still be overwritten and deleted by the identifier the editor holds.
std::vector<PresetRecord> PresetStore::recordsKeepingIds (const juce::var& list) const
{
    std::vector<PresetRecord> records;
    appendRecords (list, false, records);
    std::vector<bool> taken (userPresets.size(), false);

    for (auto& record : records)
    {
        if (! hasGeneratedId (record))
            continue;

        for (size_t i = 0; i < userPresets.size(); ++i)
        {
            const auto& known = userPresets[i];
            if (! taken[i] && hasGeneratedId (known) && known.name == record.name && ! holdsId (records, known.id))
            {
                taken[i] = true;
                record.id = known.id;
                break;
            }
        }
    }

    return records;
}

void PresetStore::rebuildCombinedList()
{
    allPresets.clear();
    allPresets.reserve (factoryPresets.size() + userPresets.size());
    allPresets.insert (allPresets.end(), factoryPresets.begin(), factoryPresets.end());
    allPresets.insert (allPresets.end(), userPresets.begin(), userPresets.end());
    factoryCount = static_cast<int> (factoryPresets.size());
}

void PresetStore::reload()
{
    factoryPresets.clear();
    loadFactoryPresets();
    loadUserPresets();
    rebuildCombinedList();
}

bool PresetStore::applyPresetById (const juce::String& id)
{
    if (id.isEmpty())
        return false;

    const auto found = std::find_if (allPresets.begin(), allPresets.end(),
                                     [&] (const PresetRecord& r) { return r.id == id; });
    if (found == allPresets.end())
        return false;

    processor.applyStateObject (found->preset);
    return true;
}

bool PresetStore::applyPresetAt (int index)
{
    if (index < 0 || index >= static_cast<int> (allPresets.size()))
        return false;

    processor.applyStateObject (allPresets[(size_t) index].preset);
    return true;
}

juce::String PresetStore::savePresetAs (const juce::String& name)
{
    if (name.trim().isEmpty())
        return {};

    return saveStateAs (name, processor.buildStateObject());
}

juce::String PresetStore::saveStateAs (const juce::String& name, const juce::var& state)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return {};

    PresetRecord record;
    record.name = trimmed;
    record.preset = state;

    const auto saved = changeUserPresets ([&] (std::vector<PresetRecord>& records)
    {
        record.id = makeUniquePresetId (records);
        records.push_back (record);
        return true;
    });

    return saved ? record.id : juce::String();
}

bool PresetStore::updateUserPreset (const juce::String& id, const juce::String& name)
{
    const auto trimmed = name.trim();
    if (id.isEmpty() || trimmed.isEmpty())
        return false;

    return changeUserPresets ([&] (std::vector<PresetRecord>& records)
    {
        const auto found = std::find_if (records.begin(), records.end(), [&] (const PresetRecord& r) { return r.id == id; });
        if (found == records.end())
            return false;

        found->name = trimmed;
        found->preset = processor.buildStateObject();
        return true;
    });
}

bool PresetStore::deleteUserPreset (const juce::String& id)
{
    if (id.isEmpty())
        return false;

    return changeUserPresets ([&] (std::vector<PresetRecord>& records)
    {
        const auto removed = std::remove_if (records.begin(), records.end(), [&] (const PresetRecord& r) { return r.id == id; });
        if (removed == records.end())
            return false;

        records.erase (removed, records.end());
        return true;
    });
}

bool PresetStore::changeUserPresets (const std::function<bool (std::vector<PresetRecord>&)>& change)
{
    using Content = UserPresetsFile::Content;

    UserPresetsFile file (getUserPresetsFile());
    if (! file.lock (lockTimeoutMs))
        return false;

    // A file the user made read-only stays as it is.
    if (file.isWriteProtected())
        return false;

    const auto reading = file.read();
    std::vector<PresetRecord> records;
    bool backUpFirst = false;

    switch (reading.content)
    {
        case Content::unreadable:
            return false;

        case Content::missing:
            break;

        case Content::presets:
            // The write changes its bytes (not read as UTF-8) or drops what
            // the list leaves out: keys beside it, entries that make no preset.
            records = recordsKeepingIds (reading.list);
            backUpFirst = reading.foreignEncoding || reading.keysBesideList
                          || records.size() != (size_t) reading.list.size();
            break;

        // A damaged or emptied file lost what this store still shows.
        case Content::empty:
            records = userPresets;
            break;

        case Content::damaged:
            records = userPresets;
            backUpFirst = true;
            break;
    }

    if (! change (records))
        return false;

    // A name handed in may hold surrogates that the write replaces; the store
    // shows it as the next read gives it back, for the editor finds its
    // selection again by name.
    for (auto& record : records)
        record.name = UserPresetsFile::withWholeCharacters (record.name);

    if (backUpFirst && ! file.backUp (reading.bytes))
        return false;

    if (! file.write (serialisePresets (records)))
        return false;

    userPresets = std::move (records);
    rebuildCombinedList();
    return true;
}

juce::String PresetStore::serialisePresets (const std::vector<PresetRecord>& records)
{
    juce::Array<juce::var> list;

    for (const auto& record : records)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("id", record.id);
        object->setProperty ("name", record.name);
        object->setProperty ("description", record.description);

        if (const auto* preset = record.preset.getDynamicObject())
            for (const auto& property : preset->getProperties())
                if (property.name != juce::Identifier ("id") && property.name != juce::Identifier ("name")
                    && property.name != juce::Identifier ("description"))
                    object->setProperty (property.name, property.value);

        list.add (juce::var (object));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty ("presets", list);
    return juce::JSON::toString (juce::var (root), false, 15);
}
