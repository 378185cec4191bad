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
 #include <sys/stat.h>
 #include <unistd.h>
#endif

// JUCE's createDirectory fails when another process makes the folder (or one
// of its parents) between its check and its own mkdir.
bool InterProcessFileLock::makeFolder (const juce::File& folder)
{
    for (int attempt = 0; attempt < 3; ++attempt)
        if (folder.createDirectory().wasOk() || folder.isDirectory())
            return true;

    return false;
}

juce::File InterProcessFileLock::lockFileFor (const juce::File& guarded)
{
    return guarded.getSiblingFile (guarded.getFileName() + ".lock");
}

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

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));

    for (;;)
    {
        if (handle == -1 && ! open())
            return false;

        switch (tryLock())
        {
            case Attempt::locked:
                if (isStillTheLockFile())
                    return locked = true;

                // Deleted or replaced while this object waited: the lock on
                // it excludes nobody. Lock the file now at the path instead.
                close();
                break;

            case Attempt::busy:
                break;

            case Attempt::failed:
                close();
                return false;
        }

        if (std::chrono::steady_clock::now() >= deadline)
            break;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    close();
    return false;
}

void InterProcessFileLock::exit()
{
    close();
    locked = false;
}

#if JUCE_WINDOWS

// Without FILE_SHARE_DELETE nobody can delete or rename the lock file while
// a process has it open, so the file locked is always the file named.
bool InterProcessFileLock::open()
{
    if (! makeFolder (file.getParentDirectory()))
        return false;

    const auto h = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;

    handle = (juce::pointer_sized_int) h;
    return true;
}

InterProcessFileLock::Attempt InterProcessFileLock::tryLock()
{
    OVERLAPPED overlapped {};
    if (LockFileEx ((HANDLE) handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &overlapped) != 0)
        return Attempt::locked;

    return GetLastError() == ERROR_LOCK_VIOLATION ? Attempt::busy : Attempt::failed;
}

bool InterProcessFileLock::isStillTheLockFile() const
{
    return true;
}

void InterProcessFileLock::close()
{
    if (handle == -1)
        return;

    // Windows releases the locks of a closed handle only some time later.
    if (locked)
    {
        OVERLAPPED overlapped {};
        UnlockFileEx ((HANDLE) handle, 0, MAXDWORD, MAXDWORD, &overlapped);
    }

    CloseHandle ((HANDLE) handle);
    handle = -1;
}

#else

namespace
{
int openRetrying (const char* path, int flags)
{
    int fd;
    do
        fd = ::open (path, flags, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
}
} // namespace

bool InterProcessFileLock::open()
{
    if (! makeFolder (file.getParentDirectory()))
        return false;

    const auto path = file.getFullPathName();
    auto fd = openRetrying (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY);

    // flock needs no write access: a lock file made by another user of this
    // folder (the plug-in once run through sudo) can still be locked.
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = openRetrying (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
        return false;

    // A folder or device in the lock file's place is no lock file.
    struct stat status {};
    if (::fstat (fd, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        ::close (fd);
        return false;
    }

    handle = fd;
    return true;
}

// flock belongs to this open file description alone (an fcntl lock would
// go with any close of the same file in the process).
InterProcessFileLock::Attempt InterProcessFileLock::tryLock()
{
    int result;
    do
        result = ::flock ((int) handle, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);

    if (result == 0)
        return Attempt::locked;

    return errno == EWOULDBLOCK || errno == EAGAIN ? Attempt::busy : Attempt::failed;
}

bool InterProcessFileLock::isStillTheLockFile() const
{
    struct stat held {}, named {};
    return ::fstat ((int) handle, &held) == 0 && ::stat (file.getFullPathName().toRawUTF8(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void InterProcessFileLock::close()
{
    if (handle == -1)
        return;

    // Also releases it for a child forked meanwhile that shares the descriptor.
    if (locked)
        ::flock ((int) handle, LOCK_UN);

    ::close ((int) handle);
    handle = -1;
}

#endif
