/*
 * Builds the plug-in window: one fixed logical canvas holding the tabs, the preset row, the
 * standalone transport controls and a message strip, mapped onto the window by a single
 * scale-and-offset transform. Every open editor registers in a process-wide list, so a theme
 * change stored in the shared settings reaches all of them through applyTheme. The strip shows a
 * temporary message counted down by the 30 Hz timer, then falls back to the lasting warning, if
 * any. Dialogs are owned in a vector and leave through retireOverlay, which hides them at once and
 * deletes them later from the message loop.
 */
#include "editor/BrindleAudioProcessorEditor.h"

#include "editor/HelpTable.h"
#include "editor/ThemePalette.h"
#include "plugin/BrindleAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// The editors open in this process, message thread only: they share one theme.
std::vector<BrindleAudioProcessorEditor*>& openEditors()
{
    // A function-local static is built on first use, so the list exists before any editor
    // registers, and every instance in the process shares it.
    static std::vector<BrindleAudioProcessorEditor*> editors;
    return editors;
}

const ThemePalette& paletteFor (int theme)
{
    // Theme 1 selects the dark palette; every other value gets the light one.
    return theme == 1 ? darkPalette : lightPalette;
}
} // namespace

BrindleAudioProcessorEditor::BrindleAudioProcessorEditor (BrindleAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      processor (owner),
      canvasHeight (owner.isStandalone() ? standaloneCanvasHeight : pluginCanvasHeight),
      drumTab (owner),
      arrangerTab (owner),
      kitTab (owner),
      sampleTab (owner),
      mixerTab (owner),
      fxTab (owner),
      settingsTab (owner)
{
    auto& label = messageStrip.label;
    label.setJustificationType (juce::Justification::centredLeft);
    label.setMinimumHorizontalScale (1.0f); // a long text is cut, never squeezed
    // Neither the label nor its children take clicks, so they go to the strip behind it.
    label.setInterceptsMouseClicks (false, false);
    messageStrip.addAndMakeVisible (label);

    // The destructor sets this back to nullptr, because lookAndFeel is a member that is destroyed
    // along with the editor.
    setLookAndFeel (&lookAndFeel);

    // The stored theme may have been chosen in another process since.
    if (const auto* stored = &paletteFor (getTheme()); stored != currentPalette)
    {
        // currentPalette is not a member (the look-and-feel reads it too), so re-theming every
        // registered editor keeps them in step. This editor is not registered yet; it themes
        // itself at the applyTheme call further down.
        currentPalette = stored;
        for (auto* editor : openEditors())
            editor->applyTheme();
    }

    addAndMakeVisible (content);
    content.addAndMakeVisible (messageStrip);

    tabs.setTabBarDepth (38);
    tabs.setOutline (0);
    // The tab colours use the palette in force now; applyTheme recolours them on each later
    // switch.
    const auto background = (*currentPalette)[0];
    // The false argument leaves each page owned by the editor, whose members they are.
    tabs.addTab ("Grid", background, &drumTab, false);
    tabs.addTab ("Arranger", background, &arrangerTab, false);
    tabs.addTab ("Kit", background, &kitTab, false);
    tabs.addTab ("Sample", background, &sampleTab, false);
    tabs.addTab ("Mixer", background, &mixerTab, false);
    tabs.addTab ("FX", background, &fxTab, false);
    tabs.addTab ("Settings", background, &settingsTab, false);
    content.addAndMakeVisible (tabs);

    const bool standalone = processor.isStandalone();
    playButton.onClick = [this] { togglePlayback(); };
    // Added hidden and shown only in the standalone app, where the editor drives its own
    // transport.
    content.addChildComponent (playButton);
    playButton.setVisible (standalone);
    // The label is set from the processor's state, so a window reopened during playback shows
    // Stop.
    updatePlayButton();

    bpmLabel.setText ("BPM", juce::dontSendNotification);
    bpmLabel.setJustificationType (juce::Justification::centredRight);
    content.addChildComponent (bpmLabel);
    bpmLabel.setVisible (standalone);

    tempoStepper.setRange (20.0, 300.0, 1.0);
    tempoStepper.setValue (processor.tempoBpm.load(), false);
    tempoStepper.onChange = [this] (double bpm) { tempoChanged (bpm); };
    content.addChildComponent (tempoStepper);
    tempoStepper.setVisible (standalone);

    presetsLabel.setText ("Presets", juce::dontSendNotification);
    presetsLabel.setJustificationType (juce::Justification::centredRight);
    content.addAndMakeVisible (presetsLabel);

    presetBox.setTextWhenNothingSelected ("Preset");
    presetBox.setTextWhenNoChoicesAvailable ("Preset");
    presetBox.onPopupRequest = [this] { openPresetPanel(); };
    presetBox.onChange = [this] { loadSelectedPreset(); };
    content.addAndMakeVisible (presetBox);
    // The box is filled before the default selection below, which looks up items by index.
    refreshPresetBox();

    // Id 0 means nothing is selected. With no host state loaded either, the processor is still on
    // the preset it applied when it was built.
    if (presetBox.getSelectedId() == 0 && ! processor.hostStateLoaded)
    {
        // The processor applied "Default" when it was built: select it, apply nothing.
        const auto& presets = processor.presetStore.allPresets;
        for (size_t index = 0; index < presets.size(); ++index)
        {
            if (presets[index].id == "a1b2c3d4")
            {
                // Box item ids start at 1, because 0 means no selection, hence index + 1.
                // dontSendNotification keeps onChange from loading that preset a second time.
                presetBox.setSelectedId ((int) index + 1, juce::dontSendNotification);
                break;
            }
        }
        // The silent selection above fires no onChange, so the Save button is brought in line by
        // hand.
        updateSaveButton();
    }

    prevPresetButton.onClick = [this] { selectPreviousPreset(); };
    nextPresetButton.onClick = [this] { selectNextPreset(); };
    savePresetButton.onClick = [this] { showSavePresetDialog(); };
    content.addAndMakeVisible (prevPresetButton);
    content.addAndMakeVisible (nextPresetButton);
    content.addAndMakeVisible (savePresetButton);
    // The shield starts hidden; showDialog and retireOverlay tell it when an overlay opens and
    // closes.
    content.addChildComponent (gestureShield);

    // Runs once every child exists, so all pages and the tab backgrounds take the theme.
    applyTheme();
    settingsTab.updateThemeButton (getTheme());

    setResizable (true, true);
    if (auto* boundsConstrainer = getConstrainer())
    {
        // The limits run from 75% to 200% of the canvas: 759 is 0.75 × 1012, and in a host the
        // height goes from lround(0.75 × 672) = 504 up to 1344.
        boundsConstrainer->setFixedAspectRatio ((double) canvasWidth / (double) canvasHeight);
        setResizeLimits (759, (int) std::lround (0.75 * canvasHeight), 2 * canvasWidth, 2 * canvasHeight);
    }
    // The initial size is about 95% of the canvas: 961 ≈ 0.95 × 1012, and in a host lround(0.95 ×
    // 672) = 638.
    setSize (961, (int) std::lround (0.95f * (float) canvasHeight));

    // Cleared again in the destructor, so the processor never calls into an editor that is gone.
    processor.onStateRestored = [this] { stateRestored(); };
    // Registered only after applyTheme, so a theme switch never reaches an editor still being
    // built.
    openEditors().push_back (this);

    startTimerHz (30);

    // Until this point showMessage drops everything, so the setup above posts nothing to the
    // strip.
    messagesEnabled = true;
    if (! processor.restoring.load())
        showMessage ("Welcome to Brindle. Let's have some fun!");

    autoRunController.start();
}

BrindleAudioProcessorEditor::~BrindleAudioProcessorEditor()
{
    // A screenshot run still going ends silently while the editor is whole,
    // giving the user's theme back.
    if (shotController.isRunning())
        shotController.stop ({}, false);

    // The timer stops and the editor leaves the shared list before its members are destroyed, so
    // neither a tick nor another editor's theme switch touches it.
    stopTimer();
    auto& editors = openEditors();
    editors.erase (std::remove (editors.begin(), editors.end(), this), editors.end());
    processor.onStateRestored = {};
    setLookAndFeel (nullptr);
}

void BrindleAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll ((*currentPalette)[0]);
}

void BrindleAudioProcessorEditor::resized()
{
    const auto width = getWidth(), height = getHeight();
    // The uniform scale is the smaller of the two ratios, so the whole canvas fits; jmax(…, 1)
    // keeps an empty window from giving scale 0. Example: a 1200 × 700 host window gives
    // min(700/672 ≈ 1.042, 1200/1012 ≈ 1.186) = 1.042.
    const auto scale = juce::jmin ((float) juce::jmax (height, 1) / (float) canvasHeight,
                                   (float) juce::jmax (width, 1) / (float) canvasWidth);
    const auto scaledWidth = (int) std::lround ((float) canvasWidth * scale);
    const auto scaledHeight = (int) std::lround ((float) canvasHeight * scale);
    // Centres the scaled canvas, with the offset held between 0 and the spare room. Continuing the
    // example: scaledWidth = lround(1012 × 1.042) = 1054, so x = (1200 − 1054) / 2 = 73 and y = 0.
    const auto x = juce::jlimit (0, juce::jmax (juce::jmax (width, 1) - scaledWidth, 0), (width - scaledWidth) / 2);
    const auto y = juce::jlimit (0, juce::jmax (juce::jmax (height, 1) - scaledHeight, 0), (height - scaledHeight) / 2);

    // content keeps its logical 1012 × H bounds, and every position below is in canvas pixels; the
    // transform alone maps them onto the window.
    content.setTransform (juce::AffineTransform::scale (scale).translated ((float) x, (float) y));
    content.setBounds (0, 0, canvasWidth, canvasHeight);

    const bool standalone = processor.isStandalone();
    const int top = standalone ? 32 : 0; // the transport bar pushes everything down

    // Outside the standalone app the transport controls are hidden and also get empty bounds.
    playButton.setBounds (standalone ? juce::Rectangle<int> (16, 16, 70, 24) : juce::Rectangle<int>());
    bpmLabel.setBounds (standalone ? juce::Rectangle<int> (94, 16, 40, 24) : juce::Rectangle<int>());
    tempoStepper.setBounds (standalone ? juce::Rectangle<int> (134, 16, 90, 24) : juce::Rectangle<int>());

    tabs.setBounds (0, 16 + top, canvasWidth, 594);
    presetsLabel.setBounds (667, 26 + top, 52, 26);
    prevPresetButton.setBounds (725, 26 + top, 22, 26);
    presetBox.setBounds (753, 26 + top, 160, 26);
    nextPresetButton.setBounds (913, 26 + top, 22, 26);
    savePresetButton.setBounds (941, 26 + top, 55, 26);
    // The strip sits 52 px above the canvas bottom, under the 594 px tab area. In a host the tabs
    // end at 610 and the strip starts at 620.
    messageStrip.setBounds (16, canvasHeight - 52, 980, 36);
}

void BrindleAudioProcessorEditor::timerCallback()
{
    // Counts down only while a message is up. The tick that reaches 0 refreshes the strip once,
    // which then shows the warning or blanks; a count of 0 stays at 0.
    if (messageTicksLeft >= 1 && --messageTicksLeft == 0)
        updateMessageStrip();
}

//==============================================================================
void BrindleAudioProcessorEditor::showMessage (const juce::String& text)
{
    // Dropped before construction finishes and while the processor is restoring state.
    if (! messagesEnabled || processor.restoring.load())
        return;

    stripMessage = text;
    // A new message replaces any message still showing and restarts the full countdown. It uses
    // palette entry 6, the colour applyTheme gives label text.
    messageTicksLeft = messageTicks;
    setStripText (stripMessage, (*currentPalette)[6]);
}

void BrindleAudioProcessorEditor::showHelpMessage (const juce::String& text, const char* helpKey)
{
    // When the help table has text for the key, it is appended after " - "; otherwise the text is
    // shown alone.
    const auto help = ::getHelpText (helpKey);
    showMessage (help.isNotEmpty() ? text + " - " + help : text);
}

void BrindleAudioProcessorEditor::showValueHint (juce::Component& control, const juce::String& text, const char* helpKey)
{
    // Only a control that is pressed or under the pointer posts its hint, so values that change
    // without the pointer on the control stay off the strip.
    if (control.isMouseButtonDown (false) || control.isMouseOver (false))
        showHelpMessage (text, helpKey);
}

void BrindleAudioProcessorEditor::setWarningText (const juce::String& text)
{
    // The warning shows at once if no message is counting down; otherwise it appears when the
    // message runs out.
    stripWarning = text;
    updateMessageStrip();
}

void BrindleAudioProcessorEditor::updateMessageStrip()
{
    // Priority order: a live message first, then the warning in warningColour, then an empty
    // strip.
    if (messageTicksLeft > 0)
        setStripText (stripMessage, (*currentPalette)[6]);
    else if (stripWarning.isNotEmpty())
        setStripText (stripWarning, warningColour);
    else
        messageStrip.label.setText ({}, juce::dontSendNotification);
}

void BrindleAudioProcessorEditor::setStripText (const juce::String& text, juce::Colour colour)
{
    messageStrip.label.setColour (juce::Label::textColourId, colour);
    messageStrip.label.setText (text, juce::dontSendNotification);
}

//==============================================================================
juce::File BrindleAudioProcessorEditor::getLastSampleDir()
{
    // A missing, relative or no-longer-existing stored path falls back to the desktop.
    const auto path = settings->getValue ("lastSampleDir");
    if (juce::File::isAbsolutePath (path))
        if (const juce::File folder (path); folder.isDirectory())
            return folder;

    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}

void BrindleAudioProcessorEditor::setLastSampleDir (const juce::File& folder)
{
    // Only a folder that exists is remembered.
    if (folder.isDirectory())
        settings->setValue ("lastSampleDir", folder.getFullPathName());
}

int BrindleAudioProcessorEditor::getTheme()
{
    // With nothing stored, the default is 1, which paletteFor maps to dark. The settings object is
    // a shared resource, so every editor reads the same value.
    return settings->getIntValue ("theme", 1);
}

void BrindleAudioProcessorEditor::setTheme (int theme)
{
    // Clamped before storing; for example, 5 becomes 1.
    theme = juce::jlimit (0, 1, theme);
    settings->setValue ("theme", theme);

    // The loop includes this editor itself.
    currentPalette = &paletteFor (theme);
    for (auto* editor : openEditors())
        editor->applyTheme();
}

void BrindleAudioProcessorEditor::applyTheme()
{
    const auto& palette = *currentPalette;
    // Dark is decided by palette identity, not by the stored number.
    const bool dark = currentPalette == &darkPalette;

    lookAndFeel.setUsingNativeAlertWindows (true);
    lookAndFeel.setColourScheme (dark ? juce::LookAndFeel_V4::getDarkColourScheme()
                                      : juce::LookAndFeel_V4::getLightColourScheme());

    // Each JUCE colour id is paired with a palette entry. Only the highlighted menu text is fixed:
    // black on dark, white on light.
    const std::pair<int, juce::Colour> colours[] = {
        { juce::ResizableWindow::backgroundColourId, palette[0] },
        { juce::Label::textColourId, palette[6] },
        { juce::TextButton::buttonColourId, palette[3] },
        { juce::TextButton::textColourOffId, palette[6] },
        { juce::TextButton::textColourOnId, palette[6] },
        { juce::ComboBox::backgroundColourId, palette[3] },
        { juce::ComboBox::outlineColourId, palette[4] },
        { juce::ComboBox::textColourId, palette[6] },
        { juce::ComboBox::arrowColourId, palette[4] },
        { juce::PopupMenu::backgroundColourId, palette[1] },
        { juce::PopupMenu::textColourId, palette[6] },
        { juce::PopupMenu::highlightedBackgroundColourId, palette[5] },
        { juce::PopupMenu::highlightedTextColourId, dark ? juce::Colour (0xff000000) : juce::Colour (0xffffffff) },
        { juce::ToggleButton::textColourId, palette[6] },
    };

    for (const auto& [id, colour] : colours)
        lookAndFeel.setColour (id, colour);

    // Tab backgrounds are stored per tab, so each one is set again.
    for (int tab = 0; tab < tabs.getNumTabs(); ++tab)
        tabs.setTabBackgroundColour (tab, palette[0]);

    // A message already showing takes the new text colour.
    updateMessageStrip();

    // Tells this editor and the children it holds now to re-read their colours.
    sendLookAndFeelChange();

    // The tab component holds only the current page: reach the others directly.
    for (auto* page : { static_cast<juce::Component*> (&drumTab), static_cast<juce::Component*> (&arrangerTab),
                        static_cast<juce::Component*> (&kitTab), static_cast<juce::Component*> (&sampleTab),
                        static_cast<juce::Component*> (&mixerTab), static_cast<juce::Component*> (&fxTab),
                        static_cast<juce::Component*> (&settingsTab) })
        page->sendLookAndFeelChange();

    repaint();
}

//==============================================================================
InlineDialog* BrindleAudioProcessorEditor::showDialog (const juce::String& title, const juce::String& message)
{
    // The vector owns the dialog; the returned pointer stays valid until dismissDialog.
    dialogs.push_back (std::make_unique<InlineDialog> (title, message));
    auto* dialog = dialogs.back().get();
    content.addAndMakeVisible (dialog);
    dialog->setBounds (content.getLocalBounds());

    // Focus is taken only when the dialog is actually on screen.
    if (dialog->isShowing())
        dialog->grabKeyboardFocus();

    // The second press of the click that opened it is no click outside.
    gestureShield.overlayOpened();
    return dialog;
}

void BrindleAudioProcessorEditor::dismissDialog (InlineDialog* dialog)
{
    // A pointer that is not in the list, for example one already dismissed, is ignored.
    for (auto it = dialogs.begin(); it != dialogs.end(); ++it)
    {
        if (it->get() != dialog)
            continue;

        // A Return or Escape its text field queued must not reach this editor,
        // which may be gone by then.
        dialog->onResult = nullptr;
        // Ownership moves into a shared_ptr, so the deferred lambda in retireOverlay can keep the
        // dialog alive after its vector entry is erased.
        std::shared_ptr<InlineDialog> closing (std::move (*it));
        dialogs.erase (it);
        retireOverlay (std::move (closing));
        return;
    }
}

void BrindleAudioProcessorEditor::retireOverlay (std::shared_ptr<juce::Component> overlay)
{
    gestureShield.overlayClosed();

    // Hiding it hands its keyboard focus to the canvas.
    overlay->setVisible (false);
    // The overlay leaves the canvas now. The object lives on in the shared_ptr copy the async
    // lambda captures, and is destroyed when the message loop runs that lambda and drops it.
    content.removeChildComponent (overlay.get());

    // The overlay may be running its own handler: let that return first.
    juce::MessageManager::callAsync ([overlay] {});
}

//==============================================================================
void BrindleAudioProcessorEditor::refreshKitTab()
{
    kitTab.refreshSlotLabels();
}

void BrindleAudioProcessorEditor::updatePlayButton()
{
    playButton.setButtonText (processor.transportPlaying.load() ? "Stop" : "Play");
}

void BrindleAudioProcessorEditor::togglePlayback()
{
    // The toggle reads the atomic state, then reads it again for the label and the message, so
    // both show what the processor holds after the call.
    processor.setStandalonePlaying (! processor.transportPlaying.load());
    updatePlayButton();
    showHelpMessage (processor.transportPlaying.load() ? "Transport: Playing" : "Transport: Stopped", "action.play");
}

void BrindleAudioProcessorEditor::tempoChanged (double bpm)
{
    // Clamped to the stepper's 20–300 range before it is stored atomically.
    processor.tempoBpm.exchange (juce::jlimit (20.0, 300.0, bpm));
    showHelpMessage ("BPM: " + juce::String ((int) bpm), "action.bpm");
}

void BrindleAudioProcessorEditor::stateRestored()
{
    // Called by the processor after a state load; these pages redraw from the restored data.
    drumTab.refreshSteps();
    kitTab.refreshSlotLabels();
    arrangerTab.refresh();

    // A restore replaces the warning outright. An empty list clears any earlier warning; otherwise
    // the names are joined, e.g. "Missing sample(s): a.wav, b.wav".
    stripWarning = processor.missingSamples.isEmpty()
                       ? juce::String()
                       : "Missing sample(s): " + processor.missingSamples.joinIntoString (", ");
    updateMessageStrip();
}
