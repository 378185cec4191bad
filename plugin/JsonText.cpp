#include "plugin/JsonText.h"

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

// Follows the parser's view of the text: brackets count only outside strings,
// which open and close with the same quote character (JUCE also takes single
// quotes) and escape the next character with a backslash. The parser stops
// at the first NUL and after the first complete value, and so does this.
bool JsonText::nestsTooDeeply (const juce::String& text)
{
    int depth = 0;
    char quote = 0;

    for (const auto* c = text.toRawUTF8(); *c != 0; ++c)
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
            if (++depth > maxNesting)
                return true;
        }
        else if (*c == ']' || *c == '}')
        {
            // The parser reads one value and ignores what follows it.
            if (--depth <= 0)
                return false;
        }
    }

    return false;
}
