/*
 * A two-tab preset browser that owns both lists and shows one of them through its own ListBox
 * model. The tab buttons and the Left and Right keys switch tabs through showList, which recolours
 * the tabs, reselects the current preset's row and lays the panel out again. Clicking a row or
 * pressing Return reports that entry's combined index through onPresetChosen; Escape or a press
 * outside the panel calls onDismiss. Placement follows the anchor given by setAnchor; until it is
 * set, the anchor is an empty rectangle at the origin.
 */
#include "editor/PresetPanel.h"

#include "editor/ThemePalette.h"

PresetPanel::PresetPanel (std::vector<PresetListEntry> systemList, std::vector<PresetListEntry> userList,
                          int current, bool showUser)
    : systemEntries (std::move (systemList)), userEntries (std::move (userList)), currentIndex (current)
{
    setWantsKeyboardFocus (true);
    setAlwaysOnTop (true);
    // It covers the page: Tab and Shift-Tab go round its own controls only.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setInterceptsMouseClicks (true, true);

    // The keys stay with the list, so Up, Down and Return keep working after a tab click.
    for (auto* button : { &systemButton, &userButton })
    {
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }
    systemButton.onClick = [this] { showList (false); };
    userButton.onClick = [this] { showList (true); };

    list.setRowHeight (rowHeight);
    list.setOutlineThickness (0);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));
    list.setMouseMoveSelectsRows (true);
    list.setRowSelectedOnMouseDown (false);
    addAndMakeVisible (list);

    // No handler can be set yet, so the initial tab is never reported through onTabChanged.
    showList (showUser);
}

const std::vector<PresetListEntry>& PresetPanel::shownEntries() const
{
    return showingUser ? userEntries : systemEntries;
}

void PresetPanel::setAnchor (juce::Rectangle<int> anchorBounds, int lowestY)
{
    anchor = anchorBounds;
    bottomLimit = lowestY;
    resized();
}

void PresetPanel::showList (bool user)
{
    showingUser = user;

    const auto& palette = *currentPalette;
    systemButton.setColour (juce::TextButton::buttonColourId, user ? palette[1] : palette[7]);
    userButton.setColour (juce::TextButton::buttonColourId, user ? palette[7] : palette[1]);
    for (auto* button : { &systemButton, &userButton })
    {
        button->setColour (juce::TextButton::textColourOffId, palette[6]);
        button->setColour (juce::TextButton::textColourOnId, palette[6]);
    }

    // The old selection is cleared before the row count changes; if the current preset is not in
    // this list, no row stays selected.
    list.deselectAllRows();
    list.updateContent();

    const auto& entries = shownEntries();
    for (size_t row = 0; row < entries.size(); ++row)
    {
        if (entries[row].index == currentIndex)
        {
            // Selected without scrolling; resized, called next, scrolls the row to the middle of
            // the list.
            list.selectRow ((int) row, true, true);
            break;
        }
    }

    // The row count decides the panel height, so each tab switch lays the panel out again.
    resized();
    repaint();

    if (onTabChanged)
        onTabChanged (user);
}

//==============================================================================
int PresetPanel::getNumRows()
{
    return (int) shownEntries().size();
}

void PresetPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    const auto& entries = shownEntries();
    // Rows outside the shown list draw nothing.
    if (row < 0 || row >= (int) entries.size())
        return;

    const auto& palette = *currentPalette;
    if (rowIsSelected)
        g.fillAll (palette[7]);

    const auto& entry = entries[(size_t) row];
    // Selection only fills the background; the current preset is marked by a bold font and its own
    // colour, whichever row is highlighted.
    const bool current = entry.index == currentIndex;
    g.setColour (current ? palette[5] : palette[6]);
    g.setFont (juce::Font (juce::FontOptions (15.0f, current ? juce::Font::bold : juce::Font::plain)));
    g.drawText (entry.name, 8, 0, width - 16, height, juce::Justification::centredLeft, true);
}

void PresetPanel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    choose (row);
}

void PresetPanel::returnKeyPressed (int row)
{
    choose (row);
}

void PresetPanel::choose (int row)
{
    // Copies: the owner clears the handlers when it closes the panel.
    const auto& entries = shownEntries();
    // An out-of-range row, such as -1 from Return with nothing selected, reports nothing.
    if (row >= 0 && row < (int) entries.size())
        if (auto chosen = onPresetChosen)
            chosen (entries[(size_t) row].index);
}

void PresetPanel::dismiss()
{
    if (auto dismissed = onDismiss)
        dismissed();
}

//==============================================================================
void PresetPanel::mouseDown (const juce::MouseEvent& event)
{
    // Presses on the panel surface outside the tabs and the list are ignored.
    if (! panelBounds.contains (event.getPosition()))
        dismiss();
}

void PresetPanel::parentHierarchyChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void PresetPanel::paint (juce::Graphics& g)
{
    const auto& palette = *currentPalette;
    const auto panel = panelBounds.toFloat();

    g.setColour (palette[1]);
    g.fillRoundedRectangle (panel, 6.0f);
    g.setColour (palette[2]);
    g.drawRoundedRectangle (panel, 6.0f, 1.5f);

    // Drawn over the list area whenever the shown list is empty.
    if (shownEntries().empty())
    {
        g.setColour (palette[9]);
        g.setFont (juce::Font (juce::FontOptions (15.0f)));
        g.drawText ("No user presets yet", list.getBounds(), juce::Justification::centred, true);
    }
}

bool PresetPanel::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    // Modified keys pass on to the parents.
    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return false;

    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        dismiss();
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::leftKey) || key.isKeyCode (juce::KeyPress::rightKey))
    {
        // Left shows System and Right shows User, even when that list is already shown, which
        // still reselects the row and calls onTabChanged.
        showList (key.isKeyCode (juce::KeyPress::rightKey));
        return true;
    }

    return false;
}

void PresetPanel::focusGained (FocusChangeType)
{
    // Focus given to the panel goes straight to the list, so arrow keys and Return reach the
    // ListBox.
    list.grabKeyboardFocus();
}

void PresetPanel::resized()
{
    const auto rows = getNumRows();
    const auto x = anchor.getX();
    const auto y = anchor.getBottom() + 4;
    const auto width = anchor.getWidth();
    // The 46 is 8 + 8 px of padding, the 24 px tabs and a 6 px gap. Example: ten rows, y = 100 and
    // a lowest y of 500 give min(400, 286) = 286. With zero or one row, or too little room, the
    // height is 70, which may reach below the lowest y.
    const auto height = juce::jmin (juce::jmax (bottomLimit - y, 70), rows <= 1 ? 70 : rowHeight * rows + 46);
    panelBounds = { x, y, width, height };

    const auto innerX = x + 8, innerY = y + 8;
    const auto innerWidth = juce::jmax (width - 16, 0);
    const auto innerHeight = juce::jmax (height - 16, 0);

    const auto tabHeight = juce::jmin (innerHeight, 24);
    // Example: an inner width of 200 gives two 97 px tabs with a 6 px gap; the jmin calls keep
    // very narrow panels from giving negative sizes.
    const auto buttonWidth = juce::jmin (innerWidth, (innerWidth - 6) / 2);
    const auto buttonGap = juce::jmin (innerWidth - buttonWidth, 6);
    systemButton.setBounds (innerX, innerY, buttonWidth, tabHeight);
    userButton.setBounds (innerX + buttonWidth + buttonGap, innerY, innerWidth - buttonWidth - buttonGap, tabHeight);

    const auto listGap = juce::jmin (innerHeight - tabHeight, 6);
    list.setBounds (innerX, innerY + tabHeight + listGap, innerWidth, innerHeight - tabHeight - listGap);

    // The current preset shows in the middle of the list.
    if (const auto row = list.getSelectedRow(); row >= 0)
    {
        auto& viewport = *list.getViewport();
        const auto visibleHeight = viewport.getMaximumVisibleHeight();
        // Centres the row, clamped to the scroll range. Example: row 10 with 120 px visible gives
        // 240 - 48 = 192; with 20 rows the limit is 480 - 120 = 360, so the top is 192.
        const auto top = juce::jlimit (0, juce::jmax (rowHeight * rows - visibleHeight, 0),
                                       rowHeight * row - (visibleHeight - rowHeight) / 2);
        viewport.setViewPosition (viewport.getViewPositionX(), top);
    }
}
