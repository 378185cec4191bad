#include "EditorTestSupport.h"

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

using namespace editor_test;

namespace
{
// Environment variables set for one test and removed after it.
struct ScopedEnvironment
{
    ScopedEnvironment (std::initializer_list<std::pair<const char*, juce::String>> values)
    {
        for (const auto& [name, value] : values)
        {
            setenv (name, value.toRawUTF8(), 1);
            names.push_back (name);
        }
    }

    ~ScopedEnvironment()
    {
        for (const auto* name : names)
            unsetenv (name);
    }

    std::vector<const char*> names;
};

// A standalone editor whose transport the test moves by hand: no audio thread
// runs, so the song position stays where the test puts it.
struct RunFixture : EditorFixture
{
    RunFixture() : EditorFixture (true)
    {
        processor->setRateAndBufferSizeDetails (44100.0, 512);
    }

    void startedDemo (const juce::String& script = {})
    {
        if (script.isNotEmpty())
            editor->demoController.setScript (script);
        editor->demoController.start();
        ASSERT_TRUE (editor->demoController.isRunning());
        tick (editor->demoController, 2); // the transport starts after two blocks' worth of ticks
        ASSERT_TRUE (processor->transportPlaying.load());
    }

    void at (double beat)
    {
        processor->playPositionBeats = beat;
        tick (editor->demoController);
    }
};

const juce::String twoSteps = R"({"bpm": 100, "closureHit": false, "steps": [
    {"preset": "default", "tab": "grid", "bars": 1}, {"preset": "ROCK 2", "tab": "Kit", "bars": 2}]})";

juce::File homeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::StringArray fileNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (file.getFileName());
    names.sort (false);
    return names;
}

// A folder of the temporary HOME for the pictures, so that no test writes into
// the source tree's "resources" folder.
juce::File pictureFolder()
{
    auto folder = homeFolder().getChildFile ("pictures");
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// The tests share one settings file: each leaves the default dark theme behind.
void endInTheDefaultTheme (BrindleAudioProcessorEditor& editor)
{
    editor.shotController.stop ({}, false); // a run still going gives its theme back first
    editor.setTheme (1);
}

// The song position at which a picture of the plan is taken.
double pictureBeat (const ShotEntry& entry)
{
    return entry.shotBar * 4.0 + 0.15;
}

// The screenshot run in a standalone editor, writing into a temporary folder,
// its song position moved by hand.
struct ShotFixture : RunFixture
{
    ShotFixture()
    {
        shots().setOutputFolder (folder);
    }

    ~ShotFixture()
    {
        if (editor != nullptr)
            endInTheDefaultTheme (*editor);
        closeEditor();
        folder.deleteRecursively();
    }

    ShotController& shots() { return editor->shotController; }

    void started()
    {
        shots().start();
        ASSERT_TRUE (shots().isRunning());
        tick (shots(), 2);
        ASSERT_TRUE (processor->transportPlaying.load());
    }

    // Ticks the run at the song position of picture index.
    void atPicture (size_t index)
    {
        processor->playPositionBeats = pictureBeat (shots().getShots()[index]);
        tick (shots());
    }

    juce::File picture (const juce::String& name) const { return folder.getChildFile ("Screenshot_" + name + ".PNG"); }

    juce::File folder = pictureFolder();
};
} // namespace

TEST (ScriptedRun, RefusesOutsideTheStandalone)
{
    EditorFixture fixture (false);
    fixture.editor->demoController.start();
    EXPECT_FALSE (fixture.editor->demoController.isRunning());
    EXPECT_FALSE (fixture.processor->transportPlaying.load());
    EXPECT_EQ (fixture.editor->getStripText(), "Demo mode runs in the standalone app only");

    fixture.editor->shotController.start();
    EXPECT_EQ (fixture.editor->getStripText(), "Screenshots run in the standalone app only");
}

TEST (ScriptedRun, StartDelayTempoAndFollow)
{
    struct Case
    {
        int blockSize;
        int ticksBeforePlay;
    };

    for (const auto& c : { Case { 512, 2 }, Case { 4096, 11 } })
    {
        RunFixture fixture;
        fixture.processor->setRateAndBufferSizeDetails (44100.0, c.blockSize);
        auto& demo = fixture.editor->demoController;
        demo.setScript (R"({"bpm": 400, "steps": [{"bars": 1}]})");
        demo.start();

        EXPECT_DOUBLE_EQ (fixture.processor->tempoBpm.load(), 300.0);
        EXPECT_DOUBLE_EQ (fixture.editor->tempoStepper.getValue(), 300.0);
        EXPECT_TRUE (fixture.processor->drumProcessor.followPlayback.load());

        tick (demo, c.ticksBeforePlay - 1);
        EXPECT_FALSE (fixture.processor->transportPlaying.load()) << c.blockSize;
        tick (demo);
        EXPECT_TRUE (fixture.processor->transportPlaying.load()) << c.blockSize;
        EXPECT_EQ (fixture.editor->playButton.getButtonText(), "Stop");
    }
}

TEST (ScriptedRun, StopByTheUserEndsTheRun)
{
    RunFixture fixture;
    fixture.startedDemo();
    fixture.processor->setStandalonePlaying (false);

    tick (fixture.editor->demoController);
    EXPECT_FALSE (fixture.editor->demoController.isRunning());
    EXPECT_EQ (fixture.editor->getStripText(), "Demo stopped");
    EXPECT_FALSE (fixture.editor->demoController.isTimerRunning());
}

TEST (ScriptedRun, SelectingTheSelectedPresetReloadsIt)
{
    RunFixture fixture;
    auto& drum = fixture.processor->drumProcessor;
    const auto index = fixture.editor->presetBox.getSelectedId() - 1;
    ASSERT_GE (index, 0);

    const auto before = drum.pattern[0][0][1].load();
    drum.pattern[0][0][1] = before == 0 ? 1 : 0;
    fixture.editor->demoController.selectPresetAt (index, 8.0);
    EXPECT_EQ (drum.pattern[0][0][1].load(), before);
    EXPECT_DOUBLE_EQ (drum.arrangerOrigin.load(), 8.0);
}

TEST (DemoRun, EmbeddedScriptPlan)
{
    RunFixture fixture;
    auto& demo = fixture.editor->demoController;
    juce::String error;
    EXPECT_DOUBLE_EQ (demo.prepareAndEstimate (error), 34.0);
    EXPECT_TRUE (error.isEmpty());

    const auto& steps = demo.getSteps();
    ASSERT_EQ (steps.size(), 7u);
    const int tabs[] = { 0, 0, 2, 3, 0, 5, 4 };
    const double bars[] = { 1, 4, 2, 2, 4, 2, 2 };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        EXPECT_EQ (steps[i].tabIndex, tabs[i]) << i;
        EXPECT_EQ (steps[i].bars, bars[i]) << i;
    }
    EXPECT_EQ (steps[3].presetIndex, -1);
    EXPECT_EQ (fixture.processor->presetStore.allPresets[(size_t) steps[1].presetIndex].name, "Hip Hop 1");
}

TEST (DemoRun, ScriptErrors)
{
    struct Case
    {
        const char* script;
        const char* error;
    };

    const Case cases[] = {
        { "not json", "Demo: could not parse DemoScript.json" },
        { "[1, 2]", "Demo: could not parse DemoScript.json" },
        { R"({"steps": []})", "Demo: no steps in DemoScript.json" },
        { R"({"steps": {"preset": "Default"}})", "Demo: no steps in DemoScript.json" },
        { R"({"steps": [{"preset": "  Nope "}]})", "Demo: unknown preset \"Nope\" in DemoScript.json" },
        { R"({"steps": [{"tab": "Piano"}]})", "Demo: unknown tab \"Piano\" in DemoScript.json" },
    };

    RunFixture fixture;
    auto& demo = fixture.editor->demoController;
    for (const auto& c : cases)
    {
        demo.setScript (c.script);
        juce::String error;
        EXPECT_LT (demo.prepareAndEstimate (error), 0.0) << c.script;
        EXPECT_EQ (error, c.error) << c.script;
    }

    // Clamped values and a case-insensitive match.
    demo.setScript (R"({"bpm": 5, "steps": [{"bars": 0}, {"bars": 1000, "preset": "hip hop 1"}]})");
    juce::String error;
    EXPECT_DOUBLE_EQ (demo.prepareAndEstimate (error), (0.25 + 256.0) * 4.0 * 60.0 / 20.0);
    EXPECT_GE (demo.getSteps()[1].presetIndex, 0);
}

TEST (DemoRun, StepsAtTheirBoundaries)
{
    RunFixture fixture;
    fixture.startedDemo();
    auto& editor = *fixture.editor;
    const auto hipHop = editor.demoController.getSteps()[1].presetIndex;

    // Step 1 ("Default", Grid) applied at the start; step 2 a tenth of a beat early.
    fixture.at (3.85);
    EXPECT_NE (editor.presetBox.getSelectedId(), hipHop + 1);
    fixture.at (3.9);
    EXPECT_EQ (editor.presetBox.getSelectedId(), hipHop + 1);
    EXPECT_DOUBLE_EQ (fixture.processor->drumProcessor.arrangerOrigin.load(), 4.0);

    // One step per tick at most.
    fixture.at (100.0);
    EXPECT_EQ (editor.tabs.getCurrentTabIndex(), 2);
    fixture.at (100.0);
    EXPECT_EQ (editor.tabs.getCurrentTabIndex(), 3);
}

TEST (DemoRun, ClosingHitAfterTheLastBoundary)
{
    RunFixture fixture;
    fixture.startedDemo (R"({"steps": [{"preset": "Default", "bars": 1}]})");
    auto& drum = fixture.processor->drumProcessor;
    for (auto& hit : drum.pendingHits)
        hit = 0.0f;

    fixture.at (3.9);
    EXPECT_FALSE (fixture.processor->transportPlaying.load());
    EXPECT_TRUE (fixture.editor->demoController.isRunning());

    tick (fixture.editor->demoController);
    EXPECT_TRUE (fixture.editor->demoController.isRunning());
    tick (fixture.editor->demoController);
    EXPECT_FALSE (fixture.editor->demoController.isRunning());
    EXPECT_NE (fixture.editor->getStripText(), "Demo stopped");

    const auto scene = drum.currentScene.load();
    for (int lane = 0; lane < numLanes; ++lane)
    {
        const bool set = drum.pattern[(size_t) scene][(size_t) lane][0].load() != 0
                         && drum.velocities[(size_t) scene][(size_t) lane][0].load() > 0.0f;
        EXPECT_EQ (drum.pendingHits[(size_t) lane].load() > 0.0f, set) << lane;
    }
}

namespace
{
// The standalone as a sound card drives it: blocks rendered on the test's
// thread at the card's pace, the demo's 60 Hz ticks in between at theirs.
struct DeviceTimeline
{
    DeviceTimeline (BrindleAudioProcessor& p, juce::Timer& runTimer, int size)
        : processor (p), timer (runTimer), blockSize (size), buffer (p.getTotalNumOutputChannels(), size)
    {
        processor.setRateAndBufferSizeDetails (rate, blockSize); // as the app's audio player does
        processor.prepareToPlay (rate, blockSize);
    }

    // Whichever of the next block and the next tick is due first; a block due
    // at the same moment goes first.
    void advance()
    {
        if ((double) blocks * blockSize / rate <= (double) ticks / 60.0)
            renderBlock();
        else
        {
            ++ticks;
            timer.timerCallback();
        }
    }

    void renderBlock()
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        ++blocks;
    }

    void renderSeconds (double seconds)
    {
        for (auto left = (int) (seconds * rate); left > 0; left -= blockSize)
            renderBlock();
    }

    static constexpr double rate = 44100.0;
    BrindleAudioProcessor& processor;
    juce::Timer& timer;
    int blockSize;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<float> output; // main output, left channel
    int blocks = 0;
    int ticks = 0;
};

// How long a hit sounds, in samples: from the first one above -60 dB at or
// after from to the last one.
int soundingSamples (const std::vector<float>& output, size_t from)
{
    constexpr float threshold = 0.001f;
    int first = -1, last = -1;
    for (auto i = from; i < output.size(); ++i)
    {
        if (std::abs (output[i]) > threshold)
        {
            first = first < 0 ? (int) i : first;
            last = (int) i;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}
} // namespace

// The stop releases every voice in the block that sees it: the closing hit
// must start in a later block, or it is cut to a 5 ms click. A block of 4096
// samples spans more than the two ticks after the stop.
TEST (DemoRun, ClosingHitSoundsWholeAtAnyBlockSize)
{
    for (const int blockSize : { 512, 4096 })
    {
        RunFixture fixture;
        auto& drum = fixture.processor->drumProcessor;
        engine_test::clearPattern (drum);
        for (auto& scene : drum.pattern)
            scene[0][0] = 1; // the closing hit is one kick, wherever it is taken from

        auto& demo = fixture.editor->demoController;
        DeviceTimeline device (*fixture.processor, demo, blockSize);
        demo.setScript (R"({"closureHit": true, "steps": [{"bars": 1}]})");
        demo.start();
        ASSERT_TRUE (demo.isRunning());

        while (demo.isRunning() && device.output.size() < 10 * (size_t) DeviceTimeline::rate)
            device.advance();
        ASSERT_FALSE (demo.isRunning()) << blockSize;
        ASSERT_FALSE (fixture.processor->transportPlaying.load());

        const auto hitFrom = device.output.size(); // the hit is pending for the next block
        device.renderSeconds (1.0);
        const auto closing = soundingSamples (device.output, hitFrom);

        // The same kick once everything is quiet, in a block of its own.
        const auto aloneFrom = device.output.size();
        drum.pendingHits[0] = 1.0f;
        device.renderSeconds (1.0);
        const auto alone = soundingSamples (device.output, aloneFrom);

        EXPECT_GT (alone, (int) (0.1 * DeviceTimeline::rate)) << blockSize;
        EXPECT_EQ (closing, alone) << blockSize;
    }
}

TEST (DemoRun, WithoutClosingHitTheLastBoundaryStopsAtOnce)
{
    RunFixture fixture;
    fixture.startedDemo (twoSteps);
    fixture.at (12.0 - 0.05);
    EXPECT_TRUE (fixture.editor->demoController.isRunning());
    fixture.at (12.0);
    EXPECT_FALSE (fixture.editor->demoController.isRunning());
    EXPECT_FALSE (fixture.processor->transportPlaying.load());
    EXPECT_EQ (fixture.editor->tabs.getCurrentTabIndex(), 2);
}

TEST (ShotRun, PlanOfFifteenPictures)
{
    RunFixture fixture;
    auto& shots = fixture.editor->shotController;
    juce::String error;
    EXPECT_DOUBLE_EQ (shots.prepareAndEstimate (error), 42.0); // the test program sits inside the source tree

    const auto& plan = shots.getShots();
    ASSERT_EQ (plan.size(), 15u);

    struct Row
    {
        const char* name;
        int theme;
        double presetSwitchBar, shotBar;
    };

    const Row expected[] = {
        { "Grid", 1, 0, 2 }, { "Arranger", 1, -1, 3 }, { "Kit", 1, -1, 4 }, { "Sample", 1, -1, 5 },
        { "Mixer", 1, -1, 6 }, { "FX", 1, -1, 7 }, { "Settings", 1, -1, 8 }, { "Polyrhythm", 1, 9, 11 },
        { "Grid", 0, 12, 14 }, { "Arranger", 0, -1, 15 }, { "Kit", 0, -1, 16 }, { "Sample", 0, -1, 17 },
        { "Mixer", 0, -1, 18 }, { "FX", 0, -1, 19 }, { "Settings", 0, -1, 20 },
    };

    for (size_t i = 0; i < plan.size(); ++i)
    {
        EXPECT_EQ (plan[i].name, expected[i].name) << i;
        EXPECT_EQ (plan[i].theme, expected[i].theme) << i;
        EXPECT_EQ (plan[i].presetSwitchBar, expected[i].presetSwitchBar) << i;
        EXPECT_EQ (plan[i].shotBar, expected[i].shotBar) << i;
    }
    EXPECT_EQ (plan[7].tabIndex, 0);
}

TEST (ShotRun, SourceTreeWithinTwelveFolders)
{
    const auto root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("tree");
    ASSERT_TRUE (root.getChildFile ("resources").createDirectory());
    ASSERT_TRUE (root.getChildFile ("CMakeLists.txt").create());

    auto deep = root;
    for (int level = 0; level < 11; ++level)
        deep = deep.getChildFile ("d" + juce::String (level));

    EXPECT_EQ (ShotController::findSourceResources (deep.getChildFile ("Brindle")), root.getChildFile ("resources"));
    EXPECT_EQ (ShotController::findSourceResources (deep.getChildFile ("d11").getChildFile ("Brindle")), juce::File());
    EXPECT_EQ (ShotController::findSourceResources (juce::File ("/Brindle")), juce::File());

    // A "resources" file, not a folder, is no source tree.
    const auto fake = root.getChildFile ("fake");
    ASSERT_TRUE (fake.getChildFile ("CMakeLists.txt").create());
    ASSERT_TRUE (fake.getChildFile ("resources").create());
    EXPECT_EQ (ShotController::findSourceResources (fake.getChildFile ("Brindle")), root.getChildFile ("resources"));
    root.deleteRecursively();
}

// A full disk cuts the write short: the old picture stays whole and no
// temporary file is left beside it; the next picture is written whole.
TEST (ShotRun, AFailedWriteKeepsTheOldPicture)
{
    ShotFixture fixture;
    const auto old = fixture.picture ("Grid_Dark");
    {
        juce::Image small (juce::Image::RGB, 8, 8, true);
        juce::FileOutputStream stream (old);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (small, stream));
    }
    juce::MemoryBlock before;
    ASSERT_TRUE (old.loadFileAsData (before));
    ASSERT_LT (before.getSize(), 16384u);
    fixture.started();

    // No file of this process may grow past 16 kB while the first picture is
    // written: the disk is "full" part-way into it.
    rlimit saved {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &saved), 0);
    auto limited = saved;
    limited.rlim_cur = 16384;
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);
    fixture.atPicture (0);
    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_EQ (fixture.shots().getShotsWritten(), 0);
    juce::MemoryBlock after;
    ASSERT_TRUE (old.loadFileAsData (after));
    EXPECT_EQ (after.getSize(), before.getSize()); // not cut off
    EXPECT_TRUE (after == before);
    EXPECT_EQ (fileNamesIn (fixture.folder), juce::StringArray { "Screenshot_Grid_Dark.PNG" });

    fixture.atPicture (1);
    EXPECT_EQ (fixture.shots().getShotsWritten(), 1);
    EXPECT_EQ (fileNamesIn (fixture.folder), (juce::StringArray { "Screenshot_Arranger_Dark.PNG", "Screenshot_Grid_Dark.PNG" }));
    const auto written = juce::ImageFileFormat::loadFrom (fixture.picture ("Arranger_Dark"));
    EXPECT_EQ (written.getWidth(), 2024);
    EXPECT_EQ (written.getHeight(), 1408);

    fixture.processor->setStandalonePlaying (false);
    tick (fixture.shots());
    EXPECT_EQ (fixture.shots().getShortfall(), "1 of 15 screenshots written to " + fixture.folder.getFullPathName());
}

// The run started from the user's light theme; however it ends, light is back
// on screen and in the settings file.
TEST (ShotRun, StopByTheUserGivesTheThemeBack)
{
    ShotFixture fixture;
    fixture.editor->setTheme (0);
    fixture.started();
    ASSERT_EQ (currentPalette, &darkPalette); // the plan starts in the dark theme
    ASSERT_EQ (storedTheme(), 1);

    fixture.processor->setStandalonePlaying (false);
    tick (fixture.shots());
    EXPECT_FALSE (fixture.shots().isRunning());
    EXPECT_EQ (fixture.editor->getStripText(), "Screenshots cancelled");
    EXPECT_EQ (currentPalette, &lightPalette);
    EXPECT_EQ (storedTheme(), 0);
    EXPECT_EQ (fixture.shots().getShortfall(), "0 of 15 screenshots written to " + fixture.folder.getFullPathName());
}

TEST (ShotRun, AnEditorDestroyedMidRunGivesTheThemeBack)
{
    ShotFixture fixture;
    fixture.editor->setTheme (0);
    fixture.started();
    fixture.atPicture (0);
    ASSERT_EQ (storedTheme(), 1);

    fixture.closeEditor();
    EXPECT_EQ (currentPalette, &lightPalette);
    EXPECT_EQ (storedTheme(), 0);

    fixture.reopenEditor();
    EXPECT_EQ (fixture.editor->getTheme(), 0);
}

// The run's own destructor gives the theme back too, whatever owns the run.
TEST (ShotRun, ARunDestroyedMidRunGivesTheThemeBack)
{
    ShotFixture fixture;
    fixture.editor->setTheme (0);
    auto run = std::make_unique<ShotController> (*fixture.editor);
    run->setOutputFolder (fixture.folder);
    run->start();
    ASSERT_TRUE (run->isRunning());
    ASSERT_EQ (storedTheme(), 1);

    run.reset();
    EXPECT_EQ (currentPalette, &lightPalette);
    EXPECT_EQ (storedTheme(), 0);
}

// A pointer resting on a keypad button of the Arranger page: the picture shows
// the button as it is without a pointer.
TEST (ShotRun, PicturesShowNoHover)
{
    ShotFixture fixture;
    auto& editor = *fixture.editor;
    PointerOnScreen pointer (editor);
    fixture.started();

    // Picture 1 is the Arranger page: its view is set half a beat before it.
    fixture.atPicture (0);
    fixture.processor->playPositionBeats = pictureBeat (fixture.shots().getShots()[1]) - 0.6;
    tick (fixture.shots());
    ASSERT_EQ (editor.tabs.getCurrentTabIndex(), 1);

    juce::TextButton* nine = nullptr;
    std::function<void (juce::Component&)> find = [&] (juce::Component& component)
    {
        for (auto* child : component.getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "9")
                nine = button;
            find (*child);
        }
    };
    find (editor.arrangerTab);
    ASSERT_NE (nine, nullptr);
    pointer.moveTo (*nine, nine->getLocalBounds().getCentre().toFloat());
    ASSERT_TRUE (nine->isOver());

    fixture.atPicture (1);
    ASSERT_EQ (fixture.shots().getShotsWritten(), 2);
    EXPECT_FALSE (nine->isOver());
    const auto picture = juce::ImageFileFormat::loadFrom (fixture.picture ("Arranger_Dark"));
    ASSERT_TRUE (picture.isValid());

    // The same view with the pointer away from the window, painted as the run paints.
    pointer.send ({ -100.0f, -100.0f }, {});
    juce::Image expected (juce::Image::RGB, picture.getWidth(), picture.getHeight(), true);
    {
        juce::Graphics g (expected);
        g.fillAll ((*currentPalette)[0]);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        editor.content.paintEntireComponent (g, true);
    }

    const auto area = editor.content.getLocalArea (nine, nine->getLocalBounds()) * 2;
    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differing += picture.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

namespace
{
struct AutoRunFixture
{
    AutoRunFixture (std::initializer_list<std::pair<const char*, juce::String>> values, bool standalone = true)
        : environment (values), fixture (standalone)
    {
        fixture.editor->autoRunController.quitApplication = [this] { ++quits; };
        fixture.editor->autoRunController.setExitCode = [this] (int code) { exitCode = code; };
    }

    ~AutoRunFixture()
    {
        statusFile.deleteFile();
        goFile.deleteRecursively();
    }

    AutoRunController& controller() { return fixture.editor->autoRunController; }
    juce::var status() const { return juce::JSON::parse (statusFile.loadFileAsString()); }

    static juce::File folder() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

    juce::File statusFile = folder().getChildFile ("status.json");
    juce::File goFile = folder().getChildFile ("go");
    ScopedEnvironment environment;
    EditorFixture fixture;
    int quits = 0;
    int exitCode = 0;
};

juce::String statusPath()
{
    return AutoRunFixture::folder().getChildFile ("status.json").getFullPathName();
}

juce::String goPath()
{
    return AutoRunFixture::folder().getChildFile ("go").getFullPathName();
}
} // namespace

TEST (AutoRun, DemoPhasesWithoutGoFile)
{
    AutoRunFixture run ({ { "BRN_AUTORUN", "  Demo " }, { "BRN_AUTORUN_STATUS", " " + statusPath() + " " } });
    auto& controller = run.controller();
    ASSERT_TRUE (controller.isActive());
    for (auto* child : run.fixture.editor->getChildren())
        EXPECT_EQ (dynamic_cast<juce::ResizableCornerComponent*> (child), nullptr); // screenshots show the bare canvas

    tick (controller, 29);
    EXPECT_FALSE (run.statusFile.exists());
    tick (controller);
    auto status = run.status();
    EXPECT_EQ (status["state"].toString(), "armed");
    EXPECT_EQ (status["tool"].toString(), "demo");
    EXPECT_EQ ((double) status["seconds"], 34.0);
    EXPECT_EQ ((int) status["width"], 961);
    EXPECT_EQ ((int) status["height"], 669);
    EXPECT_TRUE (run.statusFile.loadFileAsString().contains ("\r\n"));

    tick (controller);
    EXPECT_EQ (run.status()["state"].toString(), "running");
    EXPECT_TRUE (run.fixture.editor->demoController.isRunning());

    // The transport starts, then the user stops it: the run ends, settles for
    // three seconds, then it is done.
    auto& demo = run.fixture.editor->demoController;
    tick (demo, 2);
    ASSERT_TRUE (run.fixture.processor->transportPlaying.load());
    run.fixture.processor->setStandalonePlaying (false);
    tick (demo);
    EXPECT_FALSE (demo.isRunning());
    tick (controller, 60);
    EXPECT_EQ (run.status()["state"].toString(), "running");
    tick (controller);
    EXPECT_EQ (run.status()["state"].toString(), "done");
    EXPECT_EQ (run.quits, 1);
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_FALSE (controller.isTimerRunning());
}

TEST (AutoRun, GoFileAndItsTimeout)
{
    AutoRunFixture run ({ { "BRN_AUTORUN", "demo" }, { "BRN_AUTORUN_STATUS", statusPath() }, { "BRN_AUTORUN_GO", goPath() } });
    auto& controller = run.controller();
    tick (controller, 30);
    ASSERT_EQ (run.status()["state"].toString(), "armed");

    ASSERT_TRUE (run.goFile.createDirectory()); // a folder is no go signal
    tick (controller, 2399);
    EXPECT_EQ (run.status()["state"].toString(), "armed");
    tick (controller);
    EXPECT_EQ (run.status()["state"].toString(), "error");
    EXPECT_EQ (run.status()["message"].toString(), "auto-run: timed out waiting for the go signal");
    EXPECT_EQ (run.fixture.editor->getStripText(), "auto-run: timed out waiting for the go signal");
    EXPECT_EQ (run.quits, 1);
    EXPECT_EQ (run.exitCode, 1);
}

TEST (AutoRun, GoFileStartsTheRunAndAnOverrunIsAnError)
{
    AutoRunFixture run ({ { "BRN_AUTORUN", "demo" }, { "BRN_AUTORUN_STATUS", statusPath() },
                          { "BRN_AUTORUN_GO", goPath() }, { "BRN_AUTORUN_QUIT", " 0 " } });
    auto& controller = run.controller();
    tick (controller, 40);
    EXPECT_EQ (run.status()["state"].toString(), "armed");

    ASSERT_TRUE (run.goFile.create());
    tick (controller);
    EXPECT_EQ (run.status()["state"].toString(), "running");

    // The song position never moves here, so the demo never ends by itself.
    tick (controller, (34 + 60) * 20 - 1);
    EXPECT_EQ (run.status()["state"].toString(), "running");
    tick (controller);
    EXPECT_EQ (run.status()["message"].toString(), "auto-run: the tool overran its estimate");
    EXPECT_TRUE (run.fixture.editor->demoController.isRunning());
    EXPECT_EQ (run.quits, 0);
    EXPECT_EQ (run.exitCode, 1); // for when the app is quit later
}

TEST (AutoRun, IdleOrRefusedWithoutAStandalone)
{
    {
        AutoRunFixture run ({ { "BRN_AUTORUN", "dance" }, { "BRN_AUTORUN_STATUS", statusPath() } });
        EXPECT_FALSE (run.controller().isActive());
        EXPECT_FALSE (run.statusFile.exists());
    }
    {
        AutoRunFixture run ({ { "BRN_AUTORUN", "demo" }, { "BRN_AUTORUN_STATUS", statusPath() } }, false);
        EXPECT_FALSE (run.controller().isActive());
        EXPECT_EQ (run.status()["state"].toString(), "error");
        EXPECT_EQ (run.status()["message"].toString(), "auto-run works in the standalone app only");
        EXPECT_EQ (run.quits, 0);
        EXPECT_EQ (run.exitCode, 0); // a host's exit code is none of the plug-in's business
    }
}

namespace
{
// The screenshot run started by the auto-run controller, writing into a
// temporary folder, up to its first tick with the transport playing.
struct ShotAutoRun : AutoRunFixture
{
    ShotAutoRun() : AutoRunFixture ({ { "BRN_AUTORUN", "screenshots" }, { "BRN_AUTORUN_STATUS", statusPath() } })
    {
        shots().setOutputFolder (folder);
    }

    ~ShotAutoRun()
    {
        endInTheDefaultTheme (*fixture.editor);
        folder.deleteRecursively();
    }

    ShotController& shots() { return fixture.editor->shotController; }

    void startRun()
    {
        tick (controller(), 30);
        ASSERT_EQ (status()["state"].toString(), "armed");
        ASSERT_EQ ((double) status()["seconds"], 42.0);
        tick (controller());
        ASSERT_EQ (status()["state"].toString(), "running");
        tick (shots(), 2);
        ASSERT_TRUE (fixture.processor->transportPlaying.load());
    }

    // The run has ended: three seconds of settling, then the verdict.
    void settle()
    {
        ASSERT_FALSE (shots().isRunning());
        tick (controller(), 61);
        EXPECT_FALSE (controller().isTimerRunning());
    }

    juce::File folder = pictureFolder();
};
} // namespace

// A folder stands in the way of the last picture: it stays as it is, the other
// 14 pictures are written, and the run ends in "error" with the count.
TEST (AutoRun, AScreenshotRunWithAFailedPictureIsAnError)
{
    ShotAutoRun run;
    const auto inTheWay = run.folder.getChildFile ("Screenshot_Settings_Light.PNG");
    ASSERT_TRUE (inTheWay.getChildFile ("keep.txt").create());
    run.startRun();

    const auto count = run.shots().getShots().size();
    ASSERT_EQ (count, 15u);
    for (size_t index = 0; index < count; ++index)
    {
        run.fixture.processor->playPositionBeats = pictureBeat (run.shots().getShots()[index]);
        tick (run.shots());
    }

    EXPECT_EQ (run.shots().getShotsWritten(), 14);
    EXPECT_TRUE (inTheWay.isDirectory());
    EXPECT_TRUE (inTheWay.getChildFile ("keep.txt").existsAsFile());
    EXPECT_EQ (fileNamesIn (run.folder).size(), 15); // 14 pictures and the folder, nothing else
    EXPECT_EQ (fileNamesIn (inTheWay), juce::StringArray { "keep.txt" });

    run.settle();
    const auto message = "14 of 15 screenshots written to " + run.folder.getFullPathName();
    EXPECT_EQ (run.status()["state"].toString(), "error");
    EXPECT_EQ (run.status()["message"].toString(), message);
    EXPECT_EQ (run.fixture.editor->getStripText(), message);
    EXPECT_EQ (run.quits, 1);
    EXPECT_EQ (run.exitCode, 1);
}

// The user presses Stop mid-run: the theme in use before the run is back, and
// a run that wrote fewer pictures than planned is no success.
TEST (AutoRun, AStoppedScreenshotRunIsAnErrorAndGivesTheThemeBack)
{
    ShotAutoRun run;
    run.fixture.editor->setTheme (0);
    run.startRun();
    ASSERT_EQ (storedTheme(), 1);

    click (run.fixture.editor->playButton); // Stop
    ASSERT_FALSE (run.fixture.processor->transportPlaying.load());
    tick (run.shots());
    EXPECT_EQ (run.fixture.editor->getStripText(), "Screenshots cancelled");
    EXPECT_EQ (currentPalette, &lightPalette);
    EXPECT_EQ (storedTheme(), 0);

    run.settle();
    EXPECT_EQ (run.status()["state"].toString(), "error");
    EXPECT_EQ (run.status()["message"].toString(), "0 of 15 screenshots written to " + run.folder.getFullPathName());
    EXPECT_EQ (run.quits, 1);
    EXPECT_EQ (run.exitCode, 1);
}
