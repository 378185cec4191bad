#include "editor/GestureShield.h"

#include <algorithm>

namespace
{
// How often a press the shield holds is looked at, for a release that reached
// no component: the framework still sees it end.
constexpr int pressCheckMilliseconds = 20;

int clickCount()
{
    return juce::Desktop::getInstance().getMouseButtonClickCounter();
}

bool anySourceHeld()
{
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            return true;

    return false;
}
} // namespace

GestureShield::GestureShield()
{
    setAlwaysOnTop (true);
    setVisible (false);
}

GestureShield::~GestureShield()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (&presses);
    judging = false;
    swallowedSource.reset();
    leaveModalState();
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
        watchedCanvas->removeMouseListener (&presses);

    watchedCanvas = canvas;
    if (canvas != nullptr)
        canvas->addMouseListener (&presses, true);
}

//==============================================================================
void GestureShield::PressWatcher::mouseDown (const juce::MouseEvent& event)
{
    // The desktop's listeners also hear presses in other windows, and the
    // blocked press the shield swallows: neither reached the canvas.
    const auto* canvas = shield.watchedCanvas.getComponent();
    const auto* pressed = event.eventComponent;
    if (canvas == nullptr || (pressed != canvas && ! canvas->isParentOf (pressed)) || shield.swallowedSource == event.source)
        return;

    forget (event.source);
    heardDown.emplace_back (event.source, event.source.getLastMouseDownTime());
    startTimer (pressCheckMilliseconds);
}

void GestureShield::PressWatcher::mouseUp (const juce::MouseEvent& event)
{
    forget (event.source);

    if (shield.swallowedSource == event.source)
        shield.endSwallow();
}

bool GestureShield::PressWatcher::anyPressOnItsWay() const
{
    for (const auto& [source, pressed] : heardDown)
        if (pressed == source.getLastMouseDownTime())
            return true;

    return false;
}

void GestureShield::PressWatcher::forget (const juce::MouseInputSource& source)
{
    heardDown.erase (std::remove_if (heardDown.begin(), heardDown.end(),
                                     [&source] (const auto& press) { return press.first == source; }),
                     heardDown.end());
}

// Never inside a release's own handling, where the button is already up but
// the canvas has yet to hear it: once the framework sees the button up
// here, the press is over.
void GestureShield::PressWatcher::timerCallback()
{
    heardDown.erase (std::remove_if (heardDown.begin(), heardDown.end(), [] (const auto& press)
                                     { return ! press.first.isDragging() || press.second != press.first.getLastMouseDownTime(); }),
                     heardDown.end());

    if (heardDown.empty())
        stopTimer();
}

//==============================================================================
void GestureShield::overlayOpened()
{
    arm();
}

void GestureShield::overlayClosed()
{
    // While a swallowed press is held nothing the pointer does reaches an
    // overlay: the close was a key's.
    if (! swallowedSource.has_value() && closedByAPress())
        arm();
    else
        disarm();
}

bool GestureShield::closedByAPress() const
{
    return anySourceHeld() || presses.anyPressOnItsWay();
}

// However long the open or the close took: the next press is judged by its
// own time, whenever the queue delivers it.
void GestureShield::arm()
{
    armed = true;
    armedAtClick = clickCount();

    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    setVisible (true);
    toFront (false);
}

void GestureShield::disarm()
{
    armed = false;
    settle();
}

void GestureShield::settle()
{
    if (judging || swallowedSource.has_value())
        return;

    stopTimer();
    if (! armed)
        setVisible (false);
}

//==============================================================================
// The framework asks this while it looks for the component under a new press,
// before it registers the press (the native window has set the button held,
// no source holds it yet). The shield never takes a press itself; it becomes
// modal for this one, so that the framework asks it once more, with the press
// registered.
bool GestureShield::hitTest (int, int)
{
    if (swallowedSource.has_value() && swallowedPressHasEnded())
        endSwallow();

    const bool pressOnItsWay = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() && ! anySourceHeld();

    // Another modal component (a menu, a file chooser) keeps its own say.
    if (armed && pressOnItsWay && ! judging && getCurrentlyModalComponent() == nullptr)
    {
        judging = true;
        clicksBeforeJudging = clickCount();
        enterModalState (false);
        startTimer (pressCheckMilliseconds);
    }

    return false;
}

bool GestureShield::canModalEventBeSentToComponent (const juce::Component* target)
{
    if (passingKeys)
        return true;

    if (judging && clickCount() != clicksBeforeJudging)
        judge (target);

    // While dragging, the source keeps the component its press went to.
    return ! (swallowedSource.has_value() && target == swallowedSource->getComponentUnderMouse());
}

// A blocked press is swallowed: no beep, no window brought forward.
void GestureShield::inputAttemptWhenModal() {}

// The first press after the overlay changed settles it, either way. A press
// that continues the click is swallowed until it ends; any other goes on at
// once, with nothing modal.
void GestureShield::judge (const juce::Component* target)
{
    judging = false;
    const bool first = armed && clickCount() == armedAtClick + 1;
    armed = false;

    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        if (! source.isDragging() || source.getComponentUnderMouse() != target)
            continue;

        if (first && source.getNumberOfMultipleClicks() > 1)
        {
            swallowedSource = source;
            // Only the desktop's listeners hear a blocked release.
            juce::Desktop::getInstance().addGlobalMouseListener (&presses);
            return;
        }
        break;
    }

    leaveModalState();
    settle();
}

// The press ends when the framework sees it released, whether or not its
// release reached a component; with its component gone, or the editor hidden,
// nothing is left to block.
bool GestureShield::swallowedPressHasEnded() const
{
    return ! swallowedSource->isDragging() || swallowedSource->getComponentUnderMouse() == nullptr || ! isShowing();
}

void GestureShield::endSwallow()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (&presses);
    swallowedSource.reset();
    leaveModalState();
    settle();
}

void GestureShield::leaveModalState()
{
    if (isCurrentlyModal (false))
        exitModalState (0);
}

void GestureShield::timerCallback()
{
    // A press looked for but never registered, or never asked about.
    if (judging)
    {
        judging = false;
        if (clickCount() != clicksBeforeJudging)
            armed = false;
        leaveModalState();
    }

    if (swallowedSource.has_value() && swallowedPressHasEnded())
        endSwallow();

    settle();
}

//==============================================================================
// Keys reach the shield only through its modal state, when the swallowed
// press lies on the component with the keyboard focus: they go there.
bool GestureShield::keyPressed (const juce::KeyPress& key)
{
    return passToTheFocus ([&key] (juce::ComponentPeer& peer) { peer.handleKeyPress (key); });
}

bool GestureShield::keyStateChanged (bool isKeyDown)
{
    return passToTheFocus ([isKeyDown] (juce::ComponentPeer& peer) { peer.handleKeyUpOrDown (isKeyDown); });
}

bool GestureShield::passToTheFocus (const std::function<void (juce::ComponentPeer&)>& deliver)
{
    auto* peer = getPeer();
    if (passingKeys || peer == nullptr)
        return false;

    const juce::ScopedValueSetter<bool> passing (passingKeys, true);
    deliver (*peer);
    return true;
}
