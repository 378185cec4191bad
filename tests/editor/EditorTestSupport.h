// Helpers shared by the editor tests: editors built as a host builds them,
// mouse gestures as the framework delivers them, and the message loop.
#pragma once

#include "EngineTestSupport.h"
#include "editor/BrindleAudioProcessorEditor.h"
#include "editor/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace editor_test
{
using engine_test::makeProcessor;
using engine_test::setParameter;

// A processor with its editor, created and deleted through the processor as a
// host does.
struct EditorFixture
{
    explicit EditorFixture (bool standalone = false)
        : processor (makeProcessor (standalone)),
          editor (dynamic_cast<BrindleAudioProcessorEditor*> (processor->createEditorIfNeeded()))
    {
        editor->setVisible (true); // as a host's window shows it
    }

    ~EditorFixture()
    {
        closeEditor();
    }

    void closeEditor()
    {
        delete editor;
        editor = nullptr;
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

    // On X11 the hover checks read the real pointer, so it is warped there too.
    void send (juce::Point<float> positionInTop, juce::ModifierKeys modifiers)
    {
        juce::Desktop::setMousePosition (top.localPointToGlobal (positionInTop).roundToInt());

        if (auto* peer = top.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, positionInTop, modifiers,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    juce::Component& top;
};

// Pixel colour of a component painted at scale 1, for checks on what is drawn.
inline juce::Image paintToImage (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}
} // namespace editor_test
