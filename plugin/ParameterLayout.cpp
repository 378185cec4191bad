/*
 * Builds the plug-in's parameter layout and the helpers that name, label and parse its parameters.
 * createParameterLayout adds the global mix and effect parameters first, then the strip parameters
 * of every lane, then every lane's output-bus parameter. The lane identifiers come from
 * laneParamId, and the MIDI channel and bus parameters display their values through the text
 * functions here. The choice lists are returned by reference to long-lived static arrays, so each
 * caller sees the same items in the same order.
 */
#include "plugin/ParameterLayout.h"

#include "engine/LaneInfo.h"
#include "plugin/BrindleAudioProcessor.h"

#include <cmath>

namespace
{
const juce::StringArray rateChoices { "1/32", "1/16", "1/8", "1/4" };

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Shared 0 to 1 range in 0.01 steps, used by levels, sends, mixes and most effect controls.
juce::NormalisableRange<float> unitRange()
{
    return { 0.0f, 1.0f, 0.01f };
}

// Plus and minus 12 in 0.1 steps for every EQ band; the 0 default sits at the range's centre.
juce::NormalisableRange<float> decibelRange()
{
    return { -12.0f, 12.0f, 0.1f };
}

// setSkewForCentre makes the given value land at half the control's travel. For Comp Attack, 10
// sits at the middle of a 0.5 to 100 range.
juce::NormalisableRange<float> rangeWithCentre (float start, float end, float interval, float centre)
{
    juce::NormalisableRange<float> range { start, end, interval };
    range.setSkewForCentre (centre);
    return range;
}

// The version hint becomes the juce::ParameterID version, so groups added at different times carry
// different numbers: 1, 2 or 3 here.
void addFloat (Layout& layout, const juce::String& id, const juce::String& name,
               juce::NormalisableRange<float> range, float defaultValue, int versionHint)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, versionHint },
                                                             name, range, defaultValue));
}

void addChoice (Layout& layout, const juce::String& id, const juce::String& name,
                const juce::StringArray& items, int defaultIndex, int versionHint)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, versionHint },
                                                              name, items, defaultIndex));
}

void addBool (Layout& layout, const juce::String& id, const juce::String& name,
              bool defaultValue, int versionHint)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, versionHint },
                                                            name, defaultValue));
}

// The attributes default to none, so only the lane MIDI channel and bus parameters pass value-text
// functions.
void addInt (Layout& layout, const juce::String& id, const juce::String& name,
             int minimum, int maximum, int defaultValue, int versionHint,
             juce::AudioParameterIntAttributes attributes = {})
{
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, versionHint },
                                                           name, minimum, maximum, defaultValue,
                                                           attributes));
}

void addGlobalParameters (Layout& layout)
{
    // ln 0.7 / ln 0.5 puts 0.71 (the default) near the middle of the knob.
    const auto masterVolSkew = std::log (0.7f) / std::log (0.5f);

    // Default index 1 selects "1/16" from rateChoices.
    addChoice (layout, "drumrate", "Drum Rate", getRateChoices(), 1, 1);
    addFloat (layout, "drumswing", "Swing", unitRange(), 0.0f, 1);
    // The skew maps knob travel to value through the proportion raised to 1/skew. At 0.7 of the
    // travel, 0.7^(1/0.515) is 0.5, giving a value of 1.0. The default 0.71 sits at about 0.59 of
    // the travel.
    addFloat (layout, "drummastervol", "Master Vol", { 0.0f, 2.0f, 0.01f, masterVolSkew }, 0.71f, 1);
    addFloat (layout, "drummastercomp", "Master Comp", unitRange(), 0.0f, 1);
    addFloat (layout, "drummastereqlow", "Master EQ Low", decibelRange(), 0.0f, 1);
    addFloat (layout, "drummastereqmid", "Master EQ Mid", decibelRange(), 0.0f, 1);
    addFloat (layout, "drummastereqhigh", "Master EQ High", decibelRange(), 0.0f, 1);
    addChoice (layout, "drumdelaymode", "Delay Mode", getDelayModeChoices(), 0, 2);
    // Default index 4 of the division list is "1/8.".
    addChoice (layout, "drumdelaytime", "Delay Time", getDelayDivisionChoices(), 4, 2);
    // The four-argument range is start, end, interval and skew. A skew of 0.35 spreads the short
    // times over more of the travel than the long ones.
    addFloat (layout, "drumdelayfree", "Delay Time Free", { 5.0f, 2000.0f, 1.0f, 0.35f }, 350.0f, 2);
    addFloat (layout, "drumdelayfb", "Delay Feedback", unitRange(), 0.4f, 2);
    addFloat (layout, "drumdelaytone", "Delay Tone", unitRange(), 0.5f, 2);
    addFloat (layout, "drumdelaylevel", "Delay Return", unitRange(), 1.0f, 2);
    addChoice (layout, "drumverbmode", "Reverb Mode", getReverbModeChoices(), 0, 2);
    addFloat (layout, "drumverbsize", "Reverb Size", unitRange(), 0.5f, 2);
    addFloat (layout, "drumverbdecay", "Reverb Decay", unitRange(), 0.5f, 2);
    addFloat (layout, "drumverbpre", "Reverb Pre-delay", { 0.0f, 200.0f, 1.0f }, 0.0f, 2);
    addFloat (layout, "drumverbwidth", "Reverb Width", unitRange(), 1.0f, 2);
    addFloat (layout, "drumverbshimmer", "Reverb Shimmer", unitRange(), 0.5f, 2);
    addFloat (layout, "drumverbduck", "Reverb Ducking", unitRange(), 0.5f, 2);
    addFloat (layout, "drumverbgate", "Reverb Gate Hold", { 20.0f, 500.0f, 1.0f }, 150.0f, 2);
    addFloat (layout, "drumverblevel", "Reverb Return", unitRange(), 1.0f, 2);
    addChoice (layout, "drumsatchar", "Drive Character", getDriveModeChoices(), 0, 2);
    addFloat (layout, "drumsatcrush", "Drive Crush", unitRange(), 0.0f, 2);
    addFloat (layout, "drumsattone", "Drive Tone", unitRange(), 1.0f, 2);
    addFloat (layout, "drumsatmix", "Drive Mix", unitRange(), 0.8f, 2);
    addFloat (layout, "drummasterdelaysend", "Master Delay Send", unitRange(), 0.0f, 2);
    addFloat (layout, "drummasterverbsend", "Master Reverb Send", unitRange(), 0.0f, 2);
    addFloat (layout, "drummasterdrive", "Master Drive", unitRange(), 0.0f, 2);
    addFloat (layout, "drummastercompatk", "Comp Attack", rangeWithCentre (0.5f, 100.0f, 0.1f, 10.0f), 10.0f, 2);
    addFloat (layout, "drummastercomprel", "Comp Release", rangeWithCentre (20.0f, 1000.0f, 1.0f, 100.0f), 100.0f, 2);
    addFloat (layout, "drummastercompratio", "Comp Ratio", rangeWithCentre (1.5f, 20.0f, 0.1f, 4.0f), 4.0f, 2);
    addFloat (layout, "drummastercompmix", "Comp Mix", unitRange(), 1.0f, 2);
    addFloat (layout, "drumsatamt", "Drive Amount", unitRange(), 1.0f, 2);
    addBool (layout, "drumarrangeron", "Arranger", false, 1);
    // Scenes are numbered from 1 to 16, not from 0.
    addInt (layout, "drumscene", "Scene", 1, 16, 1, 1);
    addBool (layout, "drummidiin", "MIDI In", true, 1);
    addBool (layout, "drummidiout", "MIDI Out", true, 1);
    addBool (layout, "drumsoundout", "Audio Out", true, 1);
}

// One default note per lane, in lane order, and read by lane index in addLaneStripParameters. It
// has numLanes entries, so it has to stay in step with laneTable.
constexpr int defaultMidiNotes[numLanes] { 36, 38, 39, 42, 46, 45, 37, 49 };

void addLaneStripParameters (Layout& layout, int lane)
{
    const juce::String laneId = laneTable[(size_t) lane].id;
    const juce::String name = laneTable[(size_t) lane].displayName;
    // Every strip identifier is "drum" plus the lane's id plus the suffix, with no separator.
    const auto id = [&] (const char* suffix) { return laneParamId (laneId, suffix); };

    addFloat (layout, id ("vol"), name + " Vol", unitRange(), 0.7f, 1);
    addFloat (layout, id ("pan"), name + " Pan", { -1.0f, 1.0f, 0.01f }, 0.0f, 1);
    addBool (layout, id ("mute"), name + " Mute", false, 1);
    addBool (layout, id ("solo"), name + " Solo", false, 1);
    addFloat (layout, id ("eqlow"), name + " EQ Low", decibelRange(), 0.0f, 1);
    addFloat (layout, id ("eqmid"), name + " EQ Mid", decibelRange(), 0.0f, 1);
    addFloat (layout, id ("eqhigh"), name + " EQ High", decibelRange(), 0.0f, 1);
    addFloat (layout, id ("delaysend"), name + " Delay Send", unitRange(), 0.0f, 2);
    addFloat (layout, id ("verbsend"), name + " Reverb Send", unitRange(), 0.0f, 2);
    addFloat (layout, id ("drive"), name + " Drive", unitRange(), 0.0f, 2);
    // A channel of 0 is shown as "Off" by midiChannelText; the default is channel 10.
    addInt (layout, id ("midich"), name + " MIDI Ch", 0, 16, 10, 1,
            juce::AudioParameterIntAttributes().withStringFromValueFunction (midiChannelText));
    addInt (layout, id ("midinote"), name + " MIDI Note", 0, 127, defaultMidiNotes[lane], 1);
}

// Values 0 to 8 cover the nine output buses of numOutputBuses. These parameters follow all the
// strip parameters in the layout and carry version hint 3.
void addLaneBusParameter (Layout& layout, int lane)
{
    addInt (layout, laneParamId (laneTable[(size_t) lane].id, "audioout"),
            juce::String (laneTable[(size_t) lane].displayName) + " Audio Out", 0, 8, 0, 3,
            juce::AudioParameterIntAttributes().withStringFromValueFunction (busNameText)
                                               .withValueFromStringFunction (busFromText));
}
} // namespace

juce::String laneParamId (const juce::String& laneId, const juce::String& suffix)
{
    return "drum" + laneId + suffix;
}

juce::String midiChannelText (int value, int)
{
    return value == 0 ? juce::String ("Off") : juce::String (value);
}

juce::String busNameText (int value, int)
{
    // Buses are shown counted from 1, so value 0 reads "1 (Main)" and value 3 reads "4".
    return value == 0 ? juce::String ("1 (Main)") : juce::String (value + 1);
}

// This is the inverse of busNameText. Any text containing "Main" gives 0; otherwise the number
// minus one is clamped to 0 to 8. "4" gives 3, "12" gives 8, and text without a number gives 0
// through -1.
int busFromText (const juce::String& text)
{
    if (text.contains ("Main"))
        return 0;

    return juce::jlimit (0, 8, text.getIntValue() - 1);
}

const juce::StringArray& getRateChoices()
{
    return rateChoices;
}

const juce::StringArray& getDelayModeChoices()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const juce::StringArray choices { "Normal", "Free", "Ping Pong", "Tape" };
    return choices;
}

const juce::StringArray& getDelayDivisionChoices()
{
    static const juce::StringArray choices { "1/16", "1/16.", "1/16T", "1/8", "1/8.", "1/8T",
                                             "1/4", "1/4.", "1/4T", "1/2", "1/2.", "1/1" };
    return choices;
}

const juce::StringArray& getDriveModeChoices()
{
    static const juce::StringArray choices { "Soft", "Hard", "Fold", "Fuzz", "Distortion" };
    return choices;
}

const juce::StringArray& getReverbModeChoices()
{
    static const juce::StringArray choices { "Hall", "Room", "Plate", "Bright", "Shimmer", "Ducked", "Gated" };
    return choices;
}

// The order of the three groups fixes the order in which parameters are listed to hosts.
juce::AudioProcessorValueTreeState::ParameterLayout BrindleAudioProcessor::createParameterLayout()
{
    Layout layout;
    addGlobalParameters (layout);

    // All strip parameters of every lane come before any lane's bus parameter, so each lane's
    // parameters are not contiguous.
    for (int lane = 0; lane < numLanes; ++lane)
        addLaneStripParameters (layout, lane);

    for (int lane = 0; lane < numLanes; ++lane)
        addLaneBusParameter (layout, lane);

    return layout;
}
