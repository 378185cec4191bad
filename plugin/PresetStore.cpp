#include "plugin/PresetStore.h"

PresetStore::PresetStore (BrindleAudioProcessor& owner)
    : processor (owner)
{
}
