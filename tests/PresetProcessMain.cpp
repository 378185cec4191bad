// A second process for the preset store tests: it changes the user presets
// file, or holds its lock, while the test process does the same.
//
//   brindle_preset_process <home> save <name prefix> <count> [<pause ms> [small]]
//   brindle_preset_process <home> hold <milliseconds>
//
// HOME is set to <home> first, so the program never touches the real user's
// files. "save" prints the name of each save that reported success, one a
// line, and exits with the number that failed; between saves it pauses for
// a random time from the pause to twice the pause (20 ms unless given).
// "small" saves a state object of one parameter instead of the processor's
// whole state (about 50 kB), so that many saves stay quick.
// "hold" prints "locked" once it holds the lock.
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

juce::var smallState()
{
    auto* params = new juce::DynamicObject();
    params->setProperty ("drumswing", 0.25);
    auto* state = new juce::DynamicObject();
    state->setProperty ("version", 1);
    state->setProperty ("params", juce::var (params));
    return juce::var (state);
}

int savePresets (const juce::String& prefix, int count, int pauseMs, bool small)
{
    BrindleAudioProcessor processor;
    juce::Random random;
    int failures = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto name = prefix + " " + juce::String (i);
        const auto id = small ? processor.presetStore.saveStateAs (name, smallState())
                              : processor.presetStore.savePresetAs (name);
        if (id.isEmpty())
            ++failures;
        else
            std::cout << name << std::endl;

        // A pause as between a user's clicks, so that a process waiting for
        // the lock gets in.
        if (pauseMs > 0)
            juce::Thread::sleep (pauseMs + random.nextInt (pauseMs + 1));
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

    if (mode == "save" && argc >= 5 && argc <= 7 && (argc < 7 || juce::String (argv[6]) == "small"))
        return savePresets (argv[3], std::atoi (argv[4]), argc >= 6 ? std::atoi (argv[5]) : 20, argc == 7);

    if (mode == "hold" && argc == 4)
        return holdLock (std::atoi (argv[3]));

    return 100;
}
