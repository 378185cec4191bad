#pragma once

#include <cmath>

// The gains the render applies for the volume parameters; the Mixer page's
// fader texts read them too, so they show the real level.

// Lane volume: 0.7 (the default) gives 0.7, 1 gives 2 (+6 dB).
inline float laneVolumeGain (float volume)
{
    static const float exponent = std::log (0.35f) / std::log (0.7f);
    return volume <= 0.0f ? 0.0f : 2.0f * std::pow (volume, exponent);
}

// Master volume: 0.71 (the default) gives -6 dB, 1 gives 0 dB and 2 gives +6 dB.
inline float masterVolumeGain (float volume)
{
    static const float exponent = std::log (0.5011872f) / std::log (0.71f);
    return volume >= 1.0f ? volume : std::pow (volume, exponent);
}
