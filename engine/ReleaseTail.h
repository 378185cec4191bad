#pragma once

#include <cstdint>

// A voice that was replaced or stopped, kept sounding for a 5 ms fade so the
// hand-over does not click. Audio thread only.
struct ReleaseTail
{
    bool active = false;
    double position = 0.0;      // read index into the slot's audio, source samples
    double elapsed = 0.0;       // seconds since the handed-over voice started
    double startPosition = 0.0;
    std::int32_t lane = 0;
    std::int32_t slot = 0;
    float velocity = 1.0f;
    bool wasActive = false;     // the handed-over voice's tailArmed, so its fades stay the same
    float gain = 0.0f;          // 1 at hand-over, falling to 0 over 5 ms
};
