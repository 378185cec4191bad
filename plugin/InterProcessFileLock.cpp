#include "plugin/InterProcessFileLock.h"

#include <chrono>
#include <thread>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

InterProcessFileLock::InterProcessFileLock (const juce::File& lockFile)
    : file (lockFile)
{
}

InterProcessFileLock::~InterProcessFileLock()
{
    exit();
}

bool InterProcessFileLock::enter (int timeoutMs)
{
    if (locked)
        return true;

    if (! open())
        return false;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));

    for (;;)
    {
        if (tryLock())
            return locked = true;

        if (std::chrono::steady_clock::now() >= deadline)
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    close();
    return false;
}

void InterProcessFileLock::exit()
{
    // Closing the only descriptor of the lock releases it.
    close();
    locked = false;
}

#if JUCE_WINDOWS

bool InterProcessFileLock::open()
{
    if (file.getParentDirectory().createDirectory().failed())
        return false;

    const auto h = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;

    handle = (juce::pointer_sized_int) h;
    return true;
}

bool InterProcessFileLock::tryLock()
{
    OVERLAPPED overlapped {};
    return LockFileEx ((HANDLE) handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &overlapped) != 0;
}

void InterProcessFileLock::close()
{
    if (handle != -1)
    {
        CloseHandle ((HANDLE) handle);
        handle = -1;
    }
}

#else

bool InterProcessFileLock::open()
{
    if (file.getParentDirectory().createDirectory().failed())
        return false;

    int fd;
    do
        fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);

    if (fd < 0)
        return false;

    handle = fd;
    return true;
}

// flock belongs to this open file description alone (an fcntl lock would
// go with any close of the same file in the process).
bool InterProcessFileLock::tryLock()
{
    int result;
    do
        result = ::flock ((int) handle, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);

    return result == 0;
}

void InterProcessFileLock::close()
{
    if (handle != -1)
    {
        ::close ((int) handle);
        handle = -1;
    }
}

#endif
