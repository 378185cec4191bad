/*
 * Pins the real processor's parameter layout: count and host order, and the ranges, skews,
 * defaults and version hints of sampled float parameters. It also pins the choice lists, the
 * switch and integer defaults, and the text shown for MIDI channel and output bus values. Each
 * test builds a fresh BrindleAudioProcessor through the fixture, looks parameters up by ID in its
 * value-tree state, and casts to the concrete parameter type the check needs. A failed
 * dynamic_cast to a reference throws, so a parameter of the wrong type fails its test.
 */
#include "plugin/BrindleAudioProcessor.h"
#include "plugin/ParameterLayout.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
struct ProcessorFixture : testing::Test
{
    BrindleAudioProcessor processor;

    // Looks a parameter up by ID in the processor's value-tree state and records a failure naming
    // the ID when it is missing.
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* found = processor.parameters.getParameter (id);
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }
};

using ParameterLayout = ProcessorFixture;
} // namespace

// Host order is globals at positions 1 to 39, then eight lanes of twelve parameters each, 40 to
// 135, then the eight output buses, 136 to 143.
TEST_F (ParameterLayout, DeclaresAllParametersInHostOrder)
{
    const auto& all = processor.getParameters();
    ASSERT_EQ (all.size(), 143);

    // Takes the 1-based host position used in the expectations below.
    const auto idAt = [&] (int position)
    {
        return dynamic_cast<juce::RangedAudioParameter*> (all[position - 1])->getParameterID();
    };

    EXPECT_EQ (idAt (1), "drumrate");
    EXPECT_EQ (idAt (39), "drumsoundout");
    EXPECT_EQ (idAt (40), "drumkickvol");
    EXPECT_EQ (idAt (51), "drumkickmidinote");
    EXPECT_EQ (idAt (52), "drumsnarevol");
    EXPECT_EQ (idAt (135), "drumcymbalmidinote");
    EXPECT_EQ (idAt (136), "drumkickaudioout");
    EXPECT_EQ (idAt (143), "drumcymbalaudioout");

    // 84 + 51 + 8 = 143, so every parameter is counted once. Each of the eight lanes has one
    // audioout parameter.
    std::map<int, int> countPerVersionHint;
    for (auto* p : all)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        EXPECT_TRUE (ranged->getParameterID().startsWith ("drum"));
        ++countPerVersionHint[ranged->getVersionHint()];
    }

    // The effect globals and each lane's sends and drive came with version 2,
    // the output buses with version 3.
    EXPECT_EQ (countPerVersionHint, (std::map<int, int> { { 1, 84 }, { 2, 51 }, { 3, 8 } }));
}

TEST_F (ParameterLayout, RangesSkewsAndDefaults)
{
    struct Row
    {
        const char* id;
        const char* name;
        float start, end, interval, skew, defaultValue;
        int versionHint;
    };

    // The skews are compared to within 1e-6, so they are written to seven significant digits.
    const Row rows[] {
        { "drumswing", "Swing", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f, 1 },
        { "drummastervol", "Master Vol", 0.0f, 2.0f, 0.01f, 0.5145732f, 0.71f, 1 },
        { "drummastereqmid", "Master EQ Mid", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f, 1 },
        { "drumdelayfree", "Delay Time Free", 5.0f, 2000.0f, 1.0f, 0.35f, 350.0f, 2 },
        { "drumverbpre", "Reverb Pre-delay", 0.0f, 200.0f, 1.0f, 1.0f, 0.0f, 2 },
        { "drumverbgate", "Reverb Gate Hold", 20.0f, 500.0f, 1.0f, 1.0f, 150.0f, 2 },
        { "drumsatmix", "Drive Mix", 0.0f, 1.0f, 0.01f, 1.0f, 0.8f, 2 },
        { "drummastercompatk", "Comp Attack", 0.5f, 100.0f, 0.1f, 0.2950987f, 10.0f, 2 },
        { "drummastercomprel", "Comp Release", 20.0f, 1000.0f, 1.0f, 0.2766474f, 100.0f, 2 },
        { "drummastercompratio", "Comp Ratio", 1.5f, 20.0f, 0.1f, 0.3463173f, 4.0f, 2 },
        { "drumsatamt", "Drive Amount", 0.0f, 1.0f, 0.01f, 1.0f, 1.0f, 2 },
        { "drumohatvol", "Open Hat Vol", 0.0f, 1.0f, 0.01f, 1.0f, 0.7f, 1 },
        { "drumchatpan", "Closed Hat Pan", -1.0f, 1.0f, 0.01f, 1.0f, 0.0f, 1 },
        { "drumtomeqhigh", "Tom EQ High", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f, 1 },
        { "drumpercverbsend", "Perc Reverb Send", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f, 2 },
        { "drumcymbaldrive", "Cymbal Drive", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f, 2 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (&parameter (row.id));
        ASSERT_NE (p, nullptr);
        // A length of 100 is enough that no name is cut short.
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_FLOAT_EQ (p->range.start, row.start);
        EXPECT_FLOAT_EQ (p->range.end, row.end);
        EXPECT_FLOAT_EQ (p->range.interval, row.interval);
        EXPECT_NEAR (p->range.skew, row.skew, 1.0e-6f);
        EXPECT_FALSE (p->range.symmetricSkew);
        // getDefaultValue is called through the base class, where it is public. It returns the
        // normalised default, which convertFrom0to1 maps back into the range, hence the 1e-4
        // tolerance.
        const auto& asParameter = static_cast<juce::AudioProcessorParameter&> (*p);
        EXPECT_NEAR (p->convertFrom0to1 (asParameter.getDefaultValue()), row.defaultValue, 1.0e-4f);
        EXPECT_EQ (p->getVersionHint(), row.versionHint);
    }
}

TEST_F (ParameterLayout, ChoicesBoolsAndInts)
{
    auto& rate = dynamic_cast<juce::AudioParameterChoice&> (parameter ("drumrate"));
    EXPECT_EQ (rate.choices, juce::StringArray ({ "1/32", "1/16", "1/8", "1/4" }));
    // Index 1 is 1/16, the default rate.
    EXPECT_EQ (rate.getIndex(), 1);

    auto& delayTime = dynamic_cast<juce::AudioParameterChoice&> (parameter ("drumdelaytime"));
    EXPECT_EQ (delayTime.choices.size(), 12);
    // The default delay time is the dotted eighth.
    EXPECT_EQ (delayTime.getCurrentChoiceName(), "1/8.");

    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameter ("drumdelaymode")).choices,
               juce::StringArray ({ "Normal", "Free", "Ping Pong", "Tape" }));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameter ("drumverbmode")).choices,
               juce::StringArray ({ "Hall", "Room", "Plate", "Bright", "Shimmer", "Ducked", "Gated" }));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (parameter ("drumsatchar")).choices,
               juce::StringArray ({ "Soft", "Hard", "Fold", "Fuzz", "Distortion" }));

    auto& scene = dynamic_cast<juce::AudioParameterInt&> (parameter ("drumscene"));
    EXPECT_EQ (scene.getRange().getStart(), 1);
    EXPECT_EQ (scene.getRange().getEnd(), 16);
    EXPECT_EQ (scene.get(), 1);

    EXPECT_FALSE (dynamic_cast<juce::AudioParameterBool&> (parameter ("drumarrangeron")).get());
    EXPECT_TRUE (dynamic_cast<juce::AudioParameterBool&> (parameter ("drummidiin")).get());
    EXPECT_TRUE (dynamic_cast<juce::AudioParameterBool&> (parameter ("drummidiout")).get());
    EXPECT_TRUE (dynamic_cast<juce::AudioParameterBool&> (parameter ("drumsoundout")).get());
    EXPECT_FALSE (dynamic_cast<juce::AudioParameterBool&> (parameter ("drumsnaremute")).get());

    // In laneTable order, one default note per lane; each lane also defaults to MIDI channel 10
    // and output bus 0.
    const int defaultNotes[] { 36, 38, 39, 42, 46, 45, 37, 49 };
    for (int lane = 0; lane < numLanes; ++lane)
    {
        const juce::String laneId = laneTable[(size_t) lane].id;
        EXPECT_EQ (dynamic_cast<juce::AudioParameterInt&> (parameter (laneParamId (laneId, "midinote"))).get(),
                   defaultNotes[lane]);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterInt&> (parameter (laneParamId (laneId, "midich"))).get(), 10);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterInt&> (parameter (laneParamId (laneId, "audioout"))).get(), 0);
    }
}

TEST_F (ParameterLayout, CustomValueTexts)
{
    auto& channel = parameter ("drumkickmidich");
    // Channel 0 reads as Off and every other channel as its number.
    EXPECT_EQ (channel.getText (channel.convertTo0to1 (0.0f), 100), "Off");
    EXPECT_EQ (channel.getText (channel.convertTo0to1 (16.0f), 100), "16");
    EXPECT_EQ (channel.getText (channel.getDefaultValue(), 100), "10");

    auto& bus = parameter ("drumsnareaudioout");
    EXPECT_EQ (bus.getName (100), "Snare Audio Out");
    // Bus values are shown one higher than stored, with 0 named as the main bus.
    EXPECT_EQ (bus.getText (bus.convertTo0to1 (0.0f), 100), "1 (Main)");
    EXPECT_EQ (bus.getText (bus.convertTo0to1 (1.0f), 100), "2");
    EXPECT_EQ (bus.getText (bus.convertTo0to1 (8.0f), 100), "9");

    // Typed text maps back to the stored value one lower, so "5" gives 4. "0" and "-3" land at 0
    // and "42" lands at 8, the top of the range. "main" also lands at 0.
    const std::pair<const char*, float> parsed[] {
        { "1 (Main)", 0.0f }, { "5", 4.0f }, { "0", 0.0f }, { "42", 8.0f }, { "-3", 0.0f }, { "main", 0.0f },
    };
    for (const auto& [text, value] : parsed)
        EXPECT_FLOAT_EQ (bus.convertFrom0to1 (bus.getValueForText (text)), value) << text;
}
