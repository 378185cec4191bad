#pragma once

#include <juce_core/juce_core.h>

// Parsing of the JSON texts the plug-in reads (host state, preset files).
// JUCE's parser recurses once per level of nesting, so a crafted or damaged
// text of a few kilobytes of brackets could exhaust the stack of a host's
// thread; texts nested deeper than any state or preset list are refused.
struct JsonText
{
    static constexpr int maxNesting = 64;

    // As juce::JSON::parse: an object or array, or a failed result. Like
    // JUCE's parser it ignores what follows the first value.
    static juce::Result parse (const juce::String& text, juce::var& result);

    // The parsed object or array, or void.
    static juce::var parse (const juce::String& text);

    // As parse, but anything other than white space after the value fails:
    // for files that this program writes whole, where more text means damage.
    static juce::Result parseWhole (const juce::String& text, juce::var& result);

    static bool nestsTooDeeply (const juce::String& text);
};
