#include "plugin/JsonText.h"

namespace
{
struct Scan
{
    bool tooDeep = false;
    const char* valueEnd = nullptr; // just after the first value's closing bracket
};

// Follows the parser's view of the text: brackets count only outside strings,
// which open and close with the same quote character (JUCE also takes single
// quotes) and escape the next character with a backslash. The parser stops
// at the first NUL and after the first complete value, and so does this.
Scan scan (const char* c)
{
    int depth = 0;
    char quote = 0;

    for (; *c != 0; ++c)
    {
        if (quote != 0)
        {
            if (*c == '\\')
            {
                if (*++c == 0)
                    break;
            }
            else if (*c == quote)
            {
                quote = 0;
            }
        }
        else if (*c == '"' || *c == '\'')
        {
            quote = *c;
        }
        else if (*c == '[' || *c == '{')
        {
            if (++depth > JsonText::maxNesting)
                return { true, nullptr };
        }
        else if (*c == ']' || *c == '}')
        {
            if (--depth <= 0)
                return { false, c + 1 };
        }
    }

    return {};
}
} // namespace

juce::Result JsonText::parse (const juce::String& text, juce::var& result)
{
    if (nestsTooDeeply (text))
    {
        result = juce::var();
        return juce::Result::fail ("JSON nested too deeply");
    }

    return juce::JSON::parse (text, result);
}

juce::var JsonText::parse (const juce::String& text)
{
    juce::var result;
    return parse (text, result).wasOk() ? result : juce::var();
}

juce::Result JsonText::parseWhole (const juce::String& text, juce::var& result)
{
    const auto parsed = parse (text, result);
    if (parsed.failed())
        return parsed;

    const auto* end = scan (text.toRawUTF8()).valueEnd;
    if (end != nullptr && juce::String (juce::CharPointer_UTF8 (end)).containsNonWhitespaceChars())
    {
        result = juce::var();
        return juce::Result::fail ("Text after the JSON value");
    }

    return parsed;
}

bool JsonText::nestsTooDeeply (const juce::String& text)
{
    return scan (text.toRawUTF8()).tooDeep;
}
