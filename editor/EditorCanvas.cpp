#include "editor/EditorCanvas.h"

namespace
{
// Tab and Shift-Tab still move through the controls; only the default is the canvas.
struct CanvasFocusTraverser : juce::KeyboardFocusTraverser
{
    explicit CanvasFocusTraverser (juce::Component& owner) : canvas (owner) {}

    // Inside something that takes keys (an overlay, its list or field) there
    // is no default: the framework then hands the focus up to that component.
    juce::Component* getDefaultComponent (juce::Component* pressed) override
    {
        for (auto* c = pressed; c != nullptr && c != &canvas; c = c->getParentComponent())
            if (c != pressed && c->getWantsKeyboardFocus())
                return nullptr;

        return &canvas;
    }

    juce::Component& canvas;
};
} // namespace

EditorCanvas::EditorCanvas()
{
    setWantsKeyboardFocus (true);
}

std::unique_ptr<juce::ComponentTraverser> EditorCanvas::createKeyboardFocusTraverser()
{
    return std::make_unique<CanvasFocusTraverser> (*this);
}
