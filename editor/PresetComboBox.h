#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The preset box: a click asks its owner to open the preset panel instead of
// the framework's drop-down menu.
class PresetComboBox : public juce::ComboBox
{
public:
    void showPopup() override;

    std::function<void()> onPopupRequest;
};
