// Helpers shared by the state object and preset store tests: host state as
// text, a check that a processor holds only values its reader allows, and a
// seeded mutator of state objects and texts.
#pragma once

#include "EngineTestSupport.h"

#include <cmath>
#include <limits>

namespace state_test
{
using Drum = DrumProcessor;

// Runs the processor's own save path and returns the exact bytes a host would store, so a test can
// restore them unchanged or compare them.
inline juce::MemoryBlock hostState (BrindleAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Reads the saved bytes back as text, which lets the text mutator and string comparisons work on
// host state.
inline juce::String hostStateText (BrindleAudioProcessor& processor)
{
    return hostState (processor).toString();
}

inline void restore (BrindleAudioProcessor& processor, const juce::String& text)
{
    // The length passed is the UTF-8 byte count, not the character count, so mutated text with
    // multibyte characters reaches the reader whole and without a terminator.
    processor.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}

inline void restore (BrindleAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

inline juce::String objectText (BrindleAudioProcessor& processor)
{
    // Multi-line JSON with up to 15 decimal places, so two built state objects can be compared as
    // text and small float differences still show.
    return juce::JSON::toString (processor.buildStateObject(), false, 15);
}

// The first value the reader should never have let through, or "".
inline juce::String findInsaneValue (BrindleAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        // A value outside 0 to 1 or not finite is reported before any conversion, because
        // converting it could hide the fault.
        const auto normalised = parameter->getValue();
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // Parameters that are not ranged have no string ID here, so they are named by their index.
        const auto id = ranged != nullptr ? ranged->getParameterID() : juce::String (parameter->getParameterIndex());

        if (! std::isfinite (normalised) || normalised < 0.0f || normalised > 1.0f)
            return "parameter " + id + " normalised " + juce::String (normalised);

        if (ranged != nullptr)
        {
            const auto range = ranged->getNormalisableRange();
            // Converting back to the plain value catches ranges whose mapping leaves start..end
            // even when the normalised value lies in 0 to 1.
            const auto value = ranged->convertFrom0to1 (normalised);
            if (! std::isfinite (value) || value < range.start || value > range.end)
                return "parameter " + id + " value " + juce::String (value);
        }
    }

    auto& drum = processor.drumProcessor;

    for (int scene = 0; scene < Drum::numScenes; ++scene)
    {
        for (int lane = 0; lane < numLanes; ++lane)
        {
            const auto steps = drum.laneSteps[(size_t) scene][(size_t) lane].load();
            const auto length = drum.laneLengths[(size_t) scene][(size_t) lane].load();
            // Allowed are 2 to 32 steps, a length of 3 to 16, and at most twice as many steps as
            // the length; for example, 20 steps over a length of 9 fail because 20 > 18.
            if (steps < 2 || steps > 32 || length < 3 || length > 16 || steps > 2 * length)
                return "steps " + juce::String (steps) + " over " + juce::String (length);

            // Step volumes are checked only for being finite, not for a range.
            for (const auto& volume : drum.velocities[(size_t) scene][(size_t) lane])
                if (! std::isfinite (volume.load()))
                    return "step volume " + juce::String (volume.load());
        }
    }

    for (int lane = 0; lane < numLanes; ++lane)
    {
        if (! juce::isPositiveAndBelow (drum.getLaneSlot (lane), Drum::numSlots))
            return "lane slot " + juce::String (drum.getLaneSlot (lane));

        for (const auto& slot : drum.slots[(size_t) lane])
        {
            // Each slot setting is paired with its allowed closed range, so one loop checks them
            // all and names the first value that fails.
            const std::tuple<const char*, float, float, float> settings[] {
                { "pitch", slot.pitch.load(), -24.0f, 24.0f }, { "fine", slot.fine.load(), -100.0f, 100.0f },
                { "volume", slot.volume.load(), -12.0f, 12.0f }, { "start", slot.start.load(), 0.0f, 500.0f },
                { "attack", slot.attack.load(), 0.0f, 500.0f }, { "length", slot.length.load(), 0.0f, 100.0f },
                { "decay", slot.decay.load(), 0.0f, 100.0f },
            };

            for (const auto& [name, value, low, high] : settings)
                if (! std::isfinite (value) || value < low || value > high)
                    return juce::String (name) + " " + juce::String (value);

            // The sample rate must be finite and strictly positive, so zero fails as well.
            if (! std::isfinite (slot.sampleRate.load()) || slot.sampleRate.load() <= 0.0)
                return "sample rate " + juce::String (slot.sampleRate.load());
        }
    }

    const auto chainSize = drum.chainSize.load();
    // Only the first chainSize entries are read below, so the size must be checked first; entries
    // past it are not examined.
    if (chainSize < 1 || chainSize > Drum::maxChainEntries)
        return "chain size " + juce::String (chainSize);

    for (int entry = 0; entry < chainSize; ++entry)
    {
        const auto value = drum.chain[(size_t) entry].load();
        // A scene must lie in 0..15 and bars in 1..8.
        if (value.scene < 0 || value.scene > 15 || value.bars < 1 || value.bars > 8)
            return "chain entry " + juce::String (value.scene) + "/" + juce::String (value.bars);
    }

    // After a restore the edit scene is expected back at 0, no host scene pending (-1), and the
    // restoring flag cleared.
    if (drum.editScene.load() != 0 || drum.pendingHostScene.load() != -1 || processor.restoring.load())
        return "scene choice or restoring flag left behind";

    for (const auto& name : processor.missingSamples)
        if (name.isEmpty())
            return "empty missing-sample name";

    return {};
}

// Plays a few blocks with the host's transport running; false when any
// output sample is not finite.
inline bool rendersFinite (BrindleAudioProcessor& processor)
{
    // The play head is a local, so the processor must not keep pointing at it after this returns.
    engine_test::TestPlayHead playHead;
    playHead.playing = true;
    processor.setPlayHead (&playHead);

    engine_test::BlockRunner runner (processor, 256, 48000.0);
    bool finite = true;

    // The loop stops after the first block that contains a non-finite sample.
    for (int block = 0; block < 6 && finite; ++block)
    {
        runner.run();
        // Each block moves the position by its length in seconds times 2: 256 / 48000 * 2 ≈ 0.0107
        // quarter notes, which matches a tempo of 120 beats per minute.
        playHead.ppq += 256.0 / 48000.0 * 2.0;

        for (int channel = 0; channel < runner.buffer.getNumChannels(); ++channel)
            for (int i = 0; i < runner.buffer.getNumSamples(); ++i)
                finite = finite && std::isfinite (runner.buffer.getSample (channel, i));
    }

    // This detaches the local play head so the processor is left with no dangling pointer.
    processor.setPlayHead (nullptr);
    return finite;
}

// Seeded damage to state objects: values of the wrong type at any level,
// arrays cut short or grown, numbers out of every range or not finite.
struct Mutator
{
    // Equal seeds give the same sequence of damage, so a failing case can be replayed from its
    // seed.
    explicit Mutator (juce::int64 seed) : random (seed) {}

    juce::String commaText()
    {
        // The tokens mix plain numbers, float and int32 overflow, several spellings of non-finite
        // values, and broken pieces such as a lone quote or a trailing comma.
        static const char* const tokens[] {
            "1", "0", "4", "-5", "2.5", "-0.0", "0.0005", "1e38", "1e39", "99999999999", "-2147483649",
            "nan", "inf", "-inf", "1e999", "NaN", "Infinity", "abc", "", " ", "3,", "\"", "0x10",
        };

        juce::StringArray parts;
        // Draws 0 to 39 tokens, so the result can be an empty string.
        for (int i = random.nextInt (40); --i >= 0;)
            parts.add (tokens[random.nextInt ((int) std::size (tokens))]);
        return parts.joinIntoString (",");
    }

    juce::String pathText()
    {
        // The paths cover empty, relative, absolute, Windows, UNC and parent-traversal forms.
        static const char* const paths[] {
            "", "/", ".", "..", "kick.wav", "C:\\Samples\\kick.wav", "\\\\server\\share\\", "/nonexistent/kick.wav",
            "~/kick.wav", "../../etc/passwd", "/tmp", "Samples/../..", "a/b\\c",
        };
        return paths[random.nextInt ((int) std::size (paths))];
    }

    juce::var value (int depth = 0)
    {
        // Past depth 2 only cases 0 to 11 can be drawn. Those include no arrays, objects or
        // wrapping, so recursion ends by depth 3.
        switch (random.nextInt (depth > 2 ? 12 : 15))
        {
            case 0:  return {};
            case 1:  return random.nextBool();
            case 2:  return random.nextInt();
            case 3:  return (juce::int64) random.nextInt64();
            case 4:  return std::numeric_limits<double>::quiet_NaN();
            case 5:  return std::numeric_limits<double>::infinity() * (random.nextBool() ? 1.0 : -1.0);
            case 6:  return 1.0e300 * (random.nextBool() ? 1.0 : -1.0);
            case 7:  return random.nextDouble() * 200.0 - 100.0;
            case 8:  return commaText();
            case 9:  return pathText();
            // Small integers from -3 to 39, around the sizes and indices the state uses.
            case 10: return random.nextInt ({ -3, 40 });
            case 11: return juce::String();
            case 12:
            {
                juce::Array<juce::var> items;
                for (int i = random.nextInt (40); --i >= 0;)
                    items.add (value (depth + 1));
                return items;
            }
            case 13:
            {
                auto* object = new juce::DynamicObject();
                // Each key is included with even odds, so the object can also be empty.
                for (const auto* key : { "scene", "bars", "params", "drumswing", "patterns" })
                    if (random.nextBool())
                        object->setProperty (key, value (depth + 1));
                return juce::var (object);
            }
            default:
            {
                // The default case is 14. It wraps one value in 0 to 5 single-element arrays; two
                // wraps give [[x]].
                juce::var nested = value (depth + 1);
                for (int i = random.nextInt (6); --i >= 0;)
                    nested = juce::Array<juce::var> { nested };
                return nested;
            }
        }
    }

    // One change somewhere in the tree under the given container.
    void mutate (juce::var& root)
    {
        // The walk goes down from the root and stops at an empty container, on a one-in-four draw
        // at each level, or when the chosen child is a leaf. The change below is then made to the
        // container reached, or to the root itself when it is not a container.
        juce::var* node = &root;

        for (;;)
        {
            auto* array = node->getArray();
            auto* object = node->getDynamicObject();
            const auto size = array != nullptr ? array->size() : object != nullptr ? object->getProperties().size() : 0;

            if (size == 0 || random.nextInt (4) == 0)
                break;

            const auto index = random.nextInt (size);
            // The walk takes pointers into the live tree rather than copies, so the change lands
            // in the caller's object.
            auto* child = array != nullptr ? &array->getReference (index)
                                           : object->getProperties().getVarPointerAt (index);

            if (! child->isArray() && ! child->isObject())
                break;

            node = child;
        }

        if (auto* array = node->getArray())
        {
            switch (random.nextInt (5))
            {
                // Cuts the array to a random length shorter than before, from 0 up to size - 1.
                case 0:  array->resize (array->isEmpty() ? 0 : random.nextInt (array->size())); break;
                // Appends up to 29 items, each either a new value or a copy of an existing
                // element; an empty array always receives new values.
                case 1:  for (int i = random.nextInt (30); --i >= 0;) array->add (array->isEmpty() || random.nextBool() ? value() : (*array)[random.nextInt (array->size())]); break;
                case 2:  if (! array->isEmpty()) array->remove (random.nextInt (array->size())); break;
                // Cases 3 and 4 replace one element, which makes replacement the most likely array
                // change.
                default: if (! array->isEmpty()) array->getReference (random.nextInt (array->size())) = value(); break;
            }
        }
        else if (auto* object = node->getDynamicObject())
        {
            auto& properties = object->getProperties();
            // An empty object is left unchanged.
            if (properties.isEmpty())
                return;

            const auto name = properties.getName (random.nextInt (properties.size()));
            // One time in four the property is removed; otherwise its value is replaced.
            if (random.nextInt (4) == 0)
                object->removeProperty (name);
            else
                object->setProperty (name, value());
        }
        else
        {
            *node = value();
        }
    }

    // Damage to the text itself: cut short, a number replaced by one out of
    // range, a byte changed.
    juce::String mutateText (const juce::String& text)
    {
        auto bytes = juce::String (text);

        switch (random.nextInt (4))
        {
            case 0:
                // The end is drawn from 0 to the full length, so the text can come back unchanged.
                return bytes.substring (0, random.nextInt (bytes.length() + 1));

            case 1:
            {
                static const char* const numbers[] { "1e999", "-1e999", "1e-999", "123456789012345678901234567890", "-0" };
                // Makes one to eight replacements. Each finds the first digit at or after a random
                // position and replaces that whole run of digits; in "bars": 4 the 4 could become
                // 1e999.
                for (int i = random.nextInt (8) + 1; --i >= 0;)
                {
                    const auto at = random.nextInt (bytes.length() + 1);
                    const auto start = bytes.indexOfAnyOf ("0123456789", at);
                    // Replacing stops early when no digit follows the chosen position.
                    if (start < 0)
                        break;
                    auto end = start;
                    while (end < bytes.length() && juce::CharacterFunctions::isDigit (bytes[end]))
                        ++end;
                    bytes = bytes.replaceSection (start, end - start, numbers[random.nextInt ((int) std::size (numbers))]);
                }
                return bytes;
            }

            case 2:
            {
                static const char* const inserts[] { "[", "]", "{", "}", ",", "\"", ":", "nan", "inf", "\\" };
                const auto at = random.nextInt (bytes.length() + 1);
                // Inserts one structural character, escape or non-finite word at a random
                // position, including the very end.
                return bytes.substring (0, at) + inserts[random.nextInt ((int) std::size (inserts))] + bytes.substring (at);
            }

            default:
            {
                // An empty text has no character to replace.
                if (bytes.isEmpty())
                    return bytes;
                const auto at = random.nextInt (bytes.length());
                // The replacement is a printable ASCII character from 32 to 126.
                return bytes.substring (0, at) + juce::String::charToString ((juce::juce_wchar) (32 + random.nextInt (95)))
                     + bytes.substring (at + 1);
            }
        }
    }

    // All methods draw from this one generator, so the order of calls decides what each call
    // produces.
    juce::Random random;
};
} // namespace state_test
