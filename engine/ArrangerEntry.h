#pragma once

#include <cstdint>

// One entry of the arranger chain: a scene and how long it plays. With
// polyrhythm on, bars counts loops of the scene's longest lane instead.
struct ArrangerEntry
{
    std::int32_t scene = 0; // 0 to 15
    std::int32_t bars = 1;  // 1 to 8
};
