#include "editor/BrindleAudioProcessorEditor.h"

#include "plugin/BrindleAudioProcessor.h"

// The preset row's part of the editor: the box, its loads and the Save/Edit text.

void BrindleAudioProcessorEditor::refreshPresetBox()
{
    const auto previousText = presetBox.getText();
    presetBox.clear (juce::dontSendNotification);

    const auto& presets = processor.presetStore.allPresets;
    for (size_t index = 0; index < presets.size(); ++index)
        presetBox.addItem (presets[index].name, (int) index + 1);

    // The selection follows the preset's name, not its position.
    if (previousText.isNotEmpty() && previousText != "Preset")
    {
        for (size_t index = 0; index < presets.size(); ++index)
        {
            if (presets[index].name == previousText)
            {
                presetBox.setSelectedId ((int) index + 1, juce::dontSendNotification);
                break;
            }
        }
    }

    updateSaveButton();
}

void BrindleAudioProcessorEditor::updateSaveButton()
{
    const auto index = presetBox.getSelectedId() - 1;
    const auto& presets = processor.presetStore.allPresets;
    const bool userPreset = index >= 0 && index < (int) presets.size() && ! presets[(size_t) index].factory;
    savePresetButton.setButtonText (userPreset ? "Edit" : "Save");
}

void BrindleAudioProcessorEditor::loadSelectedPreset()
{
    const auto id = presetBox.getSelectedId();
    if (id < 1)
        return;

    const auto index = id - 1;
    auto& store = processor.presetStore;
    processor.showUserPresets = index >= store.factoryCount;

    if (store.applyPresetAt (index))
    {
        drumTab.refreshSteps();
        kitTab.refreshSlotLabels();
        arrangerTab.refresh();

        setWarningText (processor.missingSamples.isEmpty()
                            ? juce::String()
                            : "Missing sample(s): " + processor.missingSamples.joinIntoString (", "));

        if (processor.missingSamples.isEmpty())
            showMessage ("Loaded preset: \"" + store.allPresets[(size_t) index].name + "\"");
    }

    updateSaveButton();
}
