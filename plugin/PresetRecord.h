#pragma once

#include <juce_core/juce_core.h>

// One preset of the store: its identity and its state object.
struct PresetRecord
{
    bool factory = false;
    juce::String id;
    juce::String name;
    juce::String description;
    juce::var preset; // the state object, with "id", "name" and "description" when loaded from a file
};
