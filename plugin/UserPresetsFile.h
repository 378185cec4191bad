#pragma once

#include "plugin/InterProcessFileLock.h"

#include <juce_core/juce_core.h>

// The user presets file on disk. A read judges the whole file; a write
// replaces it whole or not at all; a file that may still hold the user's
// work goes to a backup first, and a backup is never replaced; a file the
// user made read-only is never replaced. Every process that changes the file
// holds the lock on the lock file beside it from its read to its write.
// Message thread only.
class UserPresetsFile
{
public:
    enum class Content
    {
        missing,    // no file
        presets,    // a preset list: an object with a "presets" array, or a bare array
        empty,      // 0 bytes
        damaged,    // anything else, text after the list included
        unreadable, // the read failed
    };

    struct Reading
    {
        Content content = Content::missing;
        juce::var list;               // the preset objects, when the content is a list
        juce::MemoryBlock bytes;      // the file as read
        bool foreignEncoding = false; // not read as UTF-8: the next write changes its bytes
        bool keysBesideList = false;  // an object with keys other than "presets", which no write keeps
    };

    explicit UserPresetsFile (const juce::File& presetsFile);
    ~UserPresetsFile();

    // Waits for another process's change to end; false after timeoutMs or
    // when the lock file cannot be opened or locked.
    bool lock (int timeoutMs);

    Reading read() const;

    // Copies the bytes to the first free name of "<file>.bak", "<file>.bak1", ...
    bool backUp (const juce::MemoryBlock& bytes) const;

    // True for a file the user made read-only, judged by its permission bits
    // (a process with root rights could write it all the same).
    bool isWriteProtected() const;

    // The text withWholeCharacters, as UTF-8 without a byte-order mark, with
    // CRLF line ends; false, writing nothing, when the file is write-protected.
    bool write (const juce::String& text) const;

    // The text as a write stores it and the next read gives it back: a high
    // and a low surrogate side by side joined into one character, any other
    // surrogate replaced by U+FFFD, so that its UTF-8 passes isValidUtf8.
    static juce::String withWholeCharacters (const juce::String& text);

    // Strict UTF-8: no stray or missing continuation bytes, no overlong
    // forms, no surrogates, nothing above U+10FFFF.
    static bool isValidUtf8 (const void* data, size_t size);

private:
    static bool replaceWhole (const juce::File& target, const juce::MemoryBlock& data);

    juce::File file;
    InterProcessFileLock processLock;

    JUCE_DECLARE_NON_COPYABLE (UserPresetsFile)
};
