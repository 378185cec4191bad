/*
 * Checks the MIDI the sequencer sends, as seen by a host session. Each test builds a processor,
 * sets parameters or steps, plays and renders blocks through HostSession, then turns
 * session.midiOut into Note values and compares whole lists. The tests cover the channel, note and
 * velocity of a step, and note-offs ended by a timer, by the lane's next step, or by stopping.
 * They also cover that only sequencer steps produce output. Expected positions are absolute sample
 * positions counted from the start of the session.
 */
#include "EngineTestSupport.h"

using namespace engine_test;

namespace
{
// A MIDI event as the tests compare it: where it fell and what it was.
struct Note
{
    juce::int64 position;
    bool on;
    int channel, note, velocity;

    // Compares every field, so EXPECT_EQ can compare whole vectors of notes.
    bool operator== (const Note& other) const
    {
        return position == other.position && on == other.on && channel == other.channel
            && note == other.note && velocity == other.velocity;
    }
};

// Lets gtest print a failing vector as readable notes instead of raw bytes.
std::ostream& operator<< (std::ostream& stream, const Note& n)
{
    return stream << (n.on ? "on " : "off ") << n.channel << "/" << n.note << "/" << n.velocity << " at " << n.position;
}

// Any message other than a note on or off fails the calling test. Note-offs are recorded with
// velocity 0, so their release velocity is never compared.
std::vector<Note> notesSent (const HostSession& session)
{
    std::vector<Note> notes;
    for (const auto& event : session.midiOut)
    {
        const auto& m = event.message;
        EXPECT_TRUE (m.isNoteOnOrOff()) << m.getDescription();
        notes.push_back ({ event.position, m.isNoteOn(), m.getChannel(), m.getNoteNumber(), m.isNoteOn() ? (int) m.getVelocity() : 0 });
    }
    return notes;
}

// The defaults, channel 10 and note 36, are the kick lane's defaults in the layout.
Note on (juce::int64 position, int velocity, int channel = 10, int note = 36) { return { position, true, channel, note, velocity }; }
Note off (juce::int64 position, int channel = 10, int note = 36) { return { position, false, channel, note, 0 }; }

// 48 kHz at 140.625 BPM: a 1/32 step is 2,560 samples.
constexpr double exactBpm = 140.625;
} // namespace

// Each case renders one 512-sample block at 120 BPM. The kick's step at sample 0 falls inside it,
// and its note-off comes later, so the list holds at most the note-on. The velocities are the
// values the engine is expected to give. A step volume of 0 still sends a note, at velocity 1,
// while channel 0 sends nothing.
TEST (MidiOutput, AStepSendsTheLanesChannelNoteAndVelocity)
{
    struct Case
    {
        const char* name;
        float volume, stepVolume, channel, note;
        const char* otherSwitch; // a switch turned to switchValue, or nothing
        float switchValue;
        std::vector<Note> expected;
    };

    const Case cases[] {
        { "defaults: level 0.7", 0.7f, 1.0f, 10, 36, nullptr, 0, { on (0, 89) } },
        { "the level is capped at 1", 1.0f, 0.5f, 10, 36, nullptr, 0, { on (0, 64) } },
        { "a silent step still sends velocity 1", 0.7f, 0.0f, 10, 36, nullptr, 0, { on (0, 1) } },
        { "lane volume 0.35", 0.35f, 1.0f, 10, 36, nullptr, 0, { on (0, 12) } },
        { "channel 16, note 127", 0.7f, 1.0f, 16, 127, nullptr, 0, { on (0, 89, 16, 127) } },
        { "channel Off", 0.7f, 1.0f, 0, 36, nullptr, 0, {} },
        { "a muted lane", 0.7f, 1.0f, 10, 36, "drumkickmute", 1, {} },
        { "another lane soloed", 0.7f, 1.0f, 10, 36, "drumsnaresolo", 1, {} },
        { "the sound output off", 0.7f, 1.0f, 10, 36, "drumsoundout", 0, { on (0, 89) } },
    };

    for (const auto& c : cases)
    {
        // The false argument builds the non-standalone processor; makeProcessor (true) further
        // down is the standalone build that sends no MIDI.
        auto processor = makeProcessor (false);
        setParameter (*processor, "drumkickvol", c.volume);
        setParameter (*processor, "drumkickmidich", c.channel);
        setParameter (*processor, "drumkickmidinote", c.note);
        if (c.otherSwitch != nullptr)
            setParameter (*processor, c.otherSwitch, c.switchValue);
        // Applies the case's step volume to the step that plays at sample 0.
        processor->drumProcessor.velocities[0][0][0] = c.stepVolume;

        HostSession session (*processor, 48000.0, 512);
        session.play (120.0);
        session.render (512);
        EXPECT_EQ (notesSent (session), c.expected) << c.name;
    }
}

// The off is timed from the start of the block after the note, not from the note itself, so it
// moves with block size. At 44.1 kHz, 50 ms is 2,205 samples; at 96 kHz it is 4,800.
TEST (MidiOutput, TheNoteOffFallsFiftyMillisecondsAfterTheNextBlockStarts)
{
    struct Case
    {
        double rate;
        int blockSize;
        juce::int64 noteOff;
    };

    // At 48 kHz with 512-sample blocks: 2,400 samples after block 2 starts,
    // at sample 352 of block 6.
    const Case cases[] {
        { 48000.0, 512, 5 * 512 + 352 },
        { 44100.0, 512, 512 + 2205 },
        { 48000.0, 4096, 4096 + 2400 },
        { 48000.0, 1, 1 + 2400 },
        { 96000.0, 480, 480 + 4800 },
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (false);
        HostSession session (*processor, c.rate, 4096);
        session.play (120.0);
        // Renders two blocks beyond the expected note-off, so a late off would still be captured
        // and show as a mismatch.
        session.renderSamples ((int) c.noteOff + 2 * c.blockSize, c.blockSize);
        EXPECT_EQ (notesSent (session), (std::vector<Note> { on (0, 89), off (c.noteOff) })) << c.rate << " Hz, blocks of " << c.blockSize;
    }
}

// At 1/32 and exactBpm the second step starts at 2,560, before the 50 ms timer would end the first
// note at 2,912. The step's note-off therefore wins. With the channel switched off, the old note
// still ends but no new note starts.
TEST (MidiOutput, TheLanesNextStepEndsItsNote)
{
    for (const bool channelOffAfterTheFirstNote : { false, true })
    {
        auto processor = makeProcessor (false);
        setParameter (*processor, "drumrate", 0.0f); // 1/32
        processor->drumProcessor.pattern[0][0][1] = 1;

        HostSession session (*processor, 48000.0, 512);
        session.play (exactBpm);
        session.render (512);
        if (channelOffAfterTheFirstNote)
            setParameter (*processor, "drumkickmidich", 0.0f);
        // Six blocks in all reach 3,072 samples, past the second step at 2,560.
        session.render (512, 5);

        std::vector<Note> expected { on (0, 89), off (2560) };
        if (! channelOffAfterTheFirstNote)
            expected.push_back (on (2560, 89));

        EXPECT_EQ (notesSent (session), expected) << (channelOffAfterTheFirstNote ? "channel switched off" : "channel kept");
    }
}

TEST (MidiOutput, StoppingOrSwitchingOffEndsTheSoundingNoteAtOnce)
{
    const std::pair<const char*, std::function<void (HostSession&)>> endings[] {
        { "transport stopped", [] (HostSession& s) { s.stop(); } },
        { "MIDI output switched off", [] (HostSession& s) { setParameter (s.processor, "drummidiout", 0.0f); } },
    };

    for (const auto& [name, end] : endings)
    {
        auto processor = makeProcessor (false);
        HostSession session (*processor, 48000.0, 512);
        session.play (120.0);
        session.render (512);
        end (session);
        session.render (512, 8);
        // The off lands at 512, the start of the block that follows the change, not after the 50
        // ms timer.
        EXPECT_EQ (notesSent (session), (std::vector<Note> { on (0, 89), off (512) })) << name;
    }

    auto standalone = makeProcessor (true);
    HostSession session (*standalone, 48000.0, 512);
    standalone->setStandalonePlaying (true);
    session.render (512, 8);
    // At the default 1/16 rate and 120 BPM a step is 6,000 samples, so the 4,096 rendered samples
    // hold only the first step: one trigger, yet no MIDI out.
    EXPECT_EQ (standalone->drumProcessor.triggerCounts[0].load(), 1);
    EXPECT_TRUE (session.midiOut.empty()) << "the standalone build sends no MIDI";
}

// MIDI input and one-shot hits make lanes sound but are not echoed to the output. When stopped
// there is no step at all, so the output stays empty.
TEST (MidiOutput, OnlySequencerStepsSendNotes)
{
    for (const bool playing : { false, true })
    {
        auto processor = makeProcessor (false);
        auto& drum = processor->drumProcessor;
        HostSession session (*processor, 48000.0, 512);
        if (playing)
            session.play (120.0);
        session.render (512); // the kick's first step while playing

        // No step in this block: a snare from MIDI input, a clap from a
        // one-shot hit and a note no lane plays.
        session.addNoteOn (1, 38, 0.8f);
        session.addNoteOn (5, 100, 1.0f);
        drum.pendingHits[2] = 0.5f;
        session.render (512);

        // The snare was hit from MIDI input and the clap from the pending hit, once each.
        EXPECT_EQ (drum.triggerCounts[1].load(), 1);
        EXPECT_EQ (drum.triggerCounts[2].load(), 1);
        EXPECT_EQ (notesSent (session), playing ? std::vector<Note> { on (0, 89) } : std::vector<Note> {}) << "nothing passed through";
        EXPECT_GT (largestDifference (session.output[0], {}, 512), 0.01f) << "the hits sound";

        // With MIDI input off the note is ignored.
        setParameter (*processor, "drummidiin", 0.0f);
        session.addNoteOn (1, 38, 0.8f);
        session.render (512);
        // With MIDI input off, the second snare note leaves its count at 1.
        EXPECT_EQ (drum.triggerCounts[1].load(), 1);
    }
}
