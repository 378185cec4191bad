// A second process for the preset store tests: it changes the user presets
// file, or holds its lock, while the test process does the same.
//
//   brindle_preset_process <home> save <name prefix> <count>
//   brindle_preset_process <home> hold <milliseconds>
//
// HOME is set to <home> first, so the program never touches the real user's
// files. "save" exits with the number of saves that failed; "hold" prints
// "locked" once it holds the lock.
#include "plugin/BrindleAudioProcessor.h"
#include "plugin/UserPresetsFile.h"

#include <cstdlib>
#include <iostream>
#include <string>

namespace
{
void setEnvironment (const char* name, const std::string& value)
{
   #ifdef _WIN32
    _putenv_s (name, value.c_str());
   #else
    setenv (name, value.c_str(), 1);
   #endif
}

int savePresets (const juce::String& prefix, int count)
{
    BrindleAudioProcessor processor;
    juce::Random random;
    int failures = 0;

    for (int i = 0; i < count; ++i)
    {
        if (processor.presetStore.savePresetAs (prefix + " " + juce::String (i)).isEmpty())
            ++failures;

        // A pause as between a user's clicks: longer than the 10 ms in which
        // a process waiting for the lock tries again, so that it gets in.
        juce::Thread::sleep (20 + random.nextInt (20));
    }

    return failures;
}

int holdLock (int milliseconds)
{
    UserPresetsFile file (PresetStore::getUserPresetsFile());
    if (! file.lock (10000))
        return 1;

    std::cout << "locked" << std::endl;
    juce::Thread::sleep (milliseconds);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
        return 100;

    setEnvironment ("HOME", argv[1]);
    setEnvironment ("XDG_CONFIG_HOME", std::string (argv[1]) + "/.config");

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::String mode (argv[2]);

    if (mode == "save" && argc == 5)
        return savePresets (argv[3], std::atoi (argv[4]));

    if (mode == "hold" && argc == 4)
        return holdLock (std::atoi (argv[3]));

    return 100;
}
