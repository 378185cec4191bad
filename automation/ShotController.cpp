#include "automation/ShotController.h"

#include "editor/BrindleAudioProcessorEditor.h"
#include "editor/ThemePalette.h"
#include "plugin/BrindleAudioProcessor.h"

namespace
{
constexpr ShotPlanRow shotPlan[] = {
    { 1, "Rock 2", nullptr, nullptr },
    { 1, "Polyrhythm 2", "Grid", "Polyrhythm" },
    { 0, "EBM", nullptr, nullptr },
};

int indexIgnoringCase (const juce::StringArray& names, const juce::String& name)
{
    for (int index = 0; index < names.size(); ++index)
        if (names[index].equalsIgnoreCase (name))
            return index;

    return -1;
}

juce::File runningExecutable()
{
   #if JUCE_LINUX
    // The real file behind any symlink the app was started through.
    if (const juce::File self ("/proc/self/exe"); self.isSymbolicLink())
        return self.getLinkedTarget();
   #endif

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getLinkedTarget();
}
} // namespace

ShotController::ShotController (BrindleAudioProcessorEditor& owner)
    : ScriptedRun (owner, "Screenshots run in the standalone app only", "Screenshots cancelled")
{
}

juce::File ShotController::findSourceResources()
{
    return findSourceResources (runningExecutable());
}

juce::File ShotController::findSourceResources (const juce::File& executable)
{
    auto folder = executable;

    for (int level = 0; level < 12; ++level)
    {
        const auto parent = folder.getParentDirectory();
        if (parent == folder)
            break;

        folder = parent;
        if (folder.getChildFile ("CMakeLists.txt").existsAsFile() && folder.getChildFile ("resources").isDirectory())
            return folder.getChildFile ("resources");
    }

    return {};
}

bool ShotController::prepare (juce::String& error)
{
    juce::StringArray presetNames;
    for (const auto& record : editor.processor.presetStore.allPresets)
        presetNames.add (record.name);

    for (const auto& row : shotPlan)
    {
        if (indexIgnoringCase (presetNames, row.preset) < 0)
        {
            error = "Screenshots: preset \"" + juce::String (row.preset) + "\" not found";
            return false;
        }
    }

    outputFolder = findSourceResources();
    if (outputFolder == juce::File())
    {
        error = "Screenshots: source tree not found next to the app";
        return false;
    }

    shots.clear();
    const auto tabNames = editor.tabs.getTabNames();
    double bar = 0.0;
    int lastPreset = -1;

    for (const auto& row : shotPlan)
    {
        int page = -1;
        if (row.page != nullptr)
        {
            page = indexIgnoringCase (tabNames, row.page);
            if (page < 0)
            {
                error = "Screenshots: unknown tab \"" + juce::String (row.page) + "\"";
                return false;
            }
        }

        const auto presetIndex = indexIgnoringCase (presetNames, row.preset);

        for (int tab = 0; tab < tabNames.size(); ++tab)
        {
            if (page >= 0 && tab != page)
                continue;

            ShotEntry entry;
            entry.tabIndex = tab;
            entry.theme = row.theme;
            entry.presetIndex = presetIndex;
            entry.name = row.pictureName != nullptr ? juce::String (row.pictureName)
                                                    : tabNames[tab].replace (" ", "_");

            if (presetIndex != lastPreset)
            {
                entry.presetSwitchBar = bar;
                bar += 2.0; // two bars for the new preset to settle
            }

            entry.shotBar = bar;
            shots.push_back (entry);
            lastPreset = presetIndex;
            bar += 1.0;
        }
    }

    return ! shots.empty();
}

double ShotController::getDurationSeconds() const
{
    return shots.empty() ? 0.0 : (shots.back().shotBar + 1.0) * 4.0 * 60.0 / getBpm();
}

void ShotController::showView (const ShotEntry& entry)
{
    if (entry.theme != (currentPalette->dark != 0 ? 1 : 0))
        editor.setTheme (entry.theme);

    editor.tabs.setCurrentTabIndex (entry.tabIndex, true);
}

void ShotController::onStart()
{
    savedTheme = editor.getTheme();
    currentShot = 0;
    shotsWritten = 0;

    const auto& first = shots.front();
    selectPresetAt (first.presetIndex, 0.0);
    showView (first);
    presetApplied = viewApplied = true;
}

void ShotController::onTick (double beat)
{
    const auto& entry = shots[currentShot];
    const auto shotBeat = entry.shotBar * 4.0;

    if (! presetApplied && entry.presetSwitchBar >= 0.0 && beat >= entry.presetSwitchBar * 4.0)
    {
        selectPresetAt (entry.presetIndex, entry.presetSwitchBar * 4.0);
        presetApplied = true;
    }

    if (! viewApplied)
    {
        if (beat < shotBeat - 0.5)
            return;

        showView (entry);
        viewApplied = true;
    }

    if (beat < shotBeat + 0.15)
        return;

    takeScreenshot (currentShot);
    presetApplied = viewApplied = false;

    if (++currentShot >= shots.size())
        stop (juce::String (shotsWritten) + " screenshots written to " + outputFolder.getFileName(), true);
}

void ShotController::takeScreenshot (size_t index)
{
    const auto& entry = shots[index];
    auto& content = editor.content;

    juce::Image image (juce::Image::RGB, juce::roundToInt (content.getWidth() * 2.0f),
                       juce::roundToInt (content.getHeight() * 2.0f), false);
    {
        juce::Graphics g (image);
        g.fillAll ((*currentPalette)[0]);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        content.paintEntireComponent (g, true);
    }

    const auto file = outputFolder.getChildFile ("Screenshot_" + entry.name + "_"
                                                 + (entry.theme != 0 ? "Dark" : "Light") + ".PNG");

    // A stream opened on an existing file appends: the old picture must be gone.
    if (! file.deleteFile())
        return;

    juce::FileOutputStream stream (file, 32768);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
        return;

    stream.flush();
    if (stream.getStatus().wasOk())
        ++shotsWritten;
}

void ShotController::onStopped()
{
    editor.setTheme (savedTheme);
}
