#include "automation/ShotController.h"

#include "editor/BrindleAudioProcessorEditor.h"
#include "editor/ThemePalette.h"
#include "plugin/BrindleAudioProcessor.h"

#include <cstdio>
#include <cstring>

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

// Whether a written file decodes, in full, to exactly the picture meant.
bool holdsPicture (const juce::File& file, const juce::Image& picture)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return false;

    const auto decoded = juce::PNGImageFormat().decodeImage (stream);
    if (! decoded.isValid() || decoded.getBounds() != picture.getBounds())
        return false;

    const juce::Image::BitmapData written (decoded, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData meant (picture, juce::Image::BitmapData::readOnly);

    const auto rowBytes = (size_t) (meant.width * meant.pixelStride);

    for (int y = 0; y < meant.height; ++y)
    {
        if (written.pixelFormat == meant.pixelFormat && written.pixelStride == meant.pixelStride)
        {
            if (std::memcmp (written.getLinePointer (y), meant.getLinePointer (y), rowBytes) != 0)
                return false;

            continue;
        }

        for (int x = 0; x < meant.width; ++x)
            if (written.getPixelColour (x, y) != meant.getPixelColour (x, y))
                return false;
    }

    return true;
}

// Moves a file over another in one step: the target is either the old file or
// the new one, never missing or half written; a folder in the way stays.
bool moveOver (const juce::File& source, const juce::File& target)
{
   #if JUCE_WINDOWS
    return source.replaceFileIn (target);
   #else
    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
   #endif
}

// Writes a picture as a PNG file beside the target, checks it whole (its size
// and a full decode) and only then moves it over the target. On any failure the
// target stays as it was and the temporary file is removed.
bool writePicture (const juce::Image& picture, const juce::File& target)
{
    const juce::TemporaryFile temporary (target); // removed with this object unless moved
    const auto& file = temporary.getFile();
    juce::int64 size = 0;

    {
        juce::FileOutputStream stream (file, 32768);
        if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (picture, stream))
            return false;

        stream.flush();
        if (! stream.getStatus().wasOk())
            return false;

        size = stream.getPosition();
    }

    return size > 0 && file.getSize() == size && holdsPicture (file, picture) && moveOver (file, target);
}
} // namespace

ShotController::ShotController (BrindleAudioProcessorEditor& owner)
    : ScriptedRun (owner, "Screenshots run in the standalone app only", "Screenshots cancelled")
{
}

ShotController::~ShotController()
{
    restoreTheme();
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

    outputFolder = outputFolderOverride != juce::File() ? outputFolderOverride : findSourceResources();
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
    if (! holdingTheme)
        savedTheme = editor.getTheme();

    holdingTheme = true;
    started = true;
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
    releaseHover();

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

    if (writePicture (image, file))
        ++shotsWritten;
}

// A pointer resting over the window (the virtual display puts it in the middle
// of the screen) must not leave a control hover-highlighted in the pictures:
// the window is told that the pointer has left it, as when a user moves it
// away, so that no control is in its mouse-over state. The real pointer stays
// where it is; its next move over the window brings the hover back.
void ShotController::releaseHover()
{
    const auto pointer = juce::Desktop::getInstance().getMainMouseSource();
    const auto* under = pointer.getComponentUnderMouse();
    auto& content = editor.content;

    if (under == nullptr || pointer.isDragging() || ! (under == &content || content.isParentOf (under)))
        return;

    if (auto* peer = editor.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { -100.0f, -100.0f },
                                juce::ModifierKeys::currentModifiers.withoutMouseButtons(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
}

void ShotController::onStopped()
{
    restoreTheme();
}

// The theme in use before the run, back and stored, however the run ended.
void ShotController::restoreTheme()
{
    if (! holdingTheme)
        return;

    holdingTheme = false;
    editor.setTheme (savedTheme);
}

juce::String ShotController::getShortfall() const
{
    if (! started || shotsWritten >= (int) shots.size())
        return {};

    return juce::String (shotsWritten) + " of " + juce::String ((int) shots.size()) + " screenshots written to "
           + outputFolder.getFullPathName();
}
