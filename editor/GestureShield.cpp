#include "editor/GestureShield.h"

namespace
{
juce::MouseInputSource mainMouse()
{
    return juce::Desktop::getInstance().getMainMouseSource();
}
} // namespace

GestureShield::GestureShield()
{
    setAlwaysOnTop (true);
    setVisible (false);
}

GestureShield::~GestureShield()
{
    if (judging)
        juce::Desktop::getInstance().removeGlobalMouseListener (&pressEnds);

    if (isCurrentlyModal (false))
        exitModalState (0);

    watch (nullptr);
}

void GestureShield::parentHierarchyChanged()
{
    watch (getParentComponent());
}

void GestureShield::watch (juce::Component* canvas)
{
    if (watchedCanvas == canvas)
        return;

    if (watchedCanvas != nullptr)
        watchedCanvas->removeMouseListener (&releases);

    watchedCanvas = canvas;
    if (canvas != nullptr)
        canvas->addMouseListener (&releases, true);
}

void GestureShield::overlayOpened()
{
    arm();
}

void GestureShield::overlayClosed()
{
    // isDragging: a button is held.
    const auto mouse = mainMouse();
    if (mouse.isDragging() || releases.lastReleasedPress != mouse.getLastMouseDownTime())
        arm();
    else
        disarm();
}

// However long the open or the close took: the next press is judged by its
// own time, whenever the queue delivers it.
void GestureShield::arm()
{
    armed = true;
    armedAtClick = juce::Desktop::getInstance().getMouseButtonClickCounter();

    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    setVisible (true);
    toFront (false);
}

void GestureShield::disarm()
{
    armed = false;
    if (! judging)
        setVisible (false);
}

// The framework asks this while it looks for the component under a new press,
// before it registers the press (the native window has set the button held).
// The shield never takes a press itself; it becomes modal for this one, so
// that the framework asks it once more, with the press registered.
bool GestureShield::hitTest (int, int)
{
    const bool pressOnItsWay = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() && ! mainMouse().isDragging();

    // Another modal component (a menu, a file chooser) keeps its own say.
    if (armed && pressOnItsWay && ! judging && getCurrentlyModalComponent() == nullptr)
    {
        judging = true;
        juce::Desktop::getInstance().addGlobalMouseListener (&pressEnds);
        enterModalState (false);
    }

    return false;
}

bool GestureShield::canModalEventBeSentToComponent (const juce::Component*)
{
    judgePress();
    return ! swallowing;
}

// A blocked press is swallowed: no beep, no window brought forward.
void GestureShield::inputAttemptWhenModal() {}

void GestureShield::judgePress()
{
    const auto mouse = mainMouse();
    const auto click = juce::Desktop::getInstance().getMouseButtonClickCounter();
    if (! judging || ! mouse.isDragging() || click == judgedClick)
        return;

    // The first press after the overlay changed settles it, either way.
    judgedClick = click;
    swallowing = armed && click == armedAtClick + 1 && mouse.getNumberOfMultipleClicks() > 1;
    armed = false;
}

void GestureShield::endPress()
{
    releases.lastReleasedPress = mainMouse().getLastMouseDownTime();
    swallowing = false;
    judging = false;
    juce::Desktop::getInstance().removeGlobalMouseListener (&pressEnds);

    if (isCurrentlyModal (false))
        exitModalState (0);

    if (! armed)
        setVisible (false);
}
