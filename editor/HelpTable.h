#pragma once

#include <juce_core/juce_core.h>

// The one-line help text of a control, by its help key (a parameter identifier
// or an "action." key), from the embedded help file; empty when there is none.
juce::String getHelpText (const char* helpKey);
