#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

// The state of one use of the drive (a lane or the master): filters, crush
// hold, Fuzz followers and the slot's own 2x oversampler.
struct DriveSlot
{
    void clearAll() noexcept
    {
        toneLeft = toneRight = 0.0f;
        heldLeft = heldRight = 0.0f;
        dcInLeft = dcInRight = 0.0f;
        dcOutLeft = dcOutRight = 0.0f;
        clearDynamics();
    }

    // Clears what a re-initialised oversampler or a bypass invalidates; the
    // tone, hold and DC states survive.
    void clearDynamics() noexcept
    {
        crushPhase = 1.0f;
        peakLeft = peakRight = 0.0f;
        envelope = 0.0f;
        clearLowCut();
        blockerRunning = false;
    }

    void clearLowCut() noexcept
    {
        preInLeft = preInRight = 0.0f;
        preOutLeft = preOutRight = 0.0f;
    }

    float toneLeft = 0.0f, toneRight = 0.0f;
    float heldLeft = 0.0f, heldRight = 0.0f;
    float crushPhase = 1.0f;  // a new value is held when it reaches 1
    float dcInLeft = 0.0f, dcInRight = 0.0f;
    float dcOutLeft = 0.0f, dcOutRight = 0.0f;
    bool blockerRunning = false; // the DC blocker ran in the previous block
    float peakLeft = 0.0f, peakRight = 0.0f;
    float envelope = 0.0f;
    float preInLeft = 0.0f, preInRight = 0.0f;
    float preOutLeft = 0.0f, preOutRight = 0.0f;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    bool oversamplerClean = true;
};
