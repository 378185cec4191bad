// Cost of the editor on the message thread:
//   paintPage/<page>/<scale>  one full paint of the plug-in editor with that
//                             page showing, into an image at scale 1 or 2;
//   idleTick                  one tick of every timer of the editor and its
//                             pages when nothing has changed;
//   paintLongSample           one full paint with the Sample page showing a
//                             sample at the 50 MB decoded limit.
#include "EngineTestSupport.h"
#include "editor/BrindleAudioProcessorEditor.h"
#include "plugin/BrindleAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
struct EditorRig
{
    EditorRig()
        : processor (std::make_unique<BrindleAudioProcessor>()),
          editor (dynamic_cast<BrindleAudioProcessorEditor*> (processor->createEditorIfNeeded()))
    {
    }

    ~EditorRig()
    {
        processor->editorBeingDeleted (editor); // as a host's wrapper does
        delete editor;
    }

    std::vector<juce::Timer*> timers()
    {
        std::vector<juce::Timer*> all { editor };
        for (int page = 0; page < editor->tabs.getNumTabs(); ++page)
            if (auto* timer = dynamic_cast<juce::Timer*> (editor->tabs.getTabContentComponent (page)))
                all.push_back (timer);
        return all;
    }

    std::unique_ptr<BrindleAudioProcessor> processor;
    BrindleAudioProcessorEditor* editor;
};

void paintPage (benchmark::State& state)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    editor.tabs.setCurrentTabIndex ((int) state.range (0));
    const auto scale = (float) state.range (1);
    state.SetLabel (editor.tabs.getTabNames()[(int) state.range (0)].toStdString());

    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) editor.getWidth() * scale),
                       juce::roundToInt ((float) editor.getHeight() * scale), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor.paintEntireComponent (g, true);
    }
}

void paint (BrindleAudioProcessorEditor& editor, juce::Image& image)
{
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
}

void paintLongSample (benchmark::State& state)
{
    const auto file = juce::File::createTempFile (".wav");
    engine_test::writeWav (file, 2, 6553600, 8); // 52,428,800 bytes decoded

    EditorRig rig;
    auto& editor = *rig.editor;
    editor.tabs.setCurrentTabIndex (3);
    editor.sampleTab.loadSampleFile (0, 0, file, &editor);
    file.deleteFile();

    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (auto _ : state)
        paint (editor, image);
}

void idleTick (benchmark::State& state)
{
    EditorRig rig;
    auto timers = rig.timers();

    // Let every page settle on what it shows first.
    for (auto* timer : timers)
        timer->timerCallback();

    for (auto _ : state)
        for (auto* timer : timers)
            timer->timerCallback();
}
} // namespace

BENCHMARK (paintPage)->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6 }, { 1, 2 } })->Unit (benchmark::kMillisecond);
BENCHMARK (idleTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintLongSample)->Unit (benchmark::kMillisecond);
