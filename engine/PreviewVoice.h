#pragma once

#include <atomic>
#include <cstdint>

// The Sample page's preview. The requests and the published position cross
// threads; the rest belongs to the audio thread.
struct PreviewVoice
{
    struct Target
    {
        std::int32_t lane = -1;
        std::int32_t slot = -1;
    };

    // Pending requests, taken by the render in one exchange, so the last one
    // made before a block decides: a Stop drops a play asked for before it,
    // and a play asked for after a Stop comes with it.
    static constexpr std::uint32_t stopRequest = 1;
    static constexpr std::uint32_t playRequest = 2;
    std::atomic<std::uint32_t> requests { 0 };

    // The last play asked for, published whole; it stays for the page to
    // compare with the slot it shows.
    std::atomic<Target> requested {};

    std::atomic<float> displayPosition { -1.0f }; // 0 to 1 of the slot's samples, -1 when nothing plays
    std::int32_t lane = -1;
    std::int32_t slot = -1;
    double position = 0.0;
    double elapsed = 0.0;
    double startPosition = 0.0;
    bool active = false;
    bool tailArmed = false;
};
