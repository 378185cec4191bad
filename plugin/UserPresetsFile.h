#pragma once

#include <juce_core/juce_core.h>

// The user presets file on disk. A read judges the whole file; a write
// replaces it whole or not at all; a file that may still hold the user's
// work goes to a backup first, and a backup is never replaced. Every process
// that changes the file holds one lock, named after the file, from its read
// to its write. Message thread only.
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
        bool foreignEncoding = false; // not UTF-8: the next write changes its bytes
    };

    explicit UserPresetsFile (const juce::File& presetsFile);
    ~UserPresetsFile();

    // Waits for another process's change to end; false after timeoutMs.
    bool lock (int timeoutMs);

    Reading read() const;

    // Copies the bytes to the first free name of "<file>.bak", "<file>.bak1", ...
    bool backUp (const juce::MemoryBlock& bytes) const;

    // The text as UTF-8 without a byte-order mark, with CRLF line ends.
    bool write (const juce::String& text) const;

    static juce::String lockName (const juce::File& presetsFile);

private:
    static bool replaceWhole (const juce::File& target, const juce::MemoryBlock& data);

    juce::File file;
    juce::InterProcessLock processLock;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (UserPresetsFile)
};
