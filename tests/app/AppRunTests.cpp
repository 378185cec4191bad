// The Standalone app run unattended as CI runs it: JACK's dummy backend as its
// sound card, the test's virtual display, HOME in a temporary folder, and the
// auto-run environment variables. Every process started here is ended by its
// id when the test ends, whatever the outcome.
#include "editor/EditorSettings.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A child process that is killed and reaped when it goes out of scope.
class Process
{
public:
    explicit Process (const juce::StringArray& arguments, const juce::StringPairArray& environment = {})
    {
        pid = fork();
        if (pid == 0)
        {
            for (const auto& key : environment.getAllKeys())
                setenv (key.toRawUTF8(), environment[key].toRawUTF8(), 1);

            // Quiet children: their output would only clutter the test log.
            if (auto* null = std::fopen ("/dev/null", "w"))
            {
                dup2 (fileno (null), STDOUT_FILENO);
                dup2 (fileno (null), STDERR_FILENO);
            }

            std::vector<char*> argv;
            for (const auto& argument : arguments)
                argv.push_back (const_cast<char*> (argument.toRawUTF8()));
            argv.push_back (nullptr);
            execvp (argv[0], argv.data());
            _exit (127);
        }
    }

    // Asked to end first: a JACK server killed outright leaves its entry in
    // the machine's server registry, and a few such runs fill it.
    ~Process()
    {
        if (pid > 0 && ! exited)
        {
            kill (pid, SIGTERM);
            if (waitForExit (3000) < 0)
            {
                kill (pid, SIGKILL);
                waitpid (pid, nullptr, 0);
            }
        }
    }

    // Waits until the process ends by itself; its exit status, or -1 on timeout.
    int waitForExit (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                exited = true;
                return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            }
            juce::Thread::sleep (20);
        }
        return -1;
    }

    bool isRunning() const
    {
        return pid > 0 && ! exited && kill (pid, 0) == 0;
    }

    pid_t pid = -1;

private:
    bool exited = false;
};

// JACK's dummy backend under a name of its own, so that parallel runs and a
// user's own server never meet.
struct JackServer
{
    JackServer()
        : name ("brindle-test-" + juce::String (getpid())),
          process ({ "jackd", "-n", name, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "512" })
    {
        juce::Thread::sleep (700); // the server is up long before the app looks for it
    }

    juce::String name;
    Process process;
};

juce::var readStatus (const juce::File& file)
{
    return juce::JSON::parse (file.loadFileAsString());
}

struct AppRun
{
    AppRun (const juce::File& executable, const juce::String& tool, const juce::File& folder)
        : status (folder.getChildFile ("status.json")), go (folder.getChildFile ("go"))
    {
        juce::StringPairArray environment;
        environment.set ("BRN_AUTORUN", " " + tool + " ");
        environment.set ("BRN_AUTORUN_STATUS", status.getFullPathName());
        environment.set ("BRN_AUTORUN_GO", go.getFullPathName());
        environment.set ("JACK_DEFAULT_SERVER", jack.name);
        app = std::make_unique<Process> (juce::StringArray { executable.getFullPathName() }, environment);
    }

    // Polls the status file until its state differs from the one given.
    juce::var waitForStateOtherThan (const juce::String& state, int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
        {
            if (status.existsAsFile())
            {
                const auto current = readStatus (status);
                if (current.getDynamicObject() != nullptr && current["state"].toString() != state)
                    return current;
            }
            juce::Thread::sleep (10);
        }
        return {};
    }

    juce::File status, go;
    JackServer jack;
    std::unique_ptr<Process> app;
};

juce::File testFolder (const juce::String& name)
{
    // Under the temporary HOME, which the test program removes at its end.
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("app-runs").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// A copy of the app in a folder of its own: the screenshot run looks for the
// source tree from the executable's real location.
juce::File copyOfApp (const juce::File& folder)
{
    const auto copy = folder.getChildFile ("Brindle");
    EXPECT_TRUE (juce::File (BRINDLE_STANDALONE_PATH).copyFileTo (copy));
    copy.setExecutePermission (true);
    return copy;
}

// The settings file the app reads, under the HOME it inherits from the test.
void storeTheme (int theme)
{
    ASSERT_TRUE (EditorSettings().setValue ("theme", theme));
}

int storedTheme()
{
    return EditorSettings().getIntValue ("theme", -1);
}
} // namespace

TEST (AppRun, DemoPlaysThroughAndTheAppQuits)
{
    const auto folder = testFolder ("demo");
    AppRun run (juce::File (BRINDLE_STANDALONE_PATH), "Demo", folder);

    // Held at "armed" until the go file exists; a folder does not count.
    const auto armed = run.waitForStateOtherThan ({}, 20000);
    ASSERT_EQ (armed["state"].toString(), "armed");
    EXPECT_EQ (armed["tool"].toString(), "demo");
    EXPECT_EQ ((double) armed["seconds"], 34.0);
    EXPECT_EQ ((int) armed["width"], 961);
    EXPECT_EQ ((int) armed["height"], 669);

    ASSERT_TRUE (run.go.createDirectory());
    juce::Thread::sleep (300);
    EXPECT_EQ (readStatus (run.status)["state"].toString(), "armed");
    ASSERT_TRUE (run.go.deleteFile());
    ASSERT_TRUE (run.go.create());

    const auto running = run.waitForStateOtherThan ("armed", 5000);
    ASSERT_EQ (running["state"].toString(), "running");

    const auto done = run.waitForStateOtherThan ("running", 60000);
    EXPECT_EQ (done["state"].toString(), "done");
    EXPECT_FALSE (done.hasProperty ("message"));
    EXPECT_EQ (run.app->waitForExit (15000), 0);
}

TEST (AppRun, ScreenshotsOfEveryPageInBothThemes)
{
    const auto tree = testFolder ("screenshots");
    ASSERT_TRUE (tree.getChildFile ("CMakeLists.txt").create());
    const auto resources = tree.getChildFile ("resources");
    ASSERT_TRUE (resources.createDirectory());
    const auto build = tree.getChildFile ("build").getChildFile ("Release");
    ASSERT_TRUE (build.createDirectory());

    // An old picture, longer than any new one, must be replaced, not appended to.
    const auto old = resources.getChildFile ("Screenshot_Grid_Dark.PNG");
    ASSERT_TRUE (old.replaceWithText (juce::String::repeatedString ("old ", 2'000'000)));
    storeTheme (0);

    {
        AppRun run (copyOfApp (build), "screenshots", tree);
        ASSERT_TRUE (run.go.create());

        const auto armed = run.waitForStateOtherThan ({}, 20000);
        ASSERT_EQ (armed["state"].toString(), "armed");
        EXPECT_EQ ((double) armed["seconds"], 42.0);

        // With the go file there already, the run starts at the next tick.
        ASSERT_EQ (run.waitForStateOtherThan ("armed", 5000)["state"].toString(), "running");

        // The pointer comes to rest in the middle of the screen, over the
        // window, long before the first Arranger picture (bar 3, 6 s in).
        // (Asking for the position sends the move to the display at once.)
        const auto centre = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea.getCentre();
        juce::Desktop::setMousePosition ({ 0, 0 });
        EXPECT_EQ (juce::Desktop::getMousePosition(), juce::Point<int>());
        juce::Thread::sleep (100);
        juce::Desktop::setMousePosition (centre);
        EXPECT_EQ (juce::Desktop::getMousePosition(), centre);

        const auto done = run.waitForStateOtherThan ("running", 80000);
        EXPECT_EQ (done["state"].toString(), "done");
        EXPECT_EQ (run.app->waitForExit (15000), 0);
    }

    juce::StringArray expected { "Screenshot_Polyrhythm_Dark.PNG" };
    for (const auto* page : { "Grid", "Arranger", "Kit", "Sample", "Mixer", "FX", "Settings" })
        for (const auto* theme : { "Dark", "Light" })
            expected.add ("Screenshot_" + juce::String (page) + "_" + theme + ".PNG");

    // The pictures, whole, and nothing else: no temporary file is left behind.
    juce::StringArray written;
    for (const auto& file : resources.findChildFiles (juce::File::findFilesAndDirectories, false))
        written.add (file.getFileName());
    written.sort (false);
    expected.sort (false);
    EXPECT_EQ (written, expected);

    for (const auto& name : expected)
    {
        const auto image = juce::ImageFileFormat::loadFrom (resources.getChildFile (name));
        ASSERT_TRUE (image.isValid()) << name;
        EXPECT_EQ (image.getWidth(), 2024) << name;
        EXPECT_EQ (image.getHeight(), 1408) << name;

        // Above the transport bar only the window background shows.
        const auto background = name.contains ("_Light") ? 0xffffffffu : 0xff323e44u;
        EXPECT_EQ (image.getPixelAt (8, 8).getARGB(), background) << name;

        // The Arranger page's scene keypad (16 buttons 100 pixels apart, none
        // lit): all alike, though the pointer rests on one of them ("9" on
        // the test's 1280 x 1024 display).
        if (name.contains ("_Arranger_"))
        {
            for (int scene = 1; scene < 16; ++scene)
                EXPECT_EQ (image.getPixelAt (184 + 100 * scene, 640).getARGB(), image.getPixelAt (184, 640).getARGB())
                    << name << ", key " << scene + 1;
        }
    }

    EXPECT_EQ (storedTheme(), 0); // the theme in use before the run is back
}

TEST (AppRun, ScreenshotsNeedTheSourceTree)
{
    const auto folder = testFolder ("lonely");
    AppRun run (copyOfApp (folder), "screenshots", folder);

    const auto status = run.waitForStateOtherThan ({}, 20000);
    EXPECT_EQ (status["state"].toString(), "error");
    EXPECT_EQ (status["message"].toString(), "Screenshots: source tree not found next to the app");
    EXPECT_EQ (run.app->waitForExit (15000), 1); // an "error" is a non-zero exit code
}
