// The per-block render: triggers, transport and sequencer, MIDI output, the
// lane strips, auditions, routing, the master stage and the sample preview.
// Audio thread; nothing here allocates, blocks or looks a name up.
#include "plugin/BrindleAudioProcessor.h"

#include "engine/VoiceRendering.h"
#include "plugin/ParameterLayout.h"
#include "plugin/VolumeCurves.h"

#include <cmath>

namespace
{
// Number of EQ bands per filter set. updateEqCoefficients loops to this count over arrays declared
// with three bands, so the two must agree.
constexpr int numEqBands = 3;

// Converts decibels to an amplitude factor: 0 dB gives 1, -6 dB about 0.501, +20 dB gives 10.
float decibelsToGain (float decibels)
{
    return std::pow (10.0f, decibels / 20.0f);
}

// Band 0 is a low shelf at 100 Hz, band 1 a peak at 1 kHz, and any other index a high shelf at 8
// kHz, all with Q 0.707. The design comes back as a plain array of six coefficients, so nothing is
// allocated here. At 0 dB the gain is 1 and each band passes the signal unchanged.
std::array<float, 6> eqBandCoefficients (int band, double sampleRate, float decibels)
{
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    const auto gain = decibelsToGain (decibels);

    switch (band)
    {
        case 0:  return Design::makeLowShelf (sampleRate, 100.0f, 0.707f, gain);
        case 1:  return Design::makePeakFilter (sampleRate, 1000.0f, 0.707f, gain);
        default: return Design::makeHighShelf (sampleRate, 8000.0f, 0.707f, gain);
    }
}

// Lane and slot are clamped into range, so an index out of range reads the nearest edge slot
// rather than memory outside the arrays. For example, slot -1 reads slot 0. The preview checks its
// range separately, because clamping alone would quietly play a different slot.
const SampleSlot& slotAt (const DrumProcessor& drum, int lane, int slot)
{
    return drum.slots[(size_t) juce::jlimit (0, numLanes - 1, lane)][(size_t) juce::jlimit (0, DrumProcessor::numSlots - 1, slot)];
}

// Scales slot.start by 0.001 and by the slot's own sample rate to get a read position in frames.
// For example, start 250 at 48000 gives 12000.0. A negative result is clamped to 0.
double slotStartPosition (const SampleSlot& slot)
{
    return juce::jmax (0.0, static_cast<double> (slot.start.load()) * 0.001 * slot.sampleRate.load());
}

// Adds in × g into out while g moves one step toward `to` after each sample;
// returns the gain reached. Without audio (in is null) only the gain moves.
float addWithGainRamp (float* out, const float* in, int numSamples, float from, float to, float step)
{
    // With no ramp to make, one vectorised multiply-add does the whole block.
    if (juce::exactlyEqual (from, to))
    {
        if (in != nullptr)
            juce::FloatVectorOperations::addWithMultiply (out, in, from, numSamples);

        return from;
    }

    // Each sample uses the gain from before that sample's step, so the first sample gets `from`.
    // For example, going from 0 to 1 with a step of 1/240 takes 240 samples. A 128-sample block
    // returns about 0.533, and the next call carries on from there.
    auto g = from;
    for (int i = 0; i < numSamples; ++i)
    {
        if (in != nullptr)
            out[i] += g * in[i];

        // Clamping at `to` stops any overshoot. Once the target is reached the returned gain
        // equals it exactly, so the next call takes the equal-gain path.
        g = to > g ? juce::jmin (g + step, to) : juce::jmax (g - step, to);
    }
    return g;
}

// The buffer becomes exactly numSamples long; it grows only for a longer block than any before.
void setLength (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // Existing content is not kept (keepExistingContent is false). Callers clear the buffer before
    // they use it.
    buffer.setSize (2, numSamples, false, false, true);
}
} // namespace

// Caches one raw atomic pointer per parameter, so the render reads values with load() and never
// looks up a string. processBlock dereferences these pointers without a null check, so this must
// run before the first block.
void BrindleAudioProcessor::lookUpRenderParameters()
{
    midiInParam = parameters.getRawParameterValue ("drummidiin");
    midiOutParam = parameters.getRawParameterValue ("drummidiout");
    soundOutParam = parameters.getRawParameterValue ("drumsoundout");
    masterVolumeParam = parameters.getRawParameterValue ("drummastervol");
    masterEqParams = { parameters.getRawParameterValue ("drummastereqlow"),
                       parameters.getRawParameterValue ("drummastereqmid"),
                       parameters.getRawParameterValue ("drummastereqhigh") };

    for (size_t lane = 0; lane < laneParams.size(); ++lane)
    {
        // Builds each lane's parameter id from that lane's table id and a suffix.
        const auto id = [&] (const char* suffix) { return parameters.getRawParameterValue (laneParamId (laneTable[lane].id, suffix)); };
        auto& p = laneParams[lane];
        p.volume = id ("vol");
        p.pan = id ("pan");
        p.mute = id ("mute");
        p.solo = id ("solo");
        p.eq = { id ("eqlow"), id ("eqmid"), id ("eqhigh") };
        p.midiChannel = id ("midich");
        p.midiNote = id ("midinote");
    }
}

// The order matters. Queued and MIDI hits are triggered before the sequencer advances. MIDI output
// is written before the zero-length and idle exits, so notes go out on those blocks too. Every
// read of sample data happens under the sample lock.
void BrindleAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // Every later stage adds into the buffer, so it is cleared first. Without this, the host's
    // input would be mixed into the output, and the early returns would not leave silence.
    buffer.clear();
    updateActiveBusMask();
    const int numSamples = buffer.getNumSamples();
    // mainBus is a view onto bus 0's channels of buffer, so writing to it writes the host's
    // output.
    auto mainBus = getBusBuffer (buffer, false, 0);

    // exchange reads the flag and clears it in one step, so a rewind requested once is done only
    // once.
    if (rewindRequested.exchange (false))
        transportPosition = 0.0;

    triggerFromMidiInput (midi);

    // exchange(0) takes a queued hit and clears it in one step, so each hit triggers exactly once.
    // A velocity of 0 means no hit is queued.
    for (int lane = 0; lane < numLanes; ++lane)
        if (const auto velocity = drumProcessor.pendingHits[(size_t) lane].exchange (0.0f); velocity > 0.0f)
            drumProcessor.triggerLane (lane, velocity);

    // Incoming events have been used by this point. After the clear, the buffer carries only this
    // processor's own MIDI output.
    midi.clear();

    const auto transport = readTransport();
    playPositionBeats = transport.positionBeats;

    // A restore raises the generation, then clears restoring: read them in the
    // reverse order, so that a block that sees restoring clear also sees the
    // generation of the restore that cleared it. (Read the other way, a
    // restore ending between the reads would play the loaded state without
    // the reload, and the next block would cut the voices it started.) The
    // window is a few instructions wide, so no test can hit it reliably.
    const bool isRestoring = restoring.load();
    const int generation = stateGeneration.load();
    // stateReloaded is true for one block when the generation has moved. For example, if
    // lastSeenGeneration is 4 and the generation is now 5, the reload is reported once.
    // lastSeenGeneration is not updated during a restore, so a change seen mid-restore is reported
    // in the first block after it ends.
    const bool stateReloaded = ! isRestoring && generation != lastSeenGeneration;
    if (! isRestoring)
        lastSeenGeneration = generation;

    // The scene is chosen before the sequencer advances, so this block's steps come from the scene
    // picked for this block.
    chooseScene (transport, isRestoring);
    drumProcessor.advanceSequencer (transport.playing, transport.positionBeats, isRestoring, stateReloaded);

    // The standalone position moves only after the sequencer has read it, so this block's hits
    // fall at the block's starting position.
    if (isStandalone())
        advanceStandaloneTransport (transport, numSamples);

    const auto audible = audibleLanes();
    writeMidiOutput (midi, numSamples, transport.playing, audible);

    // A host may send a block without samples (some do, to pass parameter
    // changes). Its MIDI and transport are taken in above; no filter, effect
    // or voice runs on it, and what it started sounds from the next block.
    if (numSamples == 0)
        return;

    // Setting lastBusMask to 0 makes the next rendered block treat the bus mask as changed (unless
    // the mask is itself 0). Bus gains then jump to their targets instead of ramping from values
    // left before the idle stretch.
    if (isIdle (transport.playing))
    {
        lastBusMask = 0;

        // With nothing sounding a rendered block would set every ramp to its
        // target; do the same here, so that a lane muted while idle does not
        // leak the first 5 ms of its next hit.
        settleRamps (audible, soundOutParam->load() >= 0.5f);

        // While idle, only the sample preview can sound. It still takes the sample lock, and it is
        // skipped if the lock is busy.
        const juce::ScopedTryLock lock (drumProcessor.sampleLock);
        if (lock.isLocked())
            renderSamplePreview (mainBus);

        return;
    }

    prepareWorkBuffers (numSamples);
    fxProcessor.prepareBlock (numSamples);
    const auto masterGain = masterVolumeGain (masterVolumeParam->load());
    const bool soundOn = soundOutParam->load() >= 0.5f;

    // A sample load holds the lock only briefly: this block stays silent rather than wait.
    const juce::ScopedTryLock lock (drumProcessor.sampleLock);
    if (! lock.isLocked())
        return;

    // On the first rendered block the ramps start at their targets, so nothing fades in from the
    // initial gain values.
    if (! rampsInitialised)
        settleRamps (audible, soundOn);

    for (int lane = 0; lane < numLanes; ++lane)
        renderLane (lane, numSamples, soundOn && audible[(size_t) lane] ? 1.0f : 0.0f);

    renderLaneAuditions (numSamples, soundOn);
    // Routing also fills laneSumBuffer, which the send check just below and processEffects both
    // read. It must therefore come first.
    routeLanesToBuses (buffer);

    const int mainChannels = mainBus.getNumChannels();

    // The master sends carry signal only while a lane does. Sending the silent
    // bus would count as signal and keep the effects' tail, and so the render,
    // running for ever after the transport stops.
    if (! laneSumBuffer.hasBeenCleared())
        fxProcessor.addMasterSends (mainBus, mainChannels, numSamples);

    fxProcessor.processEffects (mainBus, mainChannels, numSamples, transport.tempoBpm, soundOn, laneSumBuffer);

    // Coefficients are rebuilt every block from the current parameters, so EQ changes take effect
    // on the next block.
    updateEqCoefficients (masterEqFilters, masterEqParams);
    processEq (masterEqFilters, mainBus, mainChannels, numSamples);

    fxProcessor.processMasterDrive (mainBus, mainChannels, numSamples);
    fxProcessor.processMasterCompressor (mainBus, mainChannels, numSamples);

    // Drive and compressor act before the master volume, so turning the volume changes only the
    // output level, not how hard they work.
    mainBus.applyGain (masterGain);
    // The meter reads the signal after the master gain.
    raiseMeter (masterMeter, peakRms (mainBus, mainChannels, numSamples));

    // The preview is added after the master stage, so it gets no master EQ, effects, drive,
    // compression or master volume.
    renderSamplePreview (mainBus);
}

void BrindleAudioProcessor::triggerFromMidiInput (const juce::MidiBuffer& midi)
{
    // With MIDI input switched off, incoming notes trigger nothing.
    if (midiInParam->load() < 0.5f)
        return;

    // Raw bytes rather than MidiMessage objects: a long SysEx would allocate.
    for (const auto event : midi)
    {
        // A note-on with velocity 0 is a note-off in MIDI, so it is skipped. The channel nibble is
        // masked out, so a note-on on any channel counts.
        const bool isNoteOn = event.numBytes >= 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] > 0;
        if (! isNoteOn)
            continue;

        const int note = event.data[1];
        // MIDI velocity maps to 0 to 1. For example, 127 gives 1.0 and 64 about 0.504.
        const float velocity = static_cast<float> (event.data[2]) / 127.0f;

        // Every lane set to this note triggers, so two lanes sharing a note both sound.
        for (int lane = 0; lane < numLanes; ++lane)
            if (static_cast<int> (laneParams[(size_t) lane].midiNote->load()) == note)
                drumProcessor.triggerLane (lane, velocity);
    }
}

// Where a host gives no position the internal one stands in, and the
// transport counts as stopped.
BrindleAudioProcessor::BlockTransport BrindleAudioProcessor::readTransport()
{
    // The starting values are the internal position, the stored tempo and stopped. The host only
    // replaces the fields it reports validly.
    BlockTransport transport { transportPosition, tempoBpm.load(), false };

    if (isStandalone())
    {
        transport.playing = transportPlaying.load();
        return transport;
    }

    if (auto* hostPlayHead = getPlayHead())
    {
        if (const auto position = hostPlayHead->getPosition())
        {
            // A missing or non-finite host position keeps the internal one.
            if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
                transport.positionBeats = *ppq;

            // Only a finite, positive host tempo replaces the stored one.
            if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
                transport.tempoBpm = *bpm;

            transport.playing = position->getIsPlaying();
        }
    }

    return transport;
}

void BrindleAudioProcessor::chooseScene (const BlockTransport& transport, bool isRestoring)
{
    const bool arrangerOn = arrangerOnParam->load() >= 0.5f;

    if (! isRestoring)
    {
        // A transport start or the arranger being switched on hands the scene
        // back from the host's "drumscene" to the edited scene or the chain.
        const bool handBackScene = (transport.playing && ! lastPlaying) || (arrangerOn && ! lastArrangerOn);
        drumProcessor.chooseScene (transport.playing, transport.positionBeats, arrangerOn, handBackScene);
    }

    // These are updated even during a restore. An edge that happens during a restore is therefore
    // never acted on afterwards.
    lastPlaying = transport.playing;
    lastArrangerOn = arrangerOn;
}

void BrindleAudioProcessor::advanceStandaloneTransport (const BlockTransport& transport, int numSamples)
{
    // Beats advanced = bpm / (60 × sample rate) × samples. For example, 120 bpm at 48000 Hz over
    // 512 samples gives about 0.0213 beats.
    if (transport.playing)
        transportPosition += transport.tempoBpm / (60.0 * sampleRate) * numSamples;
}

std::array<bool, numLanes> BrindleAudioProcessor::audibleLanes() const
{
    // Solo overrides mute. If any lane is soloed, exactly the soloed lanes are audible, whatever
    // their mute. Otherwise every unmuted lane is audible.
    std::array<bool, numLanes> audible {};
    bool anySolo = false;

    for (const auto& lane : laneParams)
        anySolo = anySolo || lane.solo->load() >= 0.5f;

    for (size_t lane = 0; lane < audible.size(); ++lane)
        audible[lane] = anySolo ? laneParams[lane].solo->load() >= 0.5f : laneParams[lane].mute->load() < 0.5f;

    return audible;
}

void BrindleAudioProcessor::writeMidiOutput (juce::MidiBuffer& midi, int numSamples, bool playing,
                                             const std::array<bool, numLanes>& audible)
{
    // Notes last 50 ms, which is 2400 samples at 48000 Hz, and never less than one sample.
    const int noteOffDelay = juce::jmax (1, static_cast<int> (std::lround (0.05 * sampleRate)));
    // A standalone instance never sends MIDI, whatever the parameter says.
    const bool midiOutOn = ! isStandalone() && midiOutParam->load() >= 0.5f;

    // When the transport stops or output is off, each sounding note gets a note-off at sample 0.
    // No note is left hanging, and no new notes are sent.
    if (! playing || ! midiOutOn)
    {
        for (auto& record : pendingNoteOffs)
        {
            if (record.sounding)
                midi.addEvent (juce::MidiMessage::noteOff (record.channel, record.note), 0);

            record.sounding = false;
        }
        return;
    }

    for (size_t lane = 0; lane < pendingNoteOffs.size(); ++lane)
    {
        auto& record = pendingNoteOffs[lane];

        // A lane not retriggered this block counts its note down. For example, 2400 samples left
        // with 512-sample blocks becomes 1888, 1376, 864 and then 352. Since 352 is less than 512,
        // the note-off lands at sample 352 of that block.
        if (! drumProcessor.triggeredThisBlock[lane])
        {
            if (! record.sounding)
                continue;

            if (record.samplesLeft < numSamples)
            {
                midi.addEvent (juce::MidiMessage::noteOff (record.channel, record.note), juce::jmax (0, record.samplesLeft));
                record.sounding = false;
            }
            else
            {
                record.samplesLeft -= numSamples;
            }
            continue;
        }

        // A retrigger ends the previous note at offset 0. That note-off is added before the new
        // note-on at the same offset.
        if (record.sounding)
        {
            midi.addEvent (juce::MidiMessage::noteOff (record.channel, record.note), 0);
            record.sounding = false;
        }

        const auto& p = laneParams[lane];
        const int channel = static_cast<int> (p.midiChannel->load());
        // A lane channel below 1 turns MIDI output off for that lane. An inaudible lane sends no
        // note either, though its previous note was still closed above.
        if (! audible[lane] || channel < 1)
            continue;

        const int note = juce::jlimit (0, 127, static_cast<int> (p.midiNote->load()));
        // Velocity is the lane volume (capped at 1) × 127 × the voice velocity. It is then clamped
        // to 1–127, so a note-on never carries velocity 0, which would read as a note-off. For
        // example, 0.5 × 127 × 0.8 = 50.8, which becomes 51.
        const float level = juce::jmin (1.0f, laneVolumeGain (p.volume->load()));
        const float velocity = level * 127.0f * drumProcessor.laneVoices[lane].velocity;
        const auto midiVelocity = static_cast<juce::uint8> (juce::jlimit (1, 127, static_cast<int> (std::lround (velocity))));

        // Channels above 16 are sent on 16.
        record = { juce::jmin (channel, 16), note, noteOffDelay, true };
        midi.addEvent (juce::MidiMessage::noteOn (record.channel, note, midiVelocity), 0);
    }
}

void BrindleAudioProcessor::settleRamps (const std::array<bool, numLanes>& audible, bool soundOn)
{
    for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
    {
        // Lane ramps settle to 1 or 0 from audibility and sound output. Audition ramps ignore mute
        // and solo and follow sound output alone.
        laneRampGains[lane] = soundOn && audible[lane] ? 1.0f : 0.0f;
        auditionRampGains[lane] = soundOn ? 1.0f : 0.0f;
    }

    rampsInitialised = true;
}

bool BrindleAudioProcessor::isIdle (bool playing) const
{
    // A remaining effects tail keeps the render running even when stopped.
    if (playing || fxProcessor.tailSamples > 0)
        return false;

    const auto& drum = drumProcessor;
    for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
    {
        const auto& audition = drum.auditions[lane];
        // Any sounding voice or tail, or an audition still waiting to start, keeps the block out
        // of the idle path. Without this, a queued audition would never begin while stopped.
        if (drum.laneVoices[lane].active || drum.laneTails[lane].active || audition.active
            || audition.tail.active || audition.requested.load())
            return false;
    }

    return true;
}

void BrindleAudioProcessor::prepareWorkBuffers (int numSamples)
{
    // The voice and audition scratch buffers only grow, and each use clears the range it needs.
    // Lane buffers are sized exactly and cleared, so a lane nobody adds into still reports
    // hasBeenCleared.
    const auto atLeast = [numSamples] (juce::AudioBuffer<float>& buffer)
    {
        if (buffer.getNumChannels() < 2 || buffer.getNumSamples() < numSamples)
            buffer.setSize (2, numSamples, false, false, true);
    };

    atLeast (voiceBuffer);
    atLeast (auditionBuffer);

    for (auto& laneBuffer : laneBuffers)
    {
        setLength (laneBuffer, numSamples);
        laneBuffer.clear();
    }
}

void BrindleAudioProcessor::setFilterPairCoefficients (const std::array<float, 6>& coefficients, EqFilter& left, EqFilter& right)
{
    // Assigning a design to the existing set reuses its storage: no allocation.
    *left.coefficients = coefficients;
    // The right filter shares the left's coefficient object, so one coefficient set drives both
    // channels.
    right.coefficients = left.coefficients;
}

void BrindleAudioProcessor::updateEqCoefficients (std::array<std::array<EqFilter, 2>, 3>& bands,
                                                  const std::array<const std::atomic<float>*, 3>& gains)
{
    for (int band = 0; band < numEqBands; ++band)
    {
        auto& pair = bands[(size_t) band];
        setFilterPairCoefficients (eqBandCoefficients (band, sampleRate, gains[(size_t) band]->load()), pair[0], pair[1]);
    }
}

void BrindleAudioProcessor::processEq (std::array<std::array<EqFilter, 2>, 3>& bands, juce::AudioBuffer<float>& audio,
                                       int numChannels, int numSamples)
{
    // At most two channels are filtered; any further channels pass untouched. Each channel runs
    // its own filter per band, so the two sides keep separate state.
    juce::dsp::AudioBlock<float> block (audio.getArrayOfWritePointers(), (size_t) juce::jmin (numChannels, 2), (size_t) numSamples);

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto single = block.getSingleChannelBlock (channel);
        const juce::dsp::ProcessContextReplacing<float> context (single);

        for (auto& band : bands)
        {
            band[channel].process (context);
            // Flushes filter state that has decayed to denormal size.
            band[channel].snapToZero();
        }
    }
}

// Pan uses a constant-power law scaled by √2. Pan -1 gives left 1.414 and right 0, centre gives
// 1.0 on both sides, and +1 gives left 0 and right 1.414.
BrindleAudioProcessor::StripGains BrindleAudioProcessor::stripGains (int lane) const
{
    const auto& p = laneParams[(size_t) lane];
    const auto angle = (p.pan->load() + 1.0f) * 0.25f * juce::MathConstants<float>::pi;
    return { laneVolumeGain (p.volume->load()),
             std::cos (angle) * juce::MathConstants<float>::sqrt2,
             std::sin (angle) * juce::MathConstants<float>::sqrt2 };
}

// Returns the louder of the first two channels' RMS over the block.
float BrindleAudioProcessor::peakRms (const juce::AudioBuffer<float>& audio, int numChannels, int numSamples)
{
    float level = 0.0f;
    for (int channel = 0; channel < juce::jmin (numChannels, 2); ++channel)
        level = juce::jmax (level, audio.getRMSLevel (channel, 0, numSamples));
    return level;
}

// The meter only ever rises here. On failure, compare_exchange_weak reloads current, so the loop
// ends once another thread has stored a level at least as high.
void BrindleAudioProcessor::raiseMeter (std::atomic<float>& meter, float level)
{
    auto current = meter.load();
    while (level > current && ! meter.compare_exchange_weak (current, level))
    {
    }
}

void BrindleAudioProcessor::renderLane (int lane, int numSamples, float target)
{
    auto& drum = drumProcessor;
    const auto l = (size_t) lane;
    auto& voice = drum.laneVoices[l];
    auto& tail = drum.laneTails[l];
    auto& ramp = laneRampGains[l];

    // The lane's EQ follows its parameters even while it is silent.
    updateEqCoefficients (laneEqFilters[l], laneParams[l].eq);

    const auto& voiceSlot = slotAt (drum, lane, voice.slot);
    // A voice whose slot holds no samples is stopped before anything reads from it.
    if (voice.active && voiceSlot.buffer.getNumSamples() < 1)
        voice.active = false;

    // With nothing sounding there is nothing to fade, so the ramp jumps straight to its target.
    if (! voice.active && ! tail.active)
    {
        ramp = target;
        return;
    }

    const auto strip = stripGains (lane);
    const auto& tailSlot = slotAt (drum, lane, tail.slot);

    // The scratch is normalised to the louder of voice and tail; the level comes back after the drive.
    const auto voiceGain = decibelsToGain (voiceSlot.volume.load()) * voice.velocity;
    const auto tailGain = tail.active ? decibelsToGain (tailSlot.volume.load()) * tail.velocity : 0.0f;
    const auto peak = juce::jmax (voiceGain, tailGain);
    const auto voiceRel = peak > 0.0f ? voiceGain / peak : 0.0f;
    const auto tailRel = peak > 0.0f ? tailGain / peak : 0.0f;

    voiceBuffer.clear (0, numSamples);

    // renderVoice returns whether the voice is still sounding after this block.
    if (voice.active)
        voice.active = renderVoice (voiceBuffer, numSamples, voice.position, voice.elapsed, voice.startPosition,
                                    voice.tailArmed, voiceSlot, sampleRate, voiceRel * strip.left, voiceRel * strip.right);

    if (tail.active)
        renderHandoverVoice (voiceBuffer, numSamples, tail, tailSlot, sampleRate, strip.left, strip.right, tailRel);

    processEq (laneEqFilters[l], voiceBuffer, 2, numSamples);
    fxProcessor.processLaneDrive (voiceBuffer, lane, numSamples);

    // The ramp fades this block toward the target and keeps the gain reached for the next block,
    // so a mute fades in about 5 ms instead of clicking.
    ramp = rampGain (voiceBuffer, numSamples, ramp, target, sampleRate);

    const auto gain = peak * strip.volume;
    for (int channel = 0; channel < 2; ++channel)
        laneBuffers[l].addFrom (channel, 0, voiceBuffer, channel, 0, numSamples, gain);

    // The sends get the same gain as the lane's direct output.
    fxProcessor.addLaneSends (voiceBuffer, lane, gain, numSamples);
    raiseMeter (laneMeters[l], peakRms (voiceBuffer, 2, numSamples) * gain);
}

void BrindleAudioProcessor::renderLaneAuditions (int numSamples, bool soundOn)
{
    auto& drum = drumProcessor;
    const float target = soundOn ? 1.0f : 0.0f;

    for (int lane = 0; lane < numLanes; ++lane)
    {
        const auto l = (size_t) lane;
        auto& audition = drum.auditions[l];
        auto& ramp = auditionRampGains[l];

        // A new request releases the current audition voice and restarts from the start point of
        // the requested slot, which is clamped into range.
        if (audition.requested.exchange (false))
        {
            drum.releaseAuditionVoice (lane);
            audition.slot = juce::jlimit (0, DrumProcessor::numSlots - 1, static_cast<int> (audition.requestedSlot.load()));
            audition.elapsed = 0.0;
            audition.active = true;
            audition.position = audition.startPosition = slotStartPosition (slotAt (drum, lane, audition.slot));
        }

        const auto& slot = slotAt (drum, lane, audition.slot);
        // A read position at or past the end of the buffer stops the audition; an empty buffer
        // counts too.
        if (audition.position >= slot.buffer.getNumSamples())
            audition.active = false;

        if (! audition.active && ! audition.tail.active)
        {
            ramp = target;
            continue;
        }

        const auto strip = stripGains (lane);
        auditionBuffer.clear (0, numSamples);

        // Unlike lane voices, auditions skip the lane EQ and drive and are mixed at strip volume
        // only.
        if (audition.active)
        {
            const auto level = decibelsToGain (slot.volume.load());
            audition.active = renderVoice (auditionBuffer, numSamples, audition.position, audition.elapsed,
                                           audition.startPosition, audition.tailArmed, slot, sampleRate,
                                           level * strip.left, level * strip.right);
        }

        if (audition.tail.active)
        {
            const auto& tailSlot = slotAt (drum, lane, audition.tail.slot);
            renderHandoverVoice (auditionBuffer, numSamples, audition.tail, tailSlot, sampleRate, strip.left,
                                 strip.right, decibelsToGain (tailSlot.volume.load()));
        }

        ramp = rampGain (auditionBuffer, numSamples, ramp, target, sampleRate);

        for (int channel = 0; channel < 2; ++channel)
            laneBuffers[l].addFrom (channel, 0, auditionBuffer, channel, 0, numSamples, strip.volume);

        fxProcessor.addLaneSends (auditionBuffer, lane, strip.volume, numSamples);
        raiseMeter (laneMeters[l], peakRms (auditionBuffer, 2, numSamples) * strip.volume);
    }
}

void BrindleAudioProcessor::routeLanesToBuses (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int mask = activeBusMask.load();
    // The crossfade lasts 5 ms. At 48000 Hz the step is 1/240, about 0.00417 per sample.
    const auto step = 1.0f / static_cast<float> (sampleRate * 0.005);

    setLength (laneSumBuffer, numSamples);
    // Clearing only when needed keeps hasBeenCleared true whenever no lane adds signal.
    // processBlock relies on that to skip the master sends.
    if (! laneSumBuffer.hasBeenCleared())
        laneSumBuffer.clear();

    for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
    {
        const auto& laneBuffer = laneBuffers[lane];
        const bool silent = laneBuffer.hasBeenCleared();

        if (numSamples > 0 && ! silent)
            for (int channel = 0; channel < 2; ++channel)
                laneSumBuffer.addFrom (channel, 0, laneBuffer, channel, 0, numSamples);

        // Standalone always routes to bus 0.
        const int target = isStandalone() ? 0 : laneOutputBus ((int) lane);
        auto& gains = laneBusGains[lane];

        // A change in the set of enabled outputs jumps; a changed choice crossfades.
        if (mask != lastBusMask)
            for (size_t bus = 0; bus < gains.size(); ++bus)
                gains[bus] = (int) bus == target ? 1.0f : 0.0f;

        for (int bus = 0; bus < numOutputBuses; ++bus)
        {
            // Disabled buses are skipped, and their stored gains stay as they were.
            if ((mask & (1 << bus)) == 0)
                continue;

            const float to = bus == target ? 1.0f : 0.0f;
            const float from = gains[(size_t) bus];
            // A bus that was silent and stays silent for this lane needs no work.
            if (from <= 0.0f && to <= 0.0f)
                continue;

            const auto* outputBus = getBus (false, bus);
            const int busChannels = outputBus != nullptr ? juce::jmin (2, outputBus->getNumberOfChannels()) : 0;
            const int firstChannel = getChannelIndexInProcessBlockBuffer (false, bus, 0);
            float reached = from;

            // A silent lane adds nothing; its gain still moves.
            for (int channel = 0; channel < busChannels && firstChannel + channel < buffer.getNumChannels(); ++channel)
                reached = addWithGainRamp (buffer.getWritePointer (firstChannel + channel),
                                           silent ? nullptr : laneBuffer.getReadPointer (channel),
                                           numSamples, from, to, step);

            // The gain reached is kept for the next block. If the bus has no channels, the gain
            // stays where it was.
            gains[(size_t) bus] = reached;
        }
    }

    lastBusMask = mask;
}

void BrindleAudioProcessor::renderSamplePreview (juce::AudioBuffer<float>& out)
{
    auto& drum = drumProcessor;
    auto& preview = drum.preview;
    const int numSamples = out.getNumSamples();

    // exchange takes every pending request bit at once. Stop is handled before play, so a stop and
    // a play in the same block start a fresh preview.
    const auto requests = preview.requests.exchange (0);
    if ((requests & PreviewVoice::stopRequest) != 0)
    {
        preview.active = false;
        drum.previewTail.active = false;
    }

    if ((requests & PreviewVoice::playRequest) != 0)
    {
        drum.releasePreviewVoice();
        const auto target = preview.requested.load();
        preview.lane = target.lane;
        preview.slot = target.slot;
        // An out-of-range lane or slot leaves the position at 0 and the preview active. The range
        // check below then stops it.
        preview.position = preview.startPosition = preview.elapsed = 0.0;
        preview.active = true;

        if (juce::isPositiveAndBelow (preview.lane, numLanes) && juce::isPositiveAndBelow (preview.slot, DrumProcessor::numSlots))
            preview.position = preview.startPosition = slotStartPosition (slotAt (drum, preview.lane, preview.slot));
    }

    if (preview.active)
    {
        const bool inRange = juce::isPositiveAndBelow (preview.lane, numLanes)
                          && juce::isPositiveAndBelow (preview.slot, DrumProcessor::numSlots);
        const auto& slot = slotAt (drum, preview.lane, preview.slot);
        const int count = slot.buffer.getNumSamples();

        if (! inRange || count < 1 || preview.position >= count)
        {
            preview.active = false;
        }
        else
        {
            const auto increment = playbackIncrement (slot, sampleRate);
            const auto fades = voiceFadeTimes (slot, count, preview.startPosition, increment * sampleRate, preview.tailArmed);
            const auto level = decibelsToGain (slot.volume.load());
            const auto secondsPerSample = 1.0 / sampleRate;
            // Limited in floating point first: a very slow read would overflow the int.
            const int length = static_cast<int> (juce::jmin (std::ceil ((count - preview.position) / increment),
                                                             static_cast<double> (numSamples)));
            bool ended = false;

            for (int channel = 0; channel < out.getNumChannels(); ++channel)
            {
                // Output channel 0 reads source channel 0. Other output channels read source
                // channel 1, or channel 0 for a mono sample.
                const auto* source = slot.buffer.getReadPointer (channel == 0 ? 0 : juce::jmin (slot.buffer.getNumChannels() - 1, 1));
                auto* destination = out.getWritePointer (channel);
                auto position = preview.position;
                auto elapsed = preview.elapsed;

                // The position check holds the read inside the sample whatever the rounding of length.
                for (int j = 0; j < length && position < count; ++j)
                {
                    // A negative envelope value marks the end of the sound.
                    const auto e = envelopeAt (fades, elapsed);
                    if (e < 0.0f)
                    {
                        ended = true;
                        break;
                    }

                    destination[j] += cubicSample (source, count, position) * e * level;
                    position += increment;
                    elapsed += secondsPerSample;
                }
            }

            // The shared position advances by the full length even if a channel ended early; the
            // ended flag then stops the preview.
            preview.elapsed += length * secondsPerSample;
            preview.position += length * increment;

            if (ended || preview.position >= count || preview.elapsed >= fades.duration)
                preview.active = false;
            else
                preview.displayPosition.exchange (static_cast<float> (preview.position / count));
        }
    }

    if (! preview.active)
        preview.displayPosition.exchange (-1.0f);

    // The released tail plays at full level on both channels, at the tail slot's own volume.
    if (drum.previewTail.active)
    {
        const auto& tailSlot = slotAt (drum, drum.previewTail.lane, drum.previewTail.slot);
        renderHandoverVoice (out, numSamples, drum.previewTail, tailSlot, sampleRate, 1.0f, 1.0f,
                             decibelsToGain (tailSlot.volume.load()));
    }
}
