#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The editor's logical canvas, which holds the pages, the preset row and the
// overlays. Where the framework would hand the keyboard focus to the first
// control of a page (a click on something that takes no keys, such as a grid
// step; an overlay closing; a page coming to the front), the canvas takes it
// instead, so that a Return or Space presses nothing the user did not choose.
// A control that takes keys still takes them when it is clicked, and so does
// an overlay when a part of it that takes none is pressed.
class EditorCanvas : public juce::Component
{
public:
    EditorCanvas();

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorCanvas)
};
