#include "plugin/UserPresetsFile.h"

#include "plugin/JsonText.h"

#include <cstdint>
#include <cstring>
#include <vector>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
// Windows-1252 from 0x80 to 0x9f; the five unassigned bytes keep their own
// code points, as Windows reads them.
constexpr juce::juce_wchar windows1252High[32] {
    0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008d, 0x017d, 0x008f,
    0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178,
};

juce::String fromWindows1252 (const unsigned char* data, size_t size)
{
    std::vector<juce::juce_wchar> characters (size);
    for (size_t i = 0; i < size; ++i)
        characters[i] = data[i] >= 0x80 && data[i] < 0xa0 ? windows1252High[data[i] - 0x80] : (juce::juce_wchar) data[i];

    return juce::String (juce::CharPointer_UTF32 (characters.data()), characters.size());
}

// The units that next() hands out one by one, up to the first 0, as whole
// characters: a high surrogate and the low one after it make one; any other
// surrogate, or a value beyond U+10FFFF, becomes U+FFFD. JUCE keeps a lone
// surrogate in a String and writes it as three bytes that are not UTF-8.
template <typename NextUnit>
juce::String joinSurrogates (NextUnit&& next)
{
    using Characters = juce::CharacterFunctions;
    std::vector<juce::juce_wchar> characters;

    for (auto unit = next(); unit != 0;)
    {
        const auto following = next();
        if (Characters::isHighSurrogate (unit) && Characters::isLowSurrogate (following))
        {
            characters.push_back (0x10000 + ((unit - 0xd800) << 10) + (following - 0xdc00));
            unit = next();
        }
        else
        {
            characters.push_back (Characters::isNonSurrogateCodePoint (unit) ? unit : (juce::juce_wchar) 0xfffd);
            unit = following;
        }
    }

    return juce::String (juce::CharPointer_UTF32 (characters.data()), characters.size());
}

// UTF-16 after its byte-order mark, in the order that mark gives. JUCE's
// createStringFromData takes each unit for a character of its own, halves
// of a pair included. A NUL unit ends the text.
juce::String fromUtf16 (const unsigned char* data, size_t size)
{
    const bool bigEndian = data[0] == 0xfe;
    const auto units = size / 2;
    size_t index = 1;

    return joinSurrogates ([&]() -> juce::juce_wchar
    {
        if (index >= units)
            return 0;

        const auto* unit = data + 2 * index++;
        return bigEndian ? (unit[0] << 8) | unit[1] : (unit[1] << 8) | unit[0];
    });
}

// The file is written as UTF-8 (a byte-order mark is skipped). One edited by
// hand may come as UTF-16 with its byte-order mark, or, when it is not valid
// UTF-8, in the Windows-1252 of older editors, which keeps its names intact.
// False for bytes that no text holds: a NUL outside UTF-16.
bool decodeText (const juce::MemoryBlock& bytes, juce::String& text, bool& foreignEncoding)
{
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    const auto size = bytes.getSize();

    const auto startsWith = [&] (std::initializer_list<unsigned char> mark)
    {
        return size >= mark.size() && std::equal (mark.begin(), mark.end(), data);
    };

    if (startsWith ({ 0xff, 0xfe }) || startsWith ({ 0xfe, 0xff }))
    {
        foreignEncoding = true;
        text = fromUtf16 (data, size);
        return true;
    }

    if (std::memchr (data, 0, size) != nullptr)
        return false;

    const size_t start = startsWith ({ 0xef, 0xbb, 0xbf }) ? 3 : 0;
    const auto* utf8 = reinterpret_cast<const char*> (data + start);

    // JUCE's own check passes "\xe9\"}" (Windows-1252 "é" before a quote).
    if (UserPresetsFile::isValidUtf8 (utf8, size - start))
    {
        foreignEncoding = false;
        text = juce::String::fromUTF8 (utf8, (int) (size - start));
        return true;
    }

    foreignEncoding = true;
    text = fromWindows1252 (data, size);
    return true;
}
} // namespace

UserPresetsFile::UserPresetsFile (const juce::File& presetsFile)
    : file (presetsFile), processLock (InterProcessFileLock::lockFileFor (presetsFile))
{
}

UserPresetsFile::~UserPresetsFile() = default;

bool UserPresetsFile::lock (int timeoutMs)
{
    return processLock.enter (timeoutMs);
}

bool UserPresetsFile::isValidUtf8 (const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);

    for (size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t length;
        uint32_t codePoint, smallest;
        if (lead >= 0xc2 && lead <= 0xdf)      { length = 2; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if (lead >= 0xe0 && lead <= 0xef) { length = 3; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if (lead >= 0xf0 && lead <= 0xf4) { length = 4; codePoint = lead & 0x07u; smallest = 0x10000; }
        else return false; // a continuation byte, 0xc0 and 0xc1 (always overlong), or 0xf5 and up

        if (size - i < length)
            return false;

        for (size_t k = 1; k < length; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += length;
    }

    return true;
}

juce::String UserPresetsFile::withWholeCharacters (const juce::String& text)
{
    auto character = text.getCharPointer();
    return joinSurrogates ([&] { return character.getAndAdvance(); });
}

bool UserPresetsFile::isWriteProtected() const
{
   #if JUCE_WINDOWS
    return file.existsAsFile() && ! file.hasWriteAccess();
   #else
    struct stat status {};
    const auto path = file.getFullPathName();
    if (::stat (path.toRawUTF8(), &status) != 0 || ! S_ISREG (status.st_mode))
        return false;

    // The owner's own write bit counts even for a process with root rights.
    const auto writeBits = status.st_uid == ::geteuid() ? (mode_t) S_IWUSR : (mode_t) (S_IWUSR | S_IWGRP | S_IWOTH);
    return (status.st_mode & writeBits) == 0 || ::access (path.toRawUTF8(), W_OK) != 0;
   #endif
}

UserPresetsFile::Reading UserPresetsFile::read() const
{
    Reading reading;

    if (! file.existsAsFile())
        return reading;

    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        reading.content = Content::unreadable;
        return reading;
    }

    in.readIntoMemoryBlock (reading.bytes);
    if (in.getStatus().failed())
    {
        reading.content = Content::unreadable;
        return reading;
    }

    if (reading.bytes.isEmpty())
    {
        reading.content = Content::empty;
        return reading;
    }

    reading.content = Content::damaged;

    juce::String text;
    juce::var parsed;
    if (! decodeText (reading.bytes, text, reading.foreignEncoding) || JsonText::parseWhole (text, parsed).failed())
        return reading;

    // JUCE counts arrays as objects too: ask for the array first.
    if (parsed.isArray())
    {
        reading.list = parsed;
    }
    else if (const auto* object = parsed.getDynamicObject(); object != nullptr && parsed["presets"].isArray())
    {
        reading.list = parsed["presets"];
        reading.keysBesideList = object->getProperties().size() > 1; // "presets" counts once
    }
    else
    {
        return reading;
    }

    reading.content = Content::presets;
    return reading;
}

bool UserPresetsFile::backUp (const juce::MemoryBlock& bytes) const
{
    for (int number = 0;; ++number)
    {
        const auto backup = file.getSiblingFile (file.getFileName() + ".bak" + (number > 0 ? juce::String (number) : juce::String()));
        if (! backup.exists() && ! backup.isSymbolicLink())
            return replaceWhole (backup, bytes);
    }
}

bool UserPresetsFile::write (const juce::String& text) const
{
    if (isWriteProtected() || ! InterProcessFileLock::makeFolder (file.getParentDirectory()))
        return false;

    // JSON::toString writes every character but a control character as it
    // is: a pair held as two surrogates comes here side by side.
    juce::MemoryOutputStream data;
    if (! data.writeText (withWholeCharacters (text), false, false, "\r\n"))
        return false;

    return replaceWhole (file, data.getMemoryBlock());
}

// Only a complete file, flushed and read back, takes the target's place
// (JUCE's replaceWithData would move a half-written file over it), with the
// target's permissions.
bool UserPresetsFile::replaceWhole (const juce::File& target, const juce::MemoryBlock& data)
{
    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (data.getData(), data.getSize()))
            return false;

        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    juce::MemoryBlock written;
    if (! temporary.getFile().loadFileAsData (written) || written != data)
        return false;

   #if ! JUCE_WINDOWS
    struct stat status {};
    if (::stat (target.getFullPathName().toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode)
        && ::chmod (temporary.getFile().getFullPathName().toRawUTF8(), status.st_mode & 0777) != 0)
        return false;
   #endif

    return temporary.overwriteTargetFileWithTemporary();
}
