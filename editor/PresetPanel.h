#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// One row of a preset list: the preset's name and its index in the store's
// combined list.
struct PresetListEntry
{
    juce::String name;
    int index = -1;
};

// The preset browser that opens under the preset box: a System list (factory
// presets) and a User list, one shown at a time. It covers the whole canvas so
// that a click anywhere outside its panel dismisses it; it reports choices and
// dismissals and leaves closing to its owner, which clears the handlers then.
class PresetPanel : public juce::Component,
                    public juce::ListBoxModel
{
public:
    static constexpr int rowHeight = 24;

    PresetPanel (std::vector<PresetListEntry> systemEntries, std::vector<PresetListEntry> userEntries,
                 int currentIndex, bool showUser);

    // The preset box's bounds on the canvas and the lowest y the panel may reach.
    void setAnchor (juce::Rectangle<int> anchorBounds, int lowestY);
    void showList (bool user);

    bool isShowingUser() const { return showingUser; }
    juce::Rectangle<int> getPanelBounds() const { return panelBounds; }
    juce::TextButton& getSystemButton() { return systemButton; }
    juce::TextButton& getUserButton() { return userButton; }
    juce::ListBox& getList() { return list; }

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;

    void mouseDown (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void resized() override;

    std::function<void (int)> onPresetChosen;
    std::function<void()> onDismiss;
    std::function<void (bool)> onTabChanged;

private:
    const std::vector<PresetListEntry>& shownEntries() const;
    void choose (int row);
    void dismiss();

    std::vector<PresetListEntry> systemEntries;
    std::vector<PresetListEntry> userEntries;
    int currentIndex;
    bool showingUser = false;
    juce::TextButton systemButton { "System" };
    juce::TextButton userButton { "User" };
    juce::ListBox list { "presets", this };
    juce::Rectangle<int> anchor;
    int bottomLimit = 0;
    juce::Rectangle<int> panelBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPanel)
};
