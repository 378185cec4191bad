#pragma once

#include <juce_core/juce_core.h>

// An exclusive lock that every process of the user takes on one lock file
// before it changes a file they share. Unlike the framework's lock it either
// holds a real lock or says it does not: a lock file that cannot be opened or
// locked in time fails enter(). The lock lives on a descriptor this object
// owns, so closing another descriptor of the same file in the process cannot
// drop it, and two objects in one process exclude each other too.
class InterProcessFileLock
{
public:
    explicit InterProcessFileLock (const juce::File& lockFile);
    ~InterProcessFileLock();

    // Creates the lock file's folder and file when missing, then waits up to
    // timeoutMs for the lock. False when the file cannot be opened or another
    // holder keeps it past the timeout.
    bool enter (int timeoutMs);
    void exit();

    bool isLocked() const noexcept { return locked; }

private:
    bool open();
    bool tryLock();
    void close();

    juce::File file;
    juce::pointer_sized_int handle = -1;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (InterProcessFileLock)
};
