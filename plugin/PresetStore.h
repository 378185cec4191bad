#pragma once

#include "plugin/PresetRecord.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

class BrindleAudioProcessor;

// The factory presets embedded in the module and the user's presets from
// "UserPresets.json", merged into one list with the factory presets first.
// Message thread only.
class PresetStore
{
public:
    explicit PresetStore (BrindleAudioProcessor& owner);

    bool applyPresetById (const juce::String& id);
    bool applyPresetAt (int index);

    // Each of these re-reads the user file first, so that saves from another
    // process or instance survive, and writes it whole, holding the file's
    // lock throughout. A file in another encoding, or one holding what the
    // list leaves out (entries it skips, keys beside "presets"), is backed up
    // before it is rewritten. A file gone bad (damaged, or emptied while this
    // store shows presets) is backed up and replaced by the presets shown
    // here; an unreadable or write-protected file, a lock not obtained or a
    // failed write fail the change, and then nothing changes.
    juce::String savePresetAs (const juce::String& name);

    // As savePresetAs, with a given state object in place of the current state.
    juce::String saveStateAs (const juce::String& name, const juce::var& state);
    bool updateUserPreset (const juce::String& id, const juce::String& name);
    bool deleteUserPreset (const juce::String& id);

    // A file gone bad since the last read leaves the user presets as they are.
    void reload();
    void rebuildCombinedList();

    static juce::File getUserPresetsFile();
    static juce::File getSamplesFolder();
    static juce::var parsePresetList (const juce::String& text);
    static juce::String serialisePresets (const std::vector<PresetRecord>& records);

    std::vector<PresetRecord> factoryPresets;
    std::vector<PresetRecord> userPresets;
    std::vector<PresetRecord> allPresets;
    int factoryCount = 0;

private:
    static constexpr int lockTimeoutMs = 3000;

    void loadFactoryPresets();
    void loadUserPresets();
    void appendRecords (const juce::var& list, bool factory, std::vector<PresetRecord>& records) const;
    std::vector<PresetRecord> recordsKeepingIds (const juce::var& list) const;
    juce::String makeUniquePresetId (const std::vector<PresetRecord>& users) const;
    static juce::String makePresetId();

    // The read-change-write of the user file; change returns false when
    // there is nothing to do.
    bool changeUserPresets (const std::function<bool (std::vector<PresetRecord>&)>& change);

    BrindleAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (PresetStore)
};
