#pragma once

#include "engine/DrumProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// What the Kit and Sample pages share when the user loads a .wav file into a
// slot; each page then shows the new sample in its own way.

class BrindleAudioProcessorEditor;

// Opens the sample chooser, owned by the page, in the editor's last sample
// folder (the desktop while the page has no editor). The file chosen, or an
// empty one when the user cancels, goes to onChosen together with the editor
// that was above the page at the click, or null when there was none or it has
// closed since: the chooser does not block the window, so the page may be
// hidden by then and has no editor above it to report through.
void launchSampleChooser (const juce::Component& page, std::unique_ptr<juce::FileChooser>& chooser,
                          std::function<void (const juce::File&, BrindleAudioProcessorEditor*)> onChosen);

// Loads a chosen file into the slot. An empty file (a cancelled chooser) does
// nothing at all; otherwise the editor remembers the file's folder whatever the
// outcome, and a file that is too large or will not load is reported and
// leaves the slot as it was. True when the slot now holds the file.
bool loadChosenSample (BrindleAudioProcessorEditor* editor, DrumProcessor& drum, int lane, int slot, const juce::File& file);
