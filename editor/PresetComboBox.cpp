/*
 * With onPopupRequest set, the request replaces the framework drop-down; otherwise the standard
 * menu opens.
 */
#include "editor/PresetComboBox.h"

void PresetComboBox::showPopup()
{
    if (! onPopupRequest)
    {
        juce::ComboBox::showPopup();
        return;
    }

    onPopupRequest();
    hidePopup();
}
