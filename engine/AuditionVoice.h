#pragma once

#include "engine/ReleaseTail.h"

#include <atomic>
#include <cstdint>

// The Kit page's audition of one lane. The request fields cross threads; the
// rest belongs to the audio thread.
struct AuditionVoice
{
    std::atomic<bool> requested { false };
    std::atomic<std::int32_t> requestedSlot { 0 };
    bool active = false;
    std::int32_t slot = 0;
    double position = 0.0;
    double startPosition = 0.0;
    double elapsed = 0.0;
    ReleaseTail tail;
    bool tailArmed = false;
};
