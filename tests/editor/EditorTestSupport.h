// Helpers shared by the editor tests: editors built as a host builds them,
// mouse gestures as the framework delivers them, and the message loop.
#pragma once

#include "EngineTestSupport.h"
#include "editor/BrindleAudioProcessorEditor.h"
#include "editor/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace editor_test
{
using engine_test::makeProcessor;
using engine_test::setParameter;

// Deletes an editor as a host's wrapper does: the processor forgets it first.
struct EditorCloser
{
    void operator() (juce::AudioProcessorEditor* editor) const
    {
        if (editor == nullptr)
            return;

        editor->processor.editorBeingDeleted (editor);
        delete editor;
    }
};

using OpenEditor = std::unique_ptr<juce::AudioProcessorEditor, EditorCloser>;

inline OpenEditor openEditor (juce::AudioProcessor& processor)
{
    return OpenEditor (processor.createEditorIfNeeded());
}

// A processor with its editor, created and deleted through the processor as a
// host does.
struct EditorFixture
{
    explicit EditorFixture (bool standalone = false)
        : processor (makeProcessor (standalone))
    {
        reopenEditor();
    }

    ~EditorFixture()
    {
        closeEditor();
    }

    void closeEditor()
    {
        EditorCloser() (editor);
        editor = nullptr;
    }

    void reopenEditor()
    {
        closeEditor();
        editor = dynamic_cast<BrindleAudioProcessorEditor*> (processor->createEditorIfNeeded());
        editor->setVisible (true); // as a host's window shows it
    }

    std::unique_ptr<BrindleAudioProcessor> processor;
    BrindleAudioProcessorEditor* editor = nullptr;
};

inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::Point<float> mouseDownPosition, int clicks = 1, bool dragged = false,
                                    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, mouseDownPosition, now, clicks, dragged);
}

// A press and release at one point, as a click reaches the component.
inline void click (juce::Component& component, juce::Point<float> position,
                   juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    component.mouseDown (mouseEvent (component, position, position, 1, false, modifiers));
    component.mouseUp (mouseEvent (component, position, position, 1, false, modifiers.withoutMouseButtons()));
}

inline void click (juce::Component& component)
{
    click (component, component.getLocalBounds().getCentre().toFloat());
}

// A press, one drag event per point, and a release at the last point.
inline void drag (juce::Component& component, juce::Point<float> from, std::initializer_list<juce::Point<float>> path)
{
    component.mouseDown (mouseEvent (component, from, from));
    auto last = from;
    for (auto point : path)
    {
        component.mouseDrag (mouseEvent (component, point, from, 1, true));
        last = point;
    }
    component.mouseUp (mouseEvent (component, last, from, 1, true, {}));
}

inline void pumpMessages (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until nothing is modal, for at most a second (a
// slow build runs its timers late): whether nothing is.
inline bool nothingModalSoon()
{
    for (int waited = 0; juce::Component::getNumCurrentlyModalComponents() > 0; waited += 10)
    {
        if (waited >= 1000)
            return false;
        pumpMessages (10);
    }
    return true;
}

// Timer ticks, run by hand.
void tick (juce::Timer& timer, int count = 1);

// Ticks the editor until the message on the strip (the welcome, at first) has
// run out, so that the strip shows only what the test makes a page post.
void letMessageRunOut (BrindleAudioProcessorEditor& editor);

// Shows one of the editor's pages and lets the last message run out.
template <typename Page>
Page& showPage (BrindleAudioProcessorEditor& editor, Page& page)
{
    for (int index = 0; index < editor.tabs.getNumTabs(); ++index)
        if (editor.tabs.getTabContentComponent (index) == &page)
            editor.tabs.setCurrentTabIndex (index);

    letMessageRunOut (editor);
    return page;
}

// What the message strip shows, and in which colour.
juce::String shown (const BrindleAudioProcessorEditor& editor);
juce::Colour shownColour (const BrindleAudioProcessorEditor& editor);

// A message as it is posted with the help text of its key.
juce::String withHelp (const juce::String& text, const char* helpKey);

// The theme as the settings file on disk holds it (-1: none).
int storedTheme();

// A parameter's plain value, as the engine reads it.
float parameterValue (BrindleAudioProcessor& processor, const juce::String& id);

// A press and release on a stepper's child ("-" 0, value 1, "+" 2), as the
// framework delivers it: to the child and to the stepper listening to it.
void pressStepper (StepperControl& stepper, int child, int clicks = 1);

// Records every area repainted inside a visible component while it lives: the
// framework hands each repaint of a visible descendant up to the ancestors'
// cached images, and the component owns the recorder that stands in for one.
// Painting is left to the component.
struct RepaintProbe
{
    explicit RepaintProbe (juce::Component& target) : component (target)
    {
        component.setCachedComponentImage (new Recorder (*this));
        clear(); // attaching repaints the whole component once
    }

    ~RepaintProbe()
    {
        component.setCachedComponentImage (nullptr);
    }

    juce::Rectangle<int> total() const { return areas.getBounds(); }
    bool nothing() const { return areas.isEmpty(); }
    void clear() { areas.clear(); }

    juce::Component& component;
    juce::RectangleList<int> areas;

private:
    struct Recorder : juce::CachedComponentImage
    {
        explicit Recorder (RepaintProbe& owner) : probe (owner) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { probe.areas.add (probe.component.getLocalBounds()); return false; }
        bool invalidate (const juce::Rectangle<int>& area) override { probe.areas.add (area); return false; }
        void releaseResources() override {}
        RepaintProbe& probe;
    };
};

// Puts a component's top level in a window on the (virtual) display and moves
// the real mouse source over it through the window's peer, so that hover and
// button-down checks see what a user's pointer would do.
void forgiveXErrors();

struct PointerOnScreen
{
    explicit PointerOnScreen (juce::Component& component) : top (*component.getTopLevelComponent())
    {
        forgiveXErrors();
        top.addToDesktop (0);
        top.setVisible (true);
        pumpMessages (50); // the window settles on the display
    }

    ~PointerOnScreen()
    {
        send (juce::Point<float> (-100.0f, -100.0f), {});
        top.removeFromDesktop();
    }

    void moveTo (juce::Component& target, juce::Point<float> local)
    {
        send (top.getLocalPoint (&target, local), {});
    }

    // A press, a drag with the button held and the release, as the window
    // delivers them: the framework finds the component and sends it its events.
    void press (juce::Component& target, juce::Point<float> local)
    {
        moveTo (target, local);
        send (top.getLocalPoint (&target, local), juce::ModifierKeys::leftButtonModifier);
    }

    void dragTo (juce::Component& target, juce::Point<float> local)
    {
        send (top.getLocalPoint (&target, local), juce::ModifierKeys::leftButtonModifier);
    }

    void release (juce::Component& target, juce::Point<float> local)
    {
        send (top.getLocalPoint (&target, local), {});
    }

    // A click, and a double-click with the pause between its clicks that a
    // hand makes (the loop runs in between, as it does for a real pointer).
    void click (juce::Component& target, juce::Point<float> local)
    {
        press (target, local);
        release (target, local);
    }

    // The target may be gone after the first click: both go to where it was.
    // The second press comes 120 ms after the first, by the hand's clock.
    void doubleClick (juce::Component& target, juce::Point<float> local)
    {
        const auto at = holdSecondClick (target, local);
        letTimePass (60);
        send (at, {}, now());
    }

    // A double-click whose second press is still held: returns where it is,
    // in the window, for the release.
    juce::Point<float> holdSecondClick (juce::Component& target, juce::Point<float> local)
    {
        const auto at = top.getLocalPoint (&target, local);
        const auto first = now();
        clickStamped (at, first);
        pumpMessages (40);
        letTimePass ((int) std::max<juce::int64> (0, first + 120 - now())); // what follows comes later
        send (at, juce::ModifierKeys::leftButtonModifier, first + 120);
        return at;
    }

    // A click whose press the hand made at pressTime and released 60 ms later,
    // whenever the queue delivers it: a click that waited while a slow handler ran.
    void clickStamped (juce::Point<float> positionInTop, juce::int64 pressTime)
    {
        send (positionInTop, {}, pressTime);
        send (positionInTop, juce::ModifierKeys::leftButtonModifier, pressTime);
        send (positionInTop, {}, pressTime + 60);
    }

    // The hand's clock, which stamps the events: the wall clock, shifted by
    // the time let pass without waiting and by any offset set (the framework
    // stamps events with the display server's clock, which need not agree).
    juce::int64 now() const { return juce::Time::currentTimeMillis() + clockOffset; }
    void letTimePass (int milliseconds) { clockOffset += milliseconds; }
    juce::int64 clockOffset = 0;

    // A key as the window delivers it: to the component with the keyboard
    // focus and on up its parents until one uses it.
    void pressKey (const juce::KeyPress& key)
    {
        if (auto* peer = top.getPeer())
        {
            peer->handleKeyUpOrDown (true);
            peer->handleKeyPress (key);
            peer->handleKeyUpOrDown (false);
        }
    }

    // On X11 the hover checks read the real pointer, so it is warped there too.
    // The buttons held are set first, as the native window does.
    void send (juce::Point<float> positionInTop, juce::ModifierKeys modifiers)
    {
        send (positionInTop, modifiers, now());
    }

    void send (juce::Point<float> positionInTop, juce::ModifierKeys modifiers, juce::int64 time)
    {
        juce::Desktop::setMousePosition (top.localPointToGlobal (positionInTop).roundToInt());
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons()
                                                   .withFlags (modifiers.getRawFlags());

        if (auto* peer = top.getPeer())
            peer->handleMouseEvent (type, positionInTop, modifiers, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time);
    }

    juce::Component& top;
    // The hand: a mouse, a pen or a finger, each a source of its own.
    juce::MouseInputSource::InputSourceType type = juce::MouseInputSource::InputSourceType::mouse;
};

// Slider values set with the pointer on the slider, each after moving it
// elsewhere so that the value asked for is a change: the strip must show the
// slider's value hint.
struct ValueHintCase
{
    juce::Slider& control;
    double value;
    const char* text;
    const char* helpKey;
};

void expectValueHints (BrindleAudioProcessorEditor& editor, PointerOnScreen& pointer,
                       std::initializer_list<ValueHintCase> cases);

// Every visible child of a page sits inside its panel (panelOf names the
// panel from the child's bounds) and on no other visible child.
void expectChildrenInPanelsApart (juce::Component& page,
                                  const std::function<juce::Rectangle<int> (juce::Rectangle<int>)>& panelOf);

// Pixel colour of a component painted at scale 1, for checks on what is drawn.
inline juce::Image paintToImage (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// Whether any pixel of the image (or of an area of it) has exactly this colour.
bool containsColour (const juce::Image& image, juce::Colour colour);
bool containsColour (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area);

// Files for the sample-load tests, in a temporary folder deleted with them: one
// exactly at the 50 MB decoded limit, one a frame over it, one that is no
// audio, a short stereo file and one the decoder cannot step through. The two at the limit are large: tests write them once per suite.
struct SampleLoadFiles
{
    explicit SampleLoadFiles (const juce::String& folderPrefix);
    ~SampleLoadFiles();

    juce::File folder;
    juce::File atLimit = folder.getChildFile ("AtLimit.wav");
    juce::File oneOver = folder.getChildFile ("OneOver.wav");
    juce::File notAudio = folder.getChildFile ("Broken.wav");
    juce::File stereo = folder.getChildFile ("stereo.wav");
    juce::File tooWide = folder.getChildFile ("2881 channels.wav"); // a frame larger than the decoder reads at once
};

// A test suite on a page that loads samples: the files are written once for the
// suite, and every test gets a new processor and editor.
template <typename Files>
class SampleLoadTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { files = new Files(); }
    static void TearDownTestSuite() { delete files; }

    BrindleAudioProcessorEditor& editor() { return *fixture.editor; }
    DrumProcessor& drum() { return fixture.processor->drumProcessor; }

    static inline Files* files = nullptr;
    EditorFixture fixture;
};

// The framework's own file chooser window. It opens only where the desktop has
// no dialog tool (zenity, kdialog) that the framework would run instead.
bool desktopHasDialogTool();
juce::FileChooserDialogBox* openChooserDialog(); // after pumping messages; null when none is open
juce::FileBrowserComponent* browserIn (juce::Component& component);
} // namespace editor_test
