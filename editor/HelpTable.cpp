/*
 * Looks up the one-line help texts of controls by key from a JSON object embedded among the binary
 * resources. The object is parsed into a map on the first lookup with a non-empty key, and every
 * later lookup only searches that map.
 */
#include "editor/HelpTable.h"

#include <BinaryData.h>

#include <string>
#include <unordered_map>

namespace
{
// Takes the first resource whose original file name is help.json and stops there whether or not it
// parses. A missing or empty resource, or JSON that is not an object, gives an empty table. The
// "_comment" key never becomes an entry.
std::unordered_map<std::string, juce::String> loadHelpTable()
{
    std::unordered_map<std::string, juce::String> table;

    for (int index = 0; index < BinaryData::namedResourceListSize; ++index)
    {
        if (juce::String (BinaryData::originalFilenames[index]) != "help.json")
            continue;

        int size = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[index], size);
        if (data == nullptr || size <= 0)
            break;

        const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (data, size));
        if (auto* object = parsed.getDynamicObject(); object != nullptr && ! parsed.isArray())
            for (const auto& property : object->getProperties())
                if (property.name.toString() != "_comment")
                    table.emplace (property.name.toString().toStdString(), property.value.toString());

        break;
    }

    return table;
}
} // namespace

juce::String getHelpText (const char* helpKey)
{
    if (helpKey == nullptr || *helpKey == 0)
        return {};

    // A function-local static, so the table is built once, on the first non-empty key; null and
    // empty keys never trigger the load.
    static const auto table = loadHelpTable();
    const auto found = table.find (helpKey);
    return found != table.end() ? found->second : juce::String();
}
