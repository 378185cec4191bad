#include "engine/FxProcessor.h"

FxProcessor::FxProcessor (juce::AudioProcessorValueTreeState& parameterState)
    : parameters (parameterState)
{
}
