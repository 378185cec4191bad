#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The editor's settings file ("theme", "lastSampleDir"), one object per
// process shared by every editor. It keeps no copy of its own: a read sees the
// file as it is, and every change is a read-change-write of the file under an
// inter-process lock, so editors and processes keep each other's values.
class EditorSettings
{
public:
    EditorSettings(); // the file in the user's folder
    explicit EditorSettings (const juce::File& settingsFile);

    juce::String getValue (const juce::String& key) const;
    int getIntValue (const juce::String& key, int fallback) const;

    // False when the file could not be locked or written.
    bool setValue (const juce::String& key, const juce::var& value);

    const juce::File& getFile() const noexcept { return file; }

    static juce::PropertiesFile::Options fileOptions();

private:
    juce::File file;

    JUCE_DECLARE_NON_COPYABLE (EditorSettings)
};
