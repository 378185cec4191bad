// Runs every test with HOME pointing at a fresh temporary folder, so nothing a
// test writes (settings, presets) can reach the real user's folders.
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace
{
std::filesystem::path makeTemporaryHome()
{
    std::random_device device;
    const auto base = std::filesystem::temp_directory_path();

    for (;;)
    {
        auto folder = base / ("brindle-test-home-" + std::to_string (device()));
        if (std::filesystem::create_directory (folder))
            return folder;
    }
}

void setEnvironment (const char* name, const std::string& value)
{
   #ifdef _WIN32
    _putenv_s (name, value.c_str());
   #else
    setenv (name, value.c_str(), 1);
   #endif
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = makeTemporaryHome();
    setEnvironment ("HOME", home.string());
    setEnvironment ("XDG_CONFIG_HOME", (home / ".config").string());

    testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
