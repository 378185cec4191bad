/*
 * Builds a modal prompt from buttons and text fields added after construction, lays them out in a
 * panel centred on its parent, and turns button clicks, Return, Escape and clicks outside the
 * panel into one result code. Every result goes through report, which calls a copy of onResult, so
 * the owner may dismiss and clear the dialog from inside the handler. Controls added once the
 * dialog has a parent are laid out at once; before that, layout waits for the bounds set when it
 * is parented.
 */
#include "editor/InlineDialog.h"

#include "editor/ThemePalette.h"

InlineDialog::InlineDialog (const juce::String& titleText, const juce::String& messageText)
    : title (titleText), message (messageText)
{
    // Focus lets keyPressed see Escape, Return and Tab while no field holds the keys.
    setWantsKeyboardFocus (true);
    setAlwaysOnTop (true);
    // It covers the page: Tab and Shift-Tab go round its own controls only.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setInterceptsMouseClicks (true, true);
}

// With no handler set, a result goes nowhere.
void InlineDialog::report (int resultCode)
{
    // A copy: the handler may dismiss the dialog, which clears onResult.
    if (auto handler = onResult)
        handler (resultCode, this);
}

// With no buttons, Return reports nothing, whether it comes from the dialog or from a field.
void InlineDialog::reportFirstButton()
{
    if (! buttons.empty())
        report (buttons.front()->code);
}

void InlineDialog::addButton (const juce::String& text, int resultCode)
{
    auto entry = std::make_unique<ResultButton>();
    entry->code = resultCode;
    entry->button.setButtonText (text);
    entry->button.onClick = [this, resultCode] { report (resultCode); };
    addAndMakeVisible (entry->button);
    buttons.push_back (std::move (entry));

    // Without a parent the size is still unknown, so layout is left until parentHierarchyChanged
    // gives the dialog its bounds.
    if (getParentComponent() != nullptr)
        resized();
}

void InlineDialog::addTextField (const juce::String& name, const juce::String& initialText, const juce::String& labelText)
{
    const auto& palette = *currentPalette;
    auto field = std::make_unique<TextField>();
    field->name = name;

    field->label.setText (labelText, juce::dontSendNotification);
    field->label.setColour (juce::Label::textColourId, palette[6].withMultipliedAlpha (0.85f));

    auto& editor = field->editor;
    editor.setMultiLine (false);
    editor.setColour (juce::TextEditor::backgroundColourId, palette[7]);
    editor.setColour (juce::TextEditor::textColourId, palette[6]);
    editor.setColour (juce::TextEditor::outlineColourId, palette[4]);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, palette[4]);
    editor.setColour (juce::CaretComponent::caretColourId, palette[6]);
    // Text takes the colour it is inserted with: set it after the colours.
    editor.setText (initialText, true);
    // Return in a single-line field gives the same result as Return on the dialog: the first
    // button's code.
    editor.onReturnKey = [this] { reportFirstButton(); };
    // The text editor consumes Escape itself; it still cancels the dialog.
    editor.onEscapeKey = [this] { report (0); };

    addAndMakeVisible (field->label);
    addAndMakeVisible (editor);
    fields.push_back (std::move (field));

    if (getParentComponent() != nullptr)
        resized();
}

juce::String InlineDialog::getFieldText (const juce::String& name) const
{
    if (auto* editor = getTextEditor (name))
        return editor->getText();

    return {};
}

// Linear search by name; with duplicate names the first added field wins, and an unknown name
// gives null.
juce::TextEditor* InlineDialog::getTextEditor (const juce::String& name) const
{
    for (const auto& field : fields)
        if (field->name == name)
            return &field->editor;

    return nullptr;
}

// The first button with that code, or null, in which case setButtonColour does nothing.
juce::TextButton* InlineDialog::getButton (int resultCode) const
{
    for (const auto& entry : buttons)
        if (entry->code == resultCode)
            return &entry->button;

    return nullptr;
}

void InlineDialog::setButtonColour (int resultCode, juce::Colour colour)
{
    if (auto* button = getButton (resultCode))
    {
        button->setColour (juce::TextButton::textColourOffId, colour);
        button->setColour (juce::TextButton::textColourOnId, colour);
    }
}

void InlineDialog::setMessageBold (bool shouldBeBold)
{
    messageBold = shouldBeBold;
    repaint();
}

// Presses on the panel surface that miss every child land here too and are ignored; only presses
// outside the panel cancel with 0.
void InlineDialog::mouseDown (const juce::MouseEvent& event)
{
    if (! panelBounds.contains (event.getPosition()))
        report (0);
}

// Bounds are taken only when the hierarchy changes; this method does not follow a later resize of
// the parent.
void InlineDialog::parentHierarchyChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void InlineDialog::paint (juce::Graphics& g)
{
    const auto& palette = *currentPalette;
    const auto panel = panelBounds.toFloat();

    g.setColour (palette[1]);
    g.fillRoundedRectangle (panel, 8.0f);
    g.setColour (palette[2]);
    g.drawRoundedRectangle (panel, 8.0f, 1.5f);

    // Text is inset 16 px on each side. The title fills 16 to 46 px below the panel top and the
    // message 46 to 64 px, which is why resized starts the fields at 46 or 70.
    const auto textWidth = panelBounds.getWidth() - 32;
    g.setColour (palette[6]);
    g.setFont (juce::Font (juce::FontOptions (17.0f, juce::Font::bold)));
    g.drawText (title, panelBounds.getX() + 16, panelBounds.getY() + 16, textWidth, 30,
                juce::Justification::centredLeft, true);

    if (message.isNotEmpty())
    {
        g.setColour (palette[6].withMultipliedAlpha (0.85f));
        g.setFont (juce::Font (juce::FontOptions (13.0f, messageBold ? juce::Font::bold : juce::Font::plain)));
        g.drawText (message, panelBounds.getX() + 16, panelBounds.getY() + 46, textWidth, 18,
                    juce::Justification::centredLeft, true);
    }
}

bool InlineDialog::keyPressed (const juce::KeyPress& key)
{
    // Holding the keys itself (it has no field), it hands Tab and Shift-Tab to
    // its own buttons: the framework would look beyond it, on the page.
    if (key.getKeyCode() == juce::KeyPress::tabKey && hasKeyboardFocus (false))
    {
        // The focusable children in traversal order: Tab goes to the first, Shift-Tab to the last.
        const auto controls = juce::KeyboardFocusTraverser().getAllComponents (this);
        if (! controls.empty())
            (key.getModifiers().isShiftDown() ? controls.back() : controls.front())->grabKeyboardFocus();
        return true;
    }

    // Tab was handled above, so any other key with Shift, Ctrl or Alt passes on; Shift-Escape does
    // not cancel.
    if (key.getModifiers().isShiftDown() || key.getModifiers().isCtrlDown() || key.getModifiers().isAltDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        report (0);
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        // Returning false lets Return travel on to the parents when there is nothing to report.
        if (buttons.empty() || ! onResult)
            return false;

        reportFirstButton();
        return true;
    }

    return false;
}

void InlineDialog::resized()
{
    const auto numButtons = (int) buttons.size();
    // Example: a message, two fields and three buttons give a content height of 70 + 104 = 174, a
    // panel height of 218 and a width of max(340, 292) = 340. Four buttons widen the panel to 382.
    const auto contentHeight = (message.isNotEmpty() ? 70 : 46) + 52 * (int) fields.size();
    const auto panelWidth = numButtons > 0 ? juce::jmax (340, 90 * numButtons + 22) : 340;
    const auto panelHeight = contentHeight + 44;

    // Centred in the dialog's own area, which is the parent's whole area.
    panelBounds = { getLocalBounds().getX() + getWidth() / 2 - panelWidth / 2, (getHeight() - panelHeight) / 2,
                    panelWidth, panelHeight };

    auto y = panelBounds.getY() + (message.isNotEmpty() ? 70 : 46);
    for (auto& field : fields)
    {
        field->label.setBounds (panelBounds.getX() + 16, y, panelWidth - 32, 18);
        field->editor.setBounds (panelBounds.getX() + 16, y + 18, panelWidth - 32, 28);
        y += 52;
    }

    // Buttons are 80 px wide and 10 px apart, right-aligned 16 px in from the panel edge and 44 px
    // up from its bottom. With three buttons the row is 260 px wide and starts 276 px left of the
    // panel's right edge.
    auto x = panelBounds.getRight() - 16 - (80 * numButtons + 10 * (numButtons - 1));
    for (auto& entry : buttons)
    {
        entry->button.setBounds (x, panelBounds.getBottom() - 44, 80, 28);
        x += 90;
    }

    // Each layout while showing moves the focus to the first field, even if another field held it.
    if (! fields.empty() && isShowing())
        fields.front()->editor.grabKeyboardFocus();
}
