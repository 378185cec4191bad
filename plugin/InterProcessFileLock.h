#pragma once

#include <juce_core/juce_core.h>

// An exclusive lock that every process of the user takes on one lock file
// before it changes a file they share. Unlike the framework's lock it either
// holds a real lock or says it does not: a lock file that cannot be opened or
// locked in time fails enter(). The lock lives on a descriptor this object
// owns, so closing another descriptor of the same file in the process cannot
// drop it, and two objects in one process exclude each other too. The lock
// file is never deleted; one deleted or replaced by someone else while a
// process waits is opened afresh, so that all holders lock the same file.
class InterProcessFileLock
{
public:
    explicit InterProcessFileLock (const juce::File& lockFile);
    ~InterProcessFileLock();

    // Creates the lock file's folder and file when missing, then waits up to
    // timeoutMs for the lock. False when the file cannot be opened (a folder
    // in its place, no access), cannot be locked (a file system without
    // locks), or another holder keeps it past the timeout. True at once when
    // this object holds the lock already; one exit() releases it.
    bool enter (int timeoutMs);
    void exit();

    bool isLocked() const noexcept { return locked; }

    // "<file>.lock" beside the file it guards.
    static juce::File lockFileFor (const juce::File& guarded);

    // Makes a folder that another process may be making at the same moment:
    // what counts is that it is there afterwards.
    static bool makeFolder (const juce::File& folder);

private:
    enum class Attempt
    {
        locked,
        busy,   // another holder: try again
        failed, // no lock on this file: give up
    };

    bool open();
    Attempt tryLock();
    bool isStillTheLockFile() const;
    void close();

    juce::File file;
    juce::pointer_sized_int handle = -1;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (InterProcessFileLock)
};
