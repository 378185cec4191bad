#pragma once

#include <atomic>
#include <cstdint>

// The Sample page's preview. The request fields and the published position
// cross threads; the rest belongs to the audio thread.
struct PreviewVoice
{
    std::atomic<std::int32_t> requestLane { -1 };
    std::atomic<std::int32_t> requestSlot { -1 };
    std::atomic<bool> requested { false };
    std::atomic<bool> stopRequested { false };
    std::atomic<float> displayPosition { -1.0f }; // 0 to 1 of the slot's samples, -1 when nothing plays
    std::int32_t lane = -1;
    std::int32_t slot = -1;
    double position = 0.0;
    double elapsed = 0.0;
    double startPosition = 0.0;
    bool active = false;
    bool tailArmed = false;
};
