#include "plugin/InterProcessFileLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
class InterProcessFileLockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("brindle-lock-test", "", false);
        lockFile = folder.getChildFile ("inner").getChildFile ("test.lock");
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder, lockFile;
};

double millisecondsOf (const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

TEST_F (InterProcessFileLockTest, CreatesItsFileAndExcludesASecondHolderInTheSameProcess)
{
    InterProcessFileLock first (lockFile), second (lockFile);
    EXPECT_FALSE (first.isLocked());

    ASSERT_TRUE (first.enter (0));
    EXPECT_TRUE (first.isLocked());
    EXPECT_TRUE (lockFile.existsAsFile());
    EXPECT_TRUE (first.enter (0)); // held already

    EXPECT_FALSE (second.enter (0));
    bool entered = true;
    const auto waited = millisecondsOf ([&] { entered = second.enter (150); });
    EXPECT_FALSE (entered);
    EXPECT_FALSE (second.isLocked());
    EXPECT_GE (waited, 140.0);

    first.exit();
    EXPECT_FALSE (first.isLocked());
    EXPECT_TRUE (second.enter (0));
    EXPECT_FALSE (first.enter (0));
    second.exit();
    EXPECT_TRUE (first.enter (0));
}

TEST_F (InterProcessFileLockTest, AWaitingHolderGetsInWhenTheLockIsLetGo)
{
    InterProcessFileLock first (lockFile), second (lockFile);
    ASSERT_TRUE (first.enter (0));

    std::atomic<bool> entered { false };
    std::thread waiter ([&] { entered = second.enter (5000); });
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_FALSE (entered);
    first.exit();
    waiter.join();
    EXPECT_TRUE (entered);
    EXPECT_TRUE (second.isLocked());
}

// The framework's lock is an fcntl lock: any close of the file in the process drops it.
TEST_F (InterProcessFileLockTest, ClosingTheFileElsewhereInTheProcessKeepsTheLock)
{
    InterProcessFileLock holder (lockFile);
    ASSERT_TRUE (holder.enter (0));

    for (int i = 0; i < 3; ++i)
    {
        juce::FileInputStream reader (lockFile);
        EXPECT_TRUE (reader.openedOk());
    }
    {
        juce::FileOutputStream writer (lockFile);
        EXPECT_TRUE (writer.openedOk());
    }

    InterProcessFileLock other (lockFile);
    EXPECT_FALSE (other.enter (0));
    EXPECT_TRUE (holder.isLocked());
}

// A folder in the lock file's place cannot be opened as a file, not even by
// root: no lock, and enter says so at once instead of pretending.
TEST_F (InterProcessFileLockTest, ALockFileThatCannotBeOpenedFails)
{
    ASSERT_TRUE (lockFile.createDirectory().wasOk());
    InterProcessFileLock lock (lockFile);
    bool entered = true;
    const auto took = millisecondsOf ([&] { entered = lock.enter (2000); });
    EXPECT_FALSE (entered);
    EXPECT_FALSE (lock.isLocked());
    EXPECT_LT (took, 1000.0);
    EXPECT_TRUE (lockFile.isDirectory());

    // Nor can a lock file be made in a folder that is a file.
    ASSERT_TRUE (lockFile.deleteRecursively());
    ASSERT_TRUE (lockFile.getParentDirectory().deleteRecursively());
    ASSERT_TRUE (lockFile.getParentDirectory().replaceWithText ("a file"));
    EXPECT_FALSE (lock.enter (100));
    EXPECT_FALSE (lock.isLocked());
}

// A lock file deleted while one holder has it and another waits on it: the
// waiter must lock the file that the path now names, or a third process
// that makes a new file would hold the lock beside it.
TEST_F (InterProcessFileLockTest, AWaiterOnADeletedLockFileLocksTheNewOne)
{
    InterProcessFileLock first (lockFile), second (lockFile);
    ASSERT_TRUE (first.enter (0));

    std::atomic<bool> entered { false };
    std::thread waiter ([&] { entered = second.enter (5000); });
    std::this_thread::sleep_for (std::chrono::milliseconds (100)); // the waiter has the old file open

    ASSERT_TRUE (lockFile.deleteFile());
    first.exit();
    waiter.join();
    ASSERT_TRUE (entered);

    InterProcessFileLock third (lockFile);
    EXPECT_FALSE (third.enter (0));
    second.exit();
    EXPECT_TRUE (third.enter (0));
}

#if ! JUCE_WINDOWS
// A lock file another user made (the plug-in once run through sudo) that this
// user may only read still locks.
TEST_F (InterProcessFileLockTest, AReadOnlyLockFileStillLocks)
{
    ASSERT_TRUE (lockFile.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (lockFile.create().wasOk());
    ASSERT_TRUE (lockFile.setReadOnly (true));

    InterProcessFileLock first (lockFile), second (lockFile);
    EXPECT_TRUE (first.enter (0));
    EXPECT_FALSE (second.enter (0));
    first.exit();
    EXPECT_TRUE (second.enter (0));
}
#endif
