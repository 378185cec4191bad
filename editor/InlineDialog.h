#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// A modal prompt drawn inside the editor: it covers the whole canvas, draws one
// panel with a title, an optional message, labelled text fields and result
// buttons, and reports the chosen result. Escape and a click outside the panel
// give 0, Return the first button's code. It never removes itself: its owner
// does, from the result function, and clears that function when it does.
class InlineDialog : public juce::Component
{
public:
    InlineDialog (const juce::String& title, const juce::String& message);

    void addButton (const juce::String& text, int resultCode);
    void addTextField (const juce::String& name, const juce::String& initialText, const juce::String& labelText);
    juce::String getFieldText (const juce::String& name) const;
    void setButtonColour (int resultCode, juce::Colour colour);
    void setMessageBold (bool shouldBeBold);

    juce::Rectangle<int> getPanelBounds() const { return panelBounds; }
    juce::TextEditor* getTextEditor (const juce::String& name) const;
    juce::TextButton* getButton (int resultCode) const;

    std::function<void (int, InlineDialog*)> onResult;

    void mouseDown (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    struct TextField
    {
        juce::String name;
        juce::Label label;
        juce::TextEditor editor;
    };

    struct ResultButton
    {
        int code = 0;
        juce::TextButton button;
    };

    void report (int resultCode);
    void reportFirstButton();

    juce::String title;
    juce::String message;
    std::vector<std::unique_ptr<TextField>> fields;
    std::vector<std::unique_ptr<ResultButton>> buttons;
    bool messageBold = false;
    juce::Rectangle<int> panelBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineDialog)
};
