#include "editor/EditorCanvas.h"

namespace
{
// Tab and Shift-Tab still move through the controls; only the default is the canvas.
struct CanvasFocusTraverser : juce::KeyboardFocusTraverser
{
    explicit CanvasFocusTraverser (juce::Component& owner) : canvas (owner) {}

    juce::Component* getDefaultComponent (juce::Component*) override { return &canvas; }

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
