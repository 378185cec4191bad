#pragma once

#include <cstdint>

// The voice a lane plays, started by a step or a direct trigger. Audio thread only.
struct LaneVoice
{
    double position = 0.0;      // read index into the slot's audio, source samples
    bool active = false;
    double elapsed = 0.0;       // seconds since the voice started
    double startPosition = 0.0; // the slot's start offset in source samples
    std::int32_t slot = 0;
    float velocity = 0.0f;
    bool tailArmed = false;     // set when the last release handed a voice to the tail: the next start fades in
};
