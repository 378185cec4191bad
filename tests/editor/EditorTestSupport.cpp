/*
 * Out-of-line helpers for the editor tests. They run editor timers by hand and read what the
 * message strip shows and in which colour. Others read the settings file, press a stepper's
 * children, check slider value hints with a pointer on screen, check that a page's controls stay
 * inside their panels, and scan images for a colour. The rest write the sample files for the load
 * tests and find the framework's file chooser window.
 */
#include "EditorTestSupport.h"

#include "editor/HelpTable.h"

#include <X11/Xlib.h>

namespace editor_test
{
// Without a window manager on the virtual display, the framework's windows ask
// for atoms that do not exist; a JUCE application forgives those X errors, a
// console test program must say so itself.
void forgiveXErrors()
{
    // The static initialiser installs the handler once per process. Later calls only touch the
    // flag, and the handler returns 0 for every X error.
    static const bool installed = []
    {
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        return true;
    }();
    juce::ignoreUnused (installed);
}

void tick (juce::Timer& timer, int count)
{
    // Calls timerCallback directly, so no timer has to be started and no message loop has to run.
    // A count of 0 does nothing.
    for (int i = 0; i < count; ++i)
        timer.timerCallback();
}

void letMessageRunOut (BrindleAudioProcessorEditor& editor)
{
    // messageTicks is the number of ticks a strip message lasts, so after this the strip shows
    // only what is posted next.
    tick (editor, BrindleAudioProcessorEditor::messageTicks);
}

juce::String shown (const BrindleAudioProcessorEditor& editor)
{
    return editor.getStripLabel().getText();
}

juce::Colour shownColour (const BrindleAudioProcessorEditor& editor)
{
    return editor.getStripLabel().findColour (juce::Label::textColourId);
}

juce::String withHelp (const juce::String& text, const char* helpKey)
{
    // The strip's format: the posted text, " - ", then the help text stored under the key.
    return text + " - " + getHelpText (helpKey);
}

int storedTheme()
{
    // Builds the properties file from these options and reads its theme key. It gives -1 when the
    // key is absent.
    juce::PropertiesFile::Options options;
    options.applicationName = "Brindle";
    options.filenameSuffix = "settings";
    options.folderName = "Corvane Audio";
    return juce::PropertiesFile (options).getIntValue ("theme", -1);
}

float parameterValue (BrindleAudioProcessor& processor, const juce::String& id)
{
    // The id must name an existing parameter, because the pointer returned by getRawParameterValue
    // is dereferenced without a check.
    return processor.parameters.getRawParameterValue (id)->load();
}

void pressStepper (StepperControl& stepper, int child, int clicks)
{
    // Child 0 is "-", 1 the value and 2 "+". Each event goes first to the child, then to the
    // stepper as its listener, and the double-click event comes only after a second press.
    auto& target = *stepper.getChildComponent (child);
    const auto down = mouseEvent (target, { 5.0f, 5.0f }, { 5.0f, 5.0f }, clicks);
    target.mouseDown (down);
    stepper.mouseDown (down);
    if (clicks == 2)
        stepper.mouseDoubleClick (down);
    // The release carries no modifiers, so no button is held.
    const auto up = mouseEvent (target, { 5.0f, 5.0f }, { 5.0f, 5.0f }, clicks, false, {});
    target.mouseUp (up);
    stepper.mouseUp (up);
}

void expectValueHints (BrindleAudioProcessorEditor& editor, PointerOnScreen& pointer,
                       std::initializer_list<ValueHintCase> cases)
{
    for (const auto& c : cases)
    {
        // The pointer can hover only a control on screen, so a hidden control stops the case.
        ASSERT_TRUE (c.control.isShowing()) << c.text;
        pointer.moveTo (c.control, c.control.getLocalBounds().getCentre().toFloat());
        // Moving the slider to 37% of its range first makes the next set a change that posts, e.g.
        // 0.37 on a 0–1 knob. A case whose value equals that point would post nothing.
        c.control.setValue (c.control.getMinimum() + 0.37 * (c.control.getMaximum() - c.control.getMinimum()),
                            juce::sendNotificationSync);
        c.control.setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (shown (editor), withHelp (c.text, c.helpKey)) << c.text;
    }
}

void expectChildrenInPanelsApart (juce::Component& page,
                                  const std::function<juce::Rectangle<int> (juce::Rectangle<int>)>& panelOf)
{
    juce::Array<juce::Rectangle<int>> placed;
    for (auto* child : page.getChildren())
    {
        // Hidden controls are skipped, so controls that share bounds and swap by mode are never
        // compared with each other.
        if (! child->isVisible())
            continue;

        const auto bounds = child->getBounds();
        EXPECT_TRUE (panelOf (bounds).contains (bounds)) << bounds.toString();
        // Each visible child is compared with every one placed before it, so every pair is checked
        // once.
        for (const auto& other : placed)
            EXPECT_FALSE (other.intersects (bounds)) << bounds.toString() << " on " << other.toString();
        placed.add (bounds);
    }
}

bool containsColour (const juce::Image& image, juce::Colour colour)
{
    return containsColour (image, colour, image.getBounds());
}

bool containsColour (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
{
    // Colours must match exactly, alpha included. The scan stops at the first hit, and an empty
    // area gives false.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) == colour)
                return true;
    return false;
}

SampleLoadFiles::SampleLoadFiles (const juce::String& folderPrefix)
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (folderPrefix, ""))
{
    folder.createDirectory();
    engine_test::writeWav (atLimit, 2, 6553600, 8); // 52,428,800 bytes decoded
    // One frame more than atLimit: 2 channels × 4 decoded bytes = 8 bytes past the limit.
    engine_test::writeWav (oneOver, 2, 6553601, 8);
    notAudio.replaceWithText ("this is not a wave file");
    engine_test::writeWav (stereo, 2, 3000, 16);

    // 2881 channels of 2 bytes: a frame over the 5,760 bytes the decoder reads at once.
    engine_test::RawWav wide;
    // 2881 channels × 2 bytes = 5762 bytes per frame, 2 more than 5760. The zero-filled data holds
    // four such frames.
    wide.channels = 2881;
    wide.data = juce::MemoryBlock ((size_t) 2881 * 2 * 4, true);
    wide.write (tooWide);
}

SampleLoadFiles::~SampleLoadFiles()
{
    // Removes the folder and every file written into it.
    folder.deleteRecursively();
}

bool desktopHasDialogTool()
{
    for (const auto* tool : { "zenity", "kdialog" })
    {
        juce::ChildProcess which;
        // A tool counts as present when `which` starts and prints anything for it.
        if (which.start (juce::String ("which ") + tool) && which.readAllProcessOutput().trim().isNotEmpty())
            return true;
    }
    return false;
}

juce::FileChooserDialogBox* openChooserDialog()
{
    // The messages are pumped first so a chooser opened asynchronously is already on the desktop.
    // The first FileChooserDialogBox found is returned.
    pumpMessages();
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            return dialog;
    return nullptr;
}

juce::FileBrowserComponent* browserIn (juce::Component& component)
{
    // Depth-first search that checks the component itself before its children, returning the first
    // browser found or null.
    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&component))
        return browser;
    for (auto* child : component.getChildren())
        if (auto* browser = browserIn (*child))
            return browser;
    return nullptr;
}
} // namespace editor_test
