#include "editor/BrindleAudioProcessorEditor.h"

#include "plugin/BrindleAudioProcessor.h"

#include <algorithm>

// The preset row's part of the editor: the box and its loads, previous and
// next, the Save/Edit dialogs and the preset panel.

namespace
{
const juce::String defaultPresetId { "a1b2c3d4" };

juce::String quoted (const juce::String& name)
{
    return "\"" + name + "\"";
}
} // namespace

void BrindleAudioProcessorEditor::refreshPresetBox()
{
    const auto previousText = presetBox.getText();
    // The identifiers the box showed, not the store's list, which may have changed already.
    const auto previousId = presetBoxIds[presetBox.getSelectedId() - 1];
    presetBox.clear (juce::dontSendNotification);
    presetBoxIds.clearQuick();

    const auto& presets = processor.presetStore.allPresets;
    for (size_t index = 0; index < presets.size(); ++index)
    {
        presetBox.addItem (presets[index].name, (int) index + 1);
        presetBoxIds.add (presets[index].id);
    }

    // The selection follows the preset itself, found by its identifier; by name
    // only when the identifier is gone (a preset stored without one draws a new
    // one at every reload). Several presets may share a name.
    auto item = previousId.isNotEmpty() ? findPresetItem (previousId) : 0;

    if (item == 0 && previousText.isNotEmpty() && previousText != "Preset")
    {
        const auto found = std::find_if (presets.begin(), presets.end(),
                                         [&] (const PresetRecord& record) { return record.name == previousText; });
        if (found != presets.end())
            item = (int) std::distance (presets.begin(), found) + 1;
    }

    if (item > 0)
        presetBox.setSelectedId (item, juce::dontSendNotification);

    updateSaveButton();
}

int BrindleAudioProcessorEditor::findPresetItem (const juce::String& presetId) const
{
    return presetBoxIds.indexOf (presetId) + 1;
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

        if (processor.missingSamples.isEmpty())
        {
            setWarningText ({});
            showMessage ("Loaded preset: " + quoted (store.allPresets[(size_t) index].name));
        }
        else
        {
            // Shown at once: an older message (the last preset's "Loaded") must not stand over it.
            messageTicksLeft = 0;
            setWarningText ("Missing sample(s): " + processor.missingSamples.joinIntoString (", "));
        }
    }

    updateSaveButton();
}

//==============================================================================
void BrindleAudioProcessorEditor::selectPreviousPreset()
{
    const auto count = (int) processor.presetStore.allPresets.size();
    if (count == 0)
        return;

    const auto current = presetBox.getSelectedId();
    presetBox.setSelectedId ((count + (current < 1 ? -1 : current - 2) % count) % count + 1, juce::sendNotificationSync);
}

void BrindleAudioProcessorEditor::selectNextPreset()
{
    const auto count = (int) processor.presetStore.allPresets.size();
    if (count == 0)
        return;

    const auto current = presetBox.getSelectedId();
    presetBox.setSelectedId ((count + (current < 1 ? 0 : current) % count) % count + 1, juce::sendNotificationSync);
}

//==============================================================================
void BrindleAudioProcessorEditor::showSavePresetDialog()
{
    const auto index = presetBox.getSelectedId() - 1;
    const auto& presets = processor.presetStore.allPresets;
    const bool userPreset = index >= 0 && index < (int) presets.size() && ! presets[(size_t) index].factory;
    const auto presetId = userPreset ? presets[(size_t) index].id : juce::String();
    const auto presetName = userPreset ? presets[(size_t) index].name : juce::String();

    auto* dialog = showDialog ("Save Preset", "Name for the preset:");
    dialog->addTextField ("name", presetName, "Preset name:");
    dialog->addButton ("Save As", 1);
    if (userPreset)
    {
        dialog->addButton ("Overwrite", 2);
        dialog->addButton ("Delete", 3);
    }
    dialog->addButton ("Cancel", 0);

    dialog->onResult = [this, presetId, presetName, index] (int result, InlineDialog* from)
    {
        handleSaveDialogResult (result, from, presetId, presetName, index);
    };
}

void BrindleAudioProcessorEditor::handleSaveDialogResult (int result, InlineDialog* dialog, const juce::String& presetId,
                                                          const juce::String& presetName, int presetIndex)
{
    // A dismissed dialog lives until the message loop deletes it, and its text
    // field may still deliver a Return it queued: that must not save again.
    if (! isDialogOpen (dialog))
        return;

    auto& store = processor.presetStore;

    if (result == 1 || result == 2)
    {
        const auto name = dialog->getFieldText ("name").trim();
        if (name.isEmpty())
            return;

        const bool saveAs = result == 1;
        juce::String savedId;
        if (saveAs)
            savedId = store.savePresetAs (name);
        else if (store.updateUserPreset (presetId, name))
            savedId = presetId;

        if (savedId.isEmpty())
        {
            showPresetWriteFailure ((saveAs ? "Could not save preset: " : "Could not update preset: ") + quoted (name));
            return;
        }

        withdrawPresetWriteFailure();
        refreshPresetBox();
        processor.showUserPresets = true;
        // The saved state is the current one already: select it, apply nothing.
        presetBox.setSelectedId (findPresetItem (savedId), juce::dontSendNotification);
        updateSaveButton();
        showMessage ((saveAs ? "Saved preset: " : "Updated preset: ") + quoted (name));
        dismissDialog (dialog);
        return;
    }

    dismissDialog (dialog);

    if (result == 3)
    {
        auto* confirm = showDialog ("Are you sure?", quoted (presetName) + " will be permanently deleted.");
        confirm->setMessageBold (true);
        confirm->addButton ("Delete", 1);
        confirm->setButtonColour (1, juce::Colour (0xffff0000));
        confirm->addButton ("Cancel", 0);
        confirm->onResult = [this, presetId, presetName, presetIndex] (int code, InlineDialog* from)
        {
            handleDeleteConfirmResult (code, from, presetId, presetName, presetIndex);
        };
    }
}

void BrindleAudioProcessorEditor::handleDeleteConfirmResult (int result, InlineDialog* dialog, const juce::String& presetId,
                                                             const juce::String& presetName, int presetIndex)
{
    if (! isDialogOpen (dialog))
        return;

    if (result == 1)
    {
        auto& store = processor.presetStore;
        if (! store.deleteUserPreset (presetId))
        {
            showPresetWriteFailure ("Could not delete preset: " + quoted (presetName));
            return;
        }

        withdrawPresetWriteFailure();
        refreshPresetBox();

        // The preset that followed the deleted one, or "Default" when it was the
        // last. It is loaded even when the refilled box selected it already by
        // name (a preset of the same name), so the state always matches the box.
        const auto count = (int) store.allPresets.size();
        auto item = 0;
        if (presetIndex < count)
            item = presetIndex + 1;
        else if (count > 0)
            item = findPresetItem (defaultPresetId);

        if (item > 0)
        {
            presetBox.setSelectedId (item, juce::dontSendNotification);
            loadSelectedPreset();
        }

        showMessage ("Deleted preset: " + quoted (presetName));
    }

    dismissDialog (dialog);
}

bool BrindleAudioProcessorEditor::isDialogOpen (const InlineDialog* dialog) const
{
    return std::any_of (dialogs.begin(), dialogs.end(),
                        [dialog] (const std::unique_ptr<InlineDialog>& open) { return open.get() == dialog; });
}

// A failed write stands as the strip's warning, shown at once, until a later
// write succeeds or a preset load sets the warning anew; a success puts back
// the warning it covered (missing samples, for instance).
void BrindleAudioProcessorEditor::showPresetWriteFailure (const juce::String& text)
{
    if (presetWriteFailure.isEmpty() || stripWarning != presetWriteFailure)
        warningBeforeWriteFailure = stripWarning;

    presetWriteFailure = text;
    messageTicksLeft = 0; // an older message must not hide the failure
    setWarningText (text);
}

void BrindleAudioProcessorEditor::withdrawPresetWriteFailure()
{
    if (presetWriteFailure.isNotEmpty() && stripWarning == presetWriteFailure)
        setWarningText (warningBeforeWriteFailure);

    presetWriteFailure = {};
    warningBeforeWriteFailure = {};
}

//==============================================================================
void BrindleAudioProcessorEditor::openPresetPanel()
{
    if (presetPanel != nullptr)
        return;

    auto& store = processor.presetStore;
    store.reload(); // presets written by another instance show up
    refreshPresetBox();

    std::vector<PresetListEntry> systemEntries, userEntries;
    const auto& presets = store.allPresets;
    for (size_t index = 0; index < presets.size(); ++index)
        ((int) index < store.factoryCount ? systemEntries : userEntries).push_back ({ presets[index].name, (int) index });

    presetPanel = std::make_unique<PresetPanel> (std::move (systemEntries), std::move (userEntries),
                                                 presetBox.getSelectedId() - 1, processor.showUserPresets);
    presetPanel->onPresetChosen = [this] (int index) { closePresetPanel (index); };
    presetPanel->onDismiss = [this] { closePresetPanel (-1); };
    presetPanel->onTabChanged = [this] (bool showingUser) { presetPanelTabChanged (showingUser); };

    content.addAndMakeVisible (*presetPanel);
    presetPanel->setAnchor (presetBox.getBounds(), content.getHeight() - 62);

    if (presetPanel->isShowing())
        presetPanel->grabKeyboardFocus();

    gestureShield.overlayOpened();
}

void BrindleAudioProcessorEditor::closePresetPanel (int index)
{
    if (presetPanel == nullptr)
        return;

    // Called from the panel's own handlers, which must not reach this editor
    // once it is closed.
    presetPanel->onPresetChosen = nullptr;
    presetPanel->onDismiss = nullptr;
    presetPanel->onTabChanged = nullptr;
    retireOverlay (std::move (presetPanel));

    if (index >= 0)
        juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<BrindleAudioProcessorEditor> (this), index]
        {
            if (editor != nullptr)
                editor->presetBox.setSelectedId (index + 1, juce::sendNotificationSync);
        });
}

void BrindleAudioProcessorEditor::presetPanelTabChanged (bool showingUser)
{
    processor.showUserPresets = showingUser;
}
