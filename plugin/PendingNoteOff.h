#pragma once

#include <cstdint>

// The MIDI note a lane sent last, until its note-off has gone out.
struct PendingNoteOff
{
    std::int32_t channel = 1;
    std::int32_t note = 0;
    std::int32_t samplesLeft = 0; // from the start of the next block until the note-off is due
    bool sounding = false;
};
