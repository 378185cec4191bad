#pragma once

#include "automation/AutoRunController.h"
#include "automation/DemoController.h"
#include "automation/ShotController.h"
#include "editor/DrumMachineLookAndFeel.h"
#include "editor/EditorCanvas.h"
#include "editor/EditorSettings.h"
#include "editor/GestureShield.h"
#include "editor/InlineDialog.h"
#include "editor/MessageStrip.h"
#include "editor/PresetComboBox.h"
#include "editor/PresetPanel.h"
#include "editor/StepperControl.h"
#include "editor/tabs/ArrangerTab.h"
#include "editor/tabs/DrumTab.h"
#include "editor/tabs/FXTab.h"
#include "editor/tabs/KitTab.h"
#include "editor/tabs/MixerTab.h"
#include "editor/tabs/SampleTab.h"
#include "editor/tabs/SettingsTab.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>
#include <vector>

class BrindleAudioProcessor;

// The plug-in window. Everything is laid out on one logical canvas of
// 1012 x H pixels (H 704 standalone, 672 in a host) that is scaled uniformly
// to whatever size the window has.
class BrindleAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Timer
{
public:
    static constexpr int canvasWidth = 1012;
    static constexpr int standaloneCanvasHeight = 704;
    static constexpr int pluginCanvasHeight = 672;
    static constexpr int messageTicks = 60; // two seconds of the 30 Hz timer

    explicit BrindleAudioProcessorEditor (BrindleAudioProcessor&);
    ~BrindleAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override; // 30 Hz: counts the strip's message down

    // The message strip: a temporary message, a help message, a value hint
    // shown only while the user touches the control, and a lasting warning.
    void showMessage (const juce::String& text);
    void showHelpMessage (const juce::String& text, const char* helpKey);
    void showValueHint (juce::Component& control, const juce::String& text, const char* helpKey);
    void setWarningText (const juce::String& text);
    void updateMessageStrip();

    juce::File getLastSampleDir();
    void setLastSampleDir (const juce::File& folder);

    // The theme is the process's: a switch reaches every open editor.
    void setTheme (int theme);
    int getTheme();
    void applyTheme();

    // The preset row: the box, previous and next, the Save/Edit dialogs and the
    // preset panel that the box opens instead of a drop-down menu.
    void refreshPresetBox();
    void updateSaveButton();
    void loadSelectedPreset();
    void selectPreviousPreset();
    void selectNextPreset();
    void showSavePresetDialog();
    void openPresetPanel();
    void closePresetPanel (int index);
    void presetPanelTabChanged (bool showingUser);
    PresetPanel* getPresetPanel() const { return presetPanel.get(); }

    // An in-window prompt over the whole canvas. The editor owns it until
    // dismissDialog, which takes it off the canvas at once, clears its result
    // function and deletes it from the message loop, so a dialog may be
    // dismissed from its own handler.
    InlineDialog* showDialog (const juce::String& title, const juce::String& message);
    void dismissDialog (InlineDialog* dialog);

    void refreshKitTab();
    void updatePlayButton();

    int getCanvasHeight() const { return canvasHeight; }
    const juce::String& getStripText() const { return stripMessage; }
    const juce::Label& getStripLabel() const { return messageStrip.label; }

    BrindleAudioProcessor& processor;

private:
    void togglePlayback();
    void tempoChanged (double bpm);
    void stateRestored();
    void setStripText (const juce::String& text, juce::Colour colour);

    // Closing a dialog or the preset panel: the overlay leaves the canvas at
    // once and is deleted from the message loop; the canvas takes the keyboard
    // focus the overlay had, and the shield the rest of the click that closed it.
    void retireOverlay (std::shared_ptr<juce::Component> overlay);
    // The save dialog's and the delete confirmation's results, with the preset
    // (identifier, stored name, combined index) that was selected when the save
    // dialog opened.
    void handleSaveDialogResult (int result, InlineDialog* dialog, const juce::String& presetId,
                                 const juce::String& presetName, int presetIndex);
    void handleDeleteConfirmResult (int result, InlineDialog* dialog, const juce::String& presetId,
                                    const juce::String& presetName, int presetIndex);
    bool isDialogOpen (const InlineDialog* dialog) const;
    int findPresetItem (const juce::String& presetId) const;
    void showPresetWriteFailure (const juce::String& text);
    void withdrawPresetWriteFailure();

    const int canvasHeight;
    DrumMachineLookAndFeel lookAndFeel;
    juce::SharedResourcePointer<EditorSettings> settings;
    MessageStrip messageStrip;
    juce::String stripMessage;
    juce::String stripWarning;
    int messageTicksLeft = 0;
    bool messagesEnabled = false;

public:
    juce::TextButton playButton;
    juce::Label bpmLabel;
    StepperControl tempoStepper;
    juce::Label presetsLabel;
    PresetComboBox presetBox;
    juce::TextButton prevPresetButton { "<" };
    juce::TextButton nextPresetButton { ">" };
    juce::TextButton savePresetButton { "Save" };

private:
    std::unique_ptr<PresetPanel> presetPanel;
    juce::StringArray presetBoxIds; // identifiers of the box's items, in item order
    juce::String presetWriteFailure;        // a failed preset write standing as the strip's warning
    juce::String warningBeforeWriteFailure; // the warning it covers, put back when a write succeeds
    std::vector<std::unique_ptr<InlineDialog>> dialogs;

public:
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };
    DrumTab drumTab;
    ArrangerTab arrangerTab;
    KitTab kitTab;
    SampleTab sampleTab;
    MixerTab mixerTab;
    FXTab fxTab;
    SettingsTab settingsTab;
    EditorCanvas content;
    GestureShield gestureShield;
    DemoController demoController { *this };
    ShotController shotController { *this };
    AutoRunController autoRunController { *this };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrindleAudioProcessorEditor)
};
