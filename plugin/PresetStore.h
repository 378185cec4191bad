#pragma once

#include "plugin/PresetRecord.h"

#include <juce_core/juce_core.h>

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
    // instance survive, and writes it whole; on failure nothing changes.
    juce::String savePresetAs (const juce::String& name);
    bool updateUserPreset (const juce::String& id, const juce::String& name);
    bool deleteUserPreset (const juce::String& id);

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
    struct UserFile
    {
        std::vector<PresetRecord> records;
        bool damaged = false; // exists, but its content is not a preset list
    };

    void loadFactoryPresets();
    void loadUserPresets();
    static void appendRecords (const juce::var& list, bool factory, std::vector<PresetRecord>& records);
    static UserFile readUserFile();
    UserFile readUserFileKeepingIds() const;
    static bool writeUserPresets (const std::vector<PresetRecord>& records, bool keepCopyOfOldFile);
    juce::String makeUniquePresetId (const std::vector<PresetRecord>& users) const;
    static juce::String makePresetId();
    bool commitUserPresets (const UserFile& file, std::vector<PresetRecord> records);

    BrindleAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (PresetStore)
};
