/*
 * Reads and writes the settings file without caching it: each getter loads a fresh PropertiesFile
 * from the file, and setValue takes an inter-process lock, rereads the file, changes one key and
 * saves it at once.
 */
#include "editor/EditorSettings.h"

#include "plugin/InterProcessFileLock.h"

namespace
{
// How long setValue waits for the lock before giving up and returning false.
constexpr int lockTimeoutMs = 2000;
} // namespace

juce::PropertiesFile::Options EditorSettings::fileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Brindle";
    options.filenameSuffix = "settings";
    options.folderName = "Corvane Audio";
    options.osxLibrarySubFolder = "Application Support";
    options.millisecondsBeforeSaving = -1; // written only by setValue
    return options;
}

EditorSettings::EditorSettings()
    : EditorSettings (fileOptions().getDefaultFile())
{
}

EditorSettings::EditorSettings (const juce::File& settingsFile)
    : file (settingsFile)
{
}

juce::String EditorSettings::getValue (const juce::String& key) const
{
    // Loaded anew on each call, so a value another process saved is seen.
    return juce::PropertiesFile (file, fileOptions()).getValue (key);
}

int EditorSettings::getIntValue (const juce::String& key, int fallback) const
{
    return juce::PropertiesFile (file, fileOptions()).getIntValue (key, fallback);
}

bool EditorSettings::setValue (const juce::String& key, const juce::var& value)
{
    InterProcessFileLock lock (InterProcessFileLock::lockFileFor (file));
    if (! lock.enter (lockTimeoutMs))
        return false;

    // Read under the lock, so a value another process wrote a moment ago stays.
    juce::PropertiesFile properties (file, fileOptions());
    properties.setValue (key, value);
    // The return value is whether the save succeeded.
    return properties.save();
}
