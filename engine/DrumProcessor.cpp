#include "engine/DrumProcessor.h"

DrumProcessor::DrumProcessor (juce::AudioProcessorValueTreeState& parameterState)
    : parameters (parameterState)
{
}
