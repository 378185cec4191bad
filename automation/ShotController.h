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
    ~ShotController() override; // a run still holding the theme gives it back

    bool prepare (juce::String& error) override;
    double getBpm() const override { return 120.0; }
    double getDurationSeconds() const override;

    // The "resources" folder beside "CMakeLists.txt" in the nearest of the
    // running executable's parent folders (12 at most), or no file.
    static juce::File findSourceResources();
    static juce::File findSourceResources (const juce::File& executable);

    // The folder the pictures go to: the source tree's "resources" folder
    // (findSourceResources) unless replaced; read by prepare.
    void setOutputFolder (const juce::File& folder) { outputFolderOverride = folder; }

    const std::vector<ShotEntry>& getShots() const { return shots; }
    int getShotsWritten() const { return shotsWritten; }

    // "3 of 15 screenshots written to <folder>" when a started run wrote fewer
    // pictures than it planned.
    juce::String getShortfall() const override;

protected:
    void onStart() override;
    void onTick (double beat) override;
    void onStopped() override;

private:
    void showView (const ShotEntry& entry);
    void takeScreenshot (size_t index);
    void releaseHover();
    void restoreTheme();

    std::vector<ShotEntry> shots;
    juce::File outputFolder;
    juce::File outputFolderOverride;
    size_t currentShot = 0;
    int shotsWritten = 0;
    bool presetApplied = false;
    bool viewApplied = false;
    int savedTheme = 0;
    bool holdingTheme = false; // savedTheme is still to be given back
    bool started = false;
};
