// Paints the editor with each page showing, in both themes and both builds,
// into PNG files at scale 2: a quick look at the pages without the app.
// Usage: brindle_render_pages <output folder> [page name]
#include "editor/BrindleAudioProcessorEditor.h"
#include "editor/ThemePalette.h"
#include "plugin/BrindleAudioProcessor.h"

#include <iostream>
#include <memory>

namespace
{
std::unique_ptr<BrindleAudioProcessor> makeProcessor (bool standalone)
{
    // The wrapper type is read when the processor is constructed, so it is set only for the
    // standalone build and then reset to Undefined so later processors are not marked standalone.
    if (standalone)
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);

    auto processor = std::make_unique<BrindleAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // JUCE's FileOutputStream appends to an existing file, so an old PNG is removed first. The
    // call returns false if the file cannot be opened or the image fails to encode.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: brindle_render_pages <output folder> [page name]\n";
        return 2;
    }

    // Set up JUCE's GUI and message manager, which components and the dispatch loop need.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();
    // Empty means every page is rendered.
    const juce::String onlyPage = argc > 2 ? juce::String (argv[2]) : juce::String();

    for (const bool standalone : { false, true })
    {
        auto processor = makeProcessor (standalone);
        // Declared after the processor, so this editor is destroyed first when the iteration ends.
        std::unique_ptr<juce::AudioProcessorEditor> created (processor->createEditorIfNeeded());
        auto& editor = dynamic_cast<BrindleAudioProcessorEditor&> (*created);

        // Theme 1 is named Dark and 0 Light in the file names.
        for (const int theme : { 1, 0 })
        {
            editor.setTheme (theme);

            for (int page = 0; page < editor.tabs.getNumTabs(); ++page)
            {
                const auto name = editor.tabs.getTabNames()[page];
                // Matching ignores case, so "mixer" selects a tab named "Mixer".
                if (onlyPage.isNotEmpty() && ! name.equalsIgnoreCase (onlyPage))
                    continue;

                editor.tabs.setCurrentTabIndex (page);
                // Run pending messages for 20 ms so the tab switch and repaints settle before the
                // snapshot.
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
                // Scale 2 doubles each side: 800 by 600 bounds give a 1600 by 1200 image.
                const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 2.0f);
                const auto file = folder.getChildFile (name + (theme == 1 ? "_Dark" : "_Light")
                                                       + (standalone ? "_Standalone" : "") + ".png");
                if (! writePng (image, file))
                    std::cerr << "could not write " << file.getFullPathName() << "\n";
            }
        }

        // The loop ends on theme 0, so this puts theme 1 back before the editor goes.
        editor.setTheme (1);
        processor->editorBeingDeleted (&editor); // as a host's wrapper does
    }

    return 0;
}
