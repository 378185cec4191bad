#pragma once

#include <array>

// The fixed lane table. Its order is the lane order everywhere: parameters,
// patterns, state arrays, pages.
struct LaneInfo
{
    const char* id;           // forms parameter identifiers: "drum" + id + suffix
    const char* shortLabel;   // Grid, Kit and Mixer pages
    const char* displayName;  // parameter names, messages, Sample and Settings pages
    const char* samplePrefix; // file name prefix of the lane's embedded samples
};

constexpr int numLanes = 8;

constexpr std::array<LaneInfo, numLanes> laneTable { {
    { "kick",   "Kick",   "Kick",       "Kick_" },
    { "snare",  "Snare",  "Snare",      "Snare_" },
    { "clap",   "Clap",   "Clap",       "Clap_" },
    { "chat",   "CHat",   "Closed Hat", "Hat_Closed_" },
    { "ohat",   "OHat",   "Open Hat",   "Hat_Open_" },
    { "tom",    "Tom",    "Tom",        "Tom_" },
    { "perc",   "Perc",   "Perc",       "Perc_" },
    { "cymbal", "Cymbal", "Cymbal",     "Cymbal_" },
} };
