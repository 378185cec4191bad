/*
 * Wraps the async .wav chooser and the checks that follow a choice. launchSampleChooser keeps the
 * chooser alive in the caller's pointer and passes the result to a callback together with the
 * editor, if it still exists. The callback is expected to call loadChosenSample, which rejects
 * oversized files before loading and reports any failure through that editor.
 */
#include "editor/tabs/SampleFileLoading.h"

#include "editor/BrindleAudioProcessorEditor.h"
#include "editor/PageHelpers.h"

void launchSampleChooser (const juce::Component& page, std::unique_ptr<juce::FileChooser>& chooser,
                          std::function<void (const juce::File&, BrindleAudioProcessorEditor*)> onChosen)
{
    // The SafePointer turns null if the editor is deleted while the dialog is open, which is how
    // the callback can receive null.
    juce::Component::SafePointer<BrindleAudioProcessorEditor> editor (findEditor (page));
    const auto startFolder = editor != nullptr ? editor->getLastSampleDir()
                                               : juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

    // Held in the page's pointer so the chooser outlives this call while the async dialog is open.
    chooser = std::make_unique<juce::FileChooser> ("Load sample (.wav)", startFolder, "*.wav", true, false, nullptr);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [onChosen = std::move (onChosen), editor] (const juce::FileChooser& result)
                          { onChosen (result.getResult(), editor.getComponent()); });
}

bool loadChosenSample (BrindleAudioProcessorEditor* editor, DrumProcessor& drum, int lane, int slot, const juce::File& file)
{
    // An empty path comes from a cancelled chooser.
    if (file.getFullPathName().isEmpty())
        return false;

    const auto report = [editor] (const juce::String& text)
    {
        if (editor != nullptr)
            editor->showMessage (text);
    };

    if (editor != nullptr)
        editor->setLastSampleDir (file.getParentDirectory());

    // Filled by isSampleTooLarge with the decoded size, for the message.
    int megabytes = 0;

    if (drum.isSampleTooLarge (file, &megabytes))
    {
        report ("Sample too large: " + file.getFileName() + " needs " + juce::String (megabytes)
                + " MB decoded (limit 50 MB)");
        return false;
    }

    if (! drum.loadSampleIntoSlot (lane, slot, file))
    {
        report ("Could not load sample: " + file.getFileName());
        return false;
    }

    return true;
}
