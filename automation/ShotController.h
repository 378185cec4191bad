#pragma once

#include "automation/ScriptedRun.h"

#include <juce_core/juce_core.h>

#include <vector>

// One planned picture.
struct ShotEntry
{
    int tabIndex = 0;
    int theme = 1; // 1 dark, 0 light
    int presetIndex = 0;
    juce::String name;
    double shotBar = 0.0;
    double presetSwitchBar = -1.0; // -1: no preset switch before this picture
};

// One row of the fixed plan: a theme and a preset, and one page or every page.
struct ShotPlanRow
{
    int theme;
    const char* preset;
    const char* page;        // null: every page
    const char* pictureName; // null: the page's name with spaces as "_"
};

// Writes PNG pictures of the pages in both themes into the source tree's
// "resources" folder, playing the transport so the pages show live content.
class ShotController : public ScriptedRun
{
public:
    explicit ShotController (BrindleAudioProcessorEditor& owner);

    bool prepare (juce::String& error) override;
    double getBpm() const override { return 120.0; }
    double getDurationSeconds() const override;

    // The "resources" folder beside "CMakeLists.txt" in the nearest of the
    // running executable's parent folders (12 at most), or no file.
    static juce::File findSourceResources();
    static juce::File findSourceResources (const juce::File& executable);

    const std::vector<ShotEntry>& getShots() const { return shots; }
    int getShotsWritten() const { return shotsWritten; }

protected:
    void onStart() override;
    void onTick (double beat) override;
    void onStopped() override;

private:
    void showView (const ShotEntry& entry);
    void takeScreenshot (size_t index);

    std::vector<ShotEntry> shots;
    juce::File outputFolder;
    size_t currentShot = 0;
    int shotsWritten = 0;
    bool presetApplied = false;
    bool viewApplied = false;
    int savedTheme = 0;
};
