#include "engine/DrumProcessor.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

// The audio thread reads these without a lock; they must never fall back to one.
static_assert (std::atomic<ArrangerEntry>::is_always_lock_free);
static_assert (std::atomic<double>::is_always_lock_free);
static_assert (std::atomic<PreviewVoice::Target>::is_always_lock_free);

namespace
{
bool isLane (int lane)
{
    return lane >= 0 && lane < numLanes;
}

bool isSlot (int slot)
{
    return slot >= 0 && slot < DrumProcessor::numSlots;
}

ArrangerEntry makeEntry (int scene, int bars)
{
    return { juce::jlimit (0, DrumProcessor::numScenes - 1, scene), juce::jlimit (1, 8, bars) };
}

// Hands a sounding voice to its tail, or notes whether the tail still sounds
// so that the next start over it fades in.
template <typename Voice>
void handOver (Voice& voice, ReleaseTail& tail, int lane, float velocity)
{
    if (! voice.active)
    {
        voice.tailArmed = tail.active;
        return;
    }

    tail.active = true;
    tail.position = voice.position;
    tail.elapsed = voice.elapsed;
    tail.startPosition = voice.startPosition;
    tail.slot = voice.slot;
    tail.velocity = velocity;
    tail.lane = lane;
    tail.gain = 1.0f;
    tail.wasActive = voice.tailArmed;
    voice.tailArmed = true;
}

// Only regular files are opened: a FIFO or a device could block the message
// thread or never end.
bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toStdString()), error);
}

juce::int64 decodedBytes (const juce::AudioFormatReader& reader)
{
    return (juce::int64) reader.numChannels * reader.lengthInSamples * (juce::int64) sizeof (float);
}

bool fitsInSlot (const juce::AudioFormatReader& reader)
{
    return reader.numChannels > 0
        && reader.lengthInSamples >= 0
        && decodedBytes (reader) <= DrumProcessor::maxSampleBytes;
}

// The framework's WAV and AIFF readers decode through a buffer of 480 × 3 × 4
// bytes, whole frames at a time: each pass of their readSamples loop takes
// jmin (5760 / bytesPerFrame, frames left) frames (juce_WavAudioFormat.cpp and
// juce_AiffAudioFormat.cpp). A larger frame makes that 0 and the loop never
// ends; a frame of 0 bytes divides by 0. Their copySampleData decodes 8, 16,
// 24 and 32 bits, floating-point data at 32 bits only, and leaves other
// layouts unwritten.
constexpr int pcmReadBufferBytes = 480 * 3 * 4;

// The frame size such a reader steps by. The buffered reader keeps it to
// itself, and it is not always channels × bits / 8: a WAV format chunk whose
// bits per sample exceed 64 takes it from the bytes per second instead. The
// memory-mapped reader of the same file is made by the same header parser and
// holds the very value; reading it maps nothing.
struct MappedFrameSize : juce::MemoryMappedAudioFormatReader
{
    static int of (const juce::MemoryMappedAudioFormatReader& reader)
    {
        return reader.*(&MappedFrameSize::bytesPerFrame);
    }
};

bool isPcmFileFormat (const juce::AudioFormat& format)
{
    return dynamic_cast<const juce::WavAudioFormat*> (&format) != nullptr
        || dynamic_cast<const juce::AiffAudioFormat*> (&format) != nullptr;
}

// Whether the framework's WAV or AIFF decoder can step through the file and
// writes every sample it reports.
bool pcmDecoderCanRead (juce::AudioFormat& format, const juce::AudioFormatReader& reader, const juce::File& file)
{
    const auto bits = reader.bitsPerSample;

    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;

    if (reader.usesFloatingPointData && bits != 32)
        return false;

    if ((juce::int64) reader.numChannels * bits / 8 > pcmReadBufferBytes)
        return false;

    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format.createMemoryMappedReader (file));

    // Read again from the file: a file that changed in between is refused.
    if (mapped == nullptr || mapped->numChannels != reader.numChannels || mapped->bitsPerSample != bits
        || mapped->lengthInSamples != reader.lengthInSamples || mapped->usesFloatingPointData != reader.usesFloatingPointData)
        return false;

    const auto frameBytes = MappedFrameSize::of (*mapped);
    return frameBytes >= 1 && frameBytes <= pcmReadBufferBytes;
}

// Whether the reader can decode the whole file in finite time and the voices
// can play what it gives: at least one channel and one frame at a positive,
// finite rate (a rate of 0 would leave a voice standing on its first sample
// for ever), in a layout the decoder steps through.
bool isUsableLayout (juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader, const juce::File& file)
{
    if (reader.numChannels < 1 || reader.lengthInSamples < 1
        || ! (reader.sampleRate > 0.0 && std::isfinite (reader.sampleRate)))
        return false;

    for (auto* format : formats)
        if (format->getFormatName() == reader.getFormatName() && isPcmFileFormat (*format))
            return pcmDecoderCanRead (*format, reader, file);

    return true;
}

// Decodes every sample of the reader; false when the reader reports an error.
// A sample that is not finite (NaN or infinity in a floating-point file) is
// read as silence; every finite value is kept as the file holds it.
bool decodeAll (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& audio)
{
    audio.setSize ((int) reader.numChannels, (int) reader.lengthInSamples);

    if (! reader.read (&audio, 0, audio.getNumSamples(), 0, true, true))
        return false;

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        auto* samples = audio.getWritePointer (channel);

        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

    return true;
}

// The file name without its extension; works on stored paths of any system.
juce::String baseNameOfPath (const juce::String& path)
{
    const auto fileName = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    return fileName.lastIndexOfChar ('.') > 0 ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
}

juce::String shortenedDisplayName (const juce::String& name)
{
    constexpr int longestShown = 20;

    if (name.length() <= longestShown)
        return name;

    return name.substring (0, longestShown - 1) + juce::String::charToString ((juce::juce_wchar) 0x2026);
}

struct KitFile
{
    juce::String fileName;
    const char* data;
    int size;
};
} // namespace

DrumProcessor::DrumProcessor (juce::AudioProcessorValueTreeState& parameterState)
    : parameters (parameterState)
{
    for (auto& scene : pattern)
        for (auto& lane : scene)
            for (auto& cell : lane)
                cell = 0;

    for (int step = 0; step < 16; step += 4)
        pattern[0][0][(size_t) step] = 1;

    for (auto& scene : velocities)
        for (auto& lane : scene)
            for (auto& volume : lane)
                volume = 1.0f;

    for (size_t scene = 0; scene < (size_t) numScenes; ++scene)
    {
        for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
        {
            laneSteps[scene][lane] = 16;
            laneLengths[scene][lane] = 16;
        }
    }

    for (auto& entry : chain)
        entry = ArrangerEntry {};

    for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
    {
        triggerCounts[lane] = 0;
        lastTriggeredSlot[lane] = 0;
        pendingHits[lane] = 0.0f;
        currentStep[lane] = 0;
        laneSlot[lane] = 0;
        starMode[lane] = false;
        slotCutRequests[lane] = -1;
        lastStep[lane] = -1;
    }

    rateParameter = parameters.getRawParameterValue ("drumrate");
    swingParameter = parameters.getRawParameterValue ("drumswing");
    jassert (rateParameter != nullptr && swingParameter != nullptr);

    formatManager.registerBasicFormats();
}

//==============================================================================
void DrumProcessor::setEditScene (int scene)
{
    if (scene >= 0 && scene < numScenes)
        editScene.exchange (scene);
}

int DrumProcessor::getLaneSlot (int lane) const
{
    return isLane (lane) ? laneSlot[(size_t) lane].load() : 0;
}

void DrumProcessor::setLaneSlot (int lane, int slot)
{
    if (! isLane (lane))
        return;

    slot = juce::jlimit (0, numSlots - 1, slot);

    if (laneSlot[(size_t) lane].exchange (slot) != slot)
        slotCutRequests[(size_t) lane] = slot;
}

void DrumProcessor::setStarMode (int lane, bool on)
{
    if (! isLane (lane) || starMode[(size_t) lane].load() == on)
        return;

    starMode[(size_t) lane] = on;

    if (! on)
        return;

    for (auto& scene : pattern)
        for (auto& cell : scene[(size_t) lane])
            if (cell.load() != 0)
                cell = 1;
}

void DrumProcessor::setStarModeFlag (int lane, bool on)
{
    if (isLane (lane))
        starMode[(size_t) lane] = on;
}

//==============================================================================
// Every chain edit is bracketed by two steps of chainEdits, so a reader that
// sees the same even count before and after its copy has a whole chain.
void DrumProcessor::beginChainEdit() noexcept
{
    chainEdits.fetch_add (1);
}

void DrumProcessor::endChainEdit() noexcept
{
    chainEdits.fetch_add (1);
}

bool DrumProcessor::copyChain (ChainCopy& copy) const noexcept
{
    const auto before = chainEdits.load();
    if ((before & 1u) != 0)
        return false;

    ChainCopy read;
    read.size = juce::jlimit (1, maxChainEntries, chainSize.load());
    for (size_t entry = 0; entry < (size_t) maxChainEntries; ++entry)
        read.entries[entry] = chain[entry].load();

    if (chainEdits.load() != before)
        return false;

    copy = read;
    return true;
}

void DrumProcessor::resetArrangement()
{
    beginChainEdit();
    chainSize = 1;

    for (auto& entry : chain)
        entry = ArrangerEntry {};

    endChainEdit();
    arrangerIndex = -1;
    arrangerProgress = 0.0f;
    pendingHostScene = -1;
}

void DrumProcessor::insertArrangerEntry (int index, int scene, int bars)
{
    const int size = chainSize.load();

    if (size >= maxChainEntries)
        return;

    const int position = juce::jlimit (0, size, index);

    beginChainEdit();
    for (int entry = size; entry > position; --entry)
        chain[(size_t) entry] = chain[(size_t) entry - 1].load();

    chain[(size_t) position] = makeEntry (scene, bars);
    chainSize = size + 1;
    endChainEdit();
    pendingHostScene = -1;
}

void DrumProcessor::setArrangerEntry (int index, int scene, int bars)
{
    if (index < 0 || index >= maxChainEntries)
        return;

    beginChainEdit();
    chain[(size_t) index] = makeEntry (scene, bars);
    endChainEdit();
    pendingHostScene = -1;
}

void DrumProcessor::removeArrangerEntry (int index)
{
    const int size = chainSize.load();

    if (index < 0 || index >= size || size < 2)
        return;

    beginChainEdit();
    for (int entry = index; entry < size - 1; ++entry)
        chain[(size_t) entry] = chain[(size_t) entry + 1].load();

    chainSize = size - 1;
    chain[(size_t) size - 1] = ArrangerEntry {};
    endChainEdit();
    arrangerIndex = -1;
    pendingHostScene = -1;
}

//==============================================================================
void DrumProcessor::loadDefaultKit()
{
    for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
    {
        library[lane].clear();
        laneSlot[lane] = 0;

        for (auto& slot : slots[lane])
        {
            slot.buffer.setSize (0, 0);
            slot.name = {};
        }
    }

    std::vector<KitFile> kitFiles;

    for (int index = 0; index < BinaryData::namedResourceListSize; ++index)
    {
        const juce::String fileName (BinaryData::originalFilenames[index]);

        if (! fileName.endsWithIgnoreCase (".wav"))
            continue;

        int size = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[index], size);

        if (data != nullptr && size > 0)
            kitFiles.push_back ({ fileName, data, size });
    }

    std::sort (kitFiles.begin(), kitFiles.end(),
               [] (const KitFile& a, const KitFile& b) { return a.fileName.compare (b.fileName) < 0; });

    for (const auto& kitFile : kitFiles)
    {
        const auto lane = std::find_if (laneTable.begin(), laneTable.end(),
                                        [&] (const LaneInfo& info) { return kitFile.fileName.startsWith (info.samplePrefix); });

        if (lane == laneTable.end())
            continue;

        std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (
            std::make_unique<juce::MemoryInputStream> (kitFile.data, (size_t) kitFile.size, false)));

        if (reader == nullptr)
            continue;

        LibrarySample sample;

        if (! decodeAll (*reader, sample.buffer))
            continue;

        sample.name = kitFile.fileName.substring (0, kitFile.fileName.indexOfIgnoreCase (".wav")).replaceCharacter ('_', ' ');
        sample.sampleRate = reader->sampleRate;
        library[(size_t) std::distance (laneTable.begin(), lane)].push_back (std::move (sample));
    }

    for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
    {
        const auto filled = std::min (library[lane].size(), (size_t) numSlots);

        for (size_t slot = 0; slot < filled; ++slot)
        {
            slots[lane][slot].buffer.makeCopyOf (library[lane][slot].buffer);
            slots[lane][slot].name = library[lane][slot].name;
            slots[lane][slot].sampleRate = library[lane][slot].sampleRate;
        }
    }
}

bool DrumProcessor::loadSampleIntoSlot (int lane, int slot, const juce::File& file)
{
    if (! isLane (lane) || ! isSlot (slot) || ! isRegularFile (file))
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));

    // Refused before anything is decoded.
    if (reader == nullptr || ! fitsInSlot (*reader) || ! isUsableLayout (formatManager, *reader, file))
        return false;

    juce::AudioBuffer<float> audio;

    if (! decodeAll (*reader, audio))
        return false;

    auto& target = slots[(size_t) lane][(size_t) slot];

    {
        const juce::ScopedLock lock (sampleLock);
        std::swap (target.buffer, audio);
        target.sampleRate = reader->sampleRate;
        target.missing = false;
        target.resetSettings();
    }

    storeNameAndPath (target, makeDisplayName (file), file.getFullPathName());

    // The slot's previous audio is freed here, outside the lock.
    return true;
}

bool DrumProcessor::isSampleTooLarge (const juce::File& file, int* megabytesOut)
{
    if (! isRegularFile (file))
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));

    if (reader == nullptr)
        return false;

    const auto bytes = decodedBytes (*reader);

    if (bytes <= maxSampleBytes)
        return false;

    if (megabytesOut != nullptr)
        *megabytesOut = (int) ((bytes + 1048575) / 1048576);

    return true;
}

void DrumProcessor::markSlotMissing (int lane, int slot, const juce::String& path)
{
    if (! isLane (lane) || ! isSlot (slot))
        return;

    auto& target = slots[(size_t) lane][(size_t) slot];

    {
        const juce::ScopedLock lock (sampleLock);
        target.buffer.setSize (0, 0);
        target.missing = true;
        target.resetSettings();
    }

    storeNameAndPath (target, shortenedDisplayName (baseNameOfPath (path)), path);
}

void DrumProcessor::resetSlot (int lane, int slot)
{
    if (! isLane (lane) || ! isSlot (slot))
        return;

    auto& target = slots[(size_t) lane][(size_t) slot];
    const auto& builtIn = library[(size_t) lane];

    if ((size_t) slot >= builtIn.size())
    {
        {
            const juce::ScopedLock lock (sampleLock);
            target.buffer.setSize (0, 0);
            target.missing = false;
            target.resetSettings();
        }

        storeNameAndPath (target, {}, {});
        return;
    }

    const auto& sample = builtIn[(size_t) slot];
    juce::AudioBuffer<float> audio (sample.buffer);

    {
        const juce::ScopedLock lock (sampleLock);
        std::swap (target.buffer, audio);
        target.sampleRate = sample.sampleRate;
        target.missing = false;
        target.resetSettings();
    }

    storeNameAndPath (target, sample.name, {});
}

juce::String DrumProcessor::makeDisplayName (const juce::File& file)
{
    return shortenedDisplayName (file.getFileNameWithoutExtension());
}

// A host may save its state from a thread of its own while a load changes
// them. Their lock is not the sample lock, so a reader never makes the render
// skip a block; and a load takes it only after leaving the sample lock, so a
// reader never keeps the sample lock held longer either.
void DrumProcessor::storeNameAndPath (SampleSlot& slot, juce::String name, juce::String path)
{
    const juce::ScopedLock lock (namesAndPathsLock);
    slot.name = std::move (name);
    slot.path = std::move (path);
}

juce::String DrumProcessor::getSlotName (int lane, int slot) const
{
    const juce::ScopedLock lock (namesAndPathsLock);
    return isLane (lane) && isSlot (slot) ? slots[(size_t) lane][(size_t) slot].name : juce::String();
}

juce::String DrumProcessor::getSlotPath (int lane, int slot) const
{
    const juce::ScopedLock lock (namesAndPathsLock);
    return isLane (lane) && isSlot (slot) ? slots[(size_t) lane][(size_t) slot].path : juce::String();
}

bool DrumProcessor::isSlotEmpty (int lane, int slot) const
{
    return ! (isLane (lane) && isSlot (slot)) || slots[(size_t) lane][(size_t) slot].buffer.getNumSamples() < 1;
}

bool DrumProcessor::isSlotMissing (int lane, int slot) const
{
    return isLane (lane) && isSlot (slot) && slots[(size_t) lane][(size_t) slot].missing;
}

//==============================================================================
int DrumProcessor::stepIndexForPosition (int steps, int length, int rateIndex, double positionBeats, double swing)
{
    const auto unit = stepRateBeats[(size_t) juce::jlimit (0, 3, rateIndex)];
    const auto count = juce::jlimit (1, numSteps, steps);
    const auto loopBeats = juce::jlimit (1, 16, length) * unit;

    auto offset = std::fmod (positionBeats, loopBeats);
    if (offset < 0.0)
        offset += loopBeats;
    if (! std::isfinite (offset))
        offset = 0.0;

    // Steps go in pairs; swing delays the second step of each pair.
    const auto stepBeats = loopBeats / count;
    const auto pair = (int) (offset / (2.0 * stepBeats));

    if (2 * pair + 1 >= count)
        return count - 1;

    const auto secondStepStart = (1.0 + 0.5 * juce::jlimit (0.0, 1.0, swing)) * stepBeats;
    const auto index = 2 * pair + (offset - 2 * pair * stepBeats >= secondStepStart ? 1 : 0);
    return std::min (index, count - 1);
}

int DrumProcessor::stepRateIndex() const
{
    return juce::jlimit (0, 3, (int) rateParameter->load());
}

void DrumProcessor::chooseScene (bool playing, double positionBeats, bool arrangerOn, bool handBackScene)
{
    if (handBackScene)
        pendingHostScene = -1;

    if (arrangerOn)
        followArranger (positionBeats, playing);
    else
        followEditScene();

    const int forced = pendingHostScene.load();

    if (forced >= 0)
    {
        currentScene = juce::jlimit (0, numScenes - 1, forced);
        entryStartValid = false;
    }
}

void DrumProcessor::followEditScene()
{
    currentScene = editScene.load();
    arrangerIndex = -1;
    arrangerProgress = 0.0f;
    entryStartValid = false;
}

double DrumProcessor::arrangerEntryBeats (ArrangerEntry entry, bool polyrhythm, double unitBeats) const
{
    const auto bars = std::max (entry.bars, 1);

    if (! polyrhythm)
        return bars * 4.0;

    const auto& lengths = laneLengths[(size_t) juce::jlimit (0, numScenes - 1, entry.scene)];
    int longest = 3;

    for (const auto& length : lengths)
        longest = std::max (longest, length.load());

    return bars * longest * unitBeats;
}

void DrumProcessor::followArranger (double positionBeats, bool playing)
{
    // An edit under way keeps the chain of the last block; it rarely lasts
    // past a second try.
    if (! copyChain (playedChain))
        copyChain (playedChain);

    const int size = playedChain.size;

    if (! playing)
    {
        arrangerIndex = -1;
        arrangerProgress = 0.0f;
        entryStartValid = false;
        return;
    }

    const bool polyrhythm = polymeterOn.load();
    const auto unit = stepRateBeats[(size_t) stepRateIndex()];

    std::array<double, maxChainEntries> lengths {};
    double total = 0.0;

    for (int entry = 0; entry < size; ++entry)
    {
        lengths[(size_t) entry] = arrangerEntryBeats (playedChain.entries[(size_t) entry], polyrhythm, unit);
        total += lengths[(size_t) entry];
    }

    auto songBeat = std::fmod (positionBeats - arrangerOrigin.load(), total);
    if (songBeat < 0.0)
        songBeat += total;

    int entryIndex = size - 1;
    double entryStart = total - lengths[(size_t) entryIndex];
    double start = 0.0;

    for (int entry = 0; entry < size; ++entry)
    {
        if (songBeat < start + lengths[(size_t) entry])
        {
            entryIndex = entry;
            entryStart = start;
            break;
        }

        start += lengths[(size_t) entry];
    }

    const auto intoEntry = songBeat - entryStart;
    arrangerProgress.exchange ((float) juce::jlimit (0.0, 1.0, intoEntry / lengths[(size_t) entryIndex]));
    arrangerIndex.exchange (entryIndex);
    currentScene.exchange (playedChain.entries[(size_t) entryIndex].scene);
    entryStartBeat = positionBeats - intoEntry;
    entryStartValid = true;
}

void DrumProcessor::resyncLanes (int scene, double positionBeats, bool sync, int rateIndex, double swing)
{
    const bool polyrhythm = polymeterOn.load();

    for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
    {
        const int steps = polyrhythm ? laneSteps[(size_t) scene][lane].load() : 16;
        const int length = polyrhythm ? laneLengths[(size_t) scene][lane].load() : 16;
        const int index = sync ? 0 : stepIndexForPosition (steps, length, rateIndex, positionBeats, swing);
        lastStep[lane] = index;
        currentStep[lane] = index;
    }
}

void DrumProcessor::advanceSequencer (bool playing, double positionBeats, bool isRestoring, bool stateReloaded)
{
    triggeredThisBlock.fill (false);

    for (int lane = 0; lane < numLanes; ++lane)
        applySlotCutRequest (lane);

    if (isRestoring && ! releasedForRestore)
    {
        releasedForRestore = true;
        releaseAllLaneVoices();
    }

    if (! playing)
    {
        if (wasPlaying)
            stopAllVoices (true);

        wasPlaying = false;

        if (stateReloaded)
        {
            silenceAllVoices();
            releasedForRestore = false;
        }

        return;
    }

    const bool transportStarted = ! wasPlaying;
    wasPlaying = true;

    const int rateIndex = stepRateIndex();
    const double swing = swingParameter->load();
    const int scene = juce::jlimit (0, numScenes - 1, currentScene.load());
    const bool polyrhythm = polymeterOn.load();
    const bool sync = polyrhythm && polyPhaseSync.load();

    if (isRestoring)
        return;

    if (stateReloaded)
    {
        silenceAllVoices();
        releasedForRestore = false;
        entryStartValid = false;
        sceneStartBeat = positionBeats;
        lastScene = scene;

        // The loaded pattern starts at its next step, unless the transport
        // starts in this very block: then the cells under the position play,
        // as on any start, so a render from bar 1 keeps its first downbeat.
        if (! transportStarted)
        {
            resyncLanes (scene, positionBeats, sync, rateIndex, swing);
            return;
        }

        lastStep.fill (-1);
    }

    if (scene != lastScene)
    {
        const auto& oldSteps = laneSteps[(size_t) juce::jlimit (0, numScenes - 1, lastScene)];
        const auto& oldLengths = laneLengths[(size_t) juce::jlimit (0, numScenes - 1, lastScene)];
        const bool hadScene = lastScene >= 0;

        sceneStartBeat = hadScene && entryStartValid ? entryStartBeat : positionBeats;
        lastScene = scene;

        for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
        {
            if (sync)
            {
                lastStep[lane] = -1;
            }
            else if (hadScene && polyrhythm)
            {
                if (oldSteps[lane].load() != laneSteps[(size_t) scene][lane].load()
                    || oldLengths[lane].load() != laneLengths[(size_t) scene][lane].load())
                    lastStep[lane] = -1;
            }
        }
    }

    const auto lanePosition = sync ? positionBeats - sceneStartBeat : positionBeats;

    for (int lane = 0; lane < numLanes; ++lane)
    {
        const auto l = (size_t) lane;
        const int steps = polyrhythm ? laneSteps[(size_t) scene][l].load() : 16;
        const int length = polyrhythm ? laneLengths[(size_t) scene][l].load() : 16;
        const int index = stepIndexForPosition (steps, length, rateIndex, lanePosition, swing);

        if (index == lastStep[l])
            continue;

        currentStep[l] = index;
        lastStep[l] = index;

        const int cell = pattern[(size_t) scene][l][(size_t) index].load();

        if (cell == 0)
            continue;

        // Cells are stored as read from a state: any value may arrive here.
        const int slot = starMode[l].load() ? juce::jlimit (1, numSlots, cell) - 1 : juce::jlimit (0, numSlots - 1, laneSlot[l].load());
        startLaneVoice (lane, slot, juce::jlimit (0.0f, 1.0f, velocities[(size_t) scene][l][(size_t) index].load()));
        triggeredThisBlock[l] = true;
    }
}

void DrumProcessor::triggerLane (int lane, float velocity)
{
    if (! isLane (lane))
        return;

    applySlotCutRequest (lane);

    const int slot = starMode[(size_t) lane].load() ? 0 : juce::jlimit (0, numSlots - 1, laneSlot[(size_t) lane].load());
    startLaneVoice (lane, slot, juce::jlimit (0.0f, 1.0f, velocity));
}

void DrumProcessor::startLaneVoice (int lane, int slot, float velocity)
{
    releaseLaneVoice (lane);

    // The start time and rate are read outside the sample lock: both are
    // single atomic values, and a rate that changes under a load only shifts
    // the start of this one hit.
    const auto& source = slots[(size_t) lane][(size_t) slot];
    const auto startPosition = std::max (0.0, source.start.load() * 0.001 * source.sampleRate.load());

    auto& voice = laneVoices[(size_t) lane];
    voice.active = true;
    voice.slot = slot;
    voice.elapsed = 0.0;
    voice.position = startPosition;
    voice.startPosition = startPosition;
    voice.velocity = velocity;

    lastTriggeredSlot[(size_t) lane].exchange (slot);
    triggerCounts[(size_t) lane].fetch_add (1);
}

void DrumProcessor::applySlotCutRequest (int lane)
{
    const int slot = slotCutRequests[(size_t) lane].exchange (-1);
    if (slot < 0)
        return;

    auto& voice = laneVoices[(size_t) lane];
    auto& tail = laneTails[(size_t) lane];

    if (voice.slot != slot)
        voice.active = false;

    if (tail.slot != slot)
        tail.active = false;
}

//==============================================================================
void DrumProcessor::releaseLaneVoice (int lane)
{
    if (isLane (lane))
        handOver (laneVoices[(size_t) lane], laneTails[(size_t) lane], lane, laneVoices[(size_t) lane].velocity);
}

void DrumProcessor::releaseAllLaneVoices()
{
    for (int lane = 0; lane < numLanes; ++lane)
    {
        releaseLaneVoice (lane);
        laneVoices[(size_t) lane].active = false;
    }
}

void DrumProcessor::releasePreviewVoice()
{
    if (isLane (preview.lane) && isSlot (preview.slot))
        handOver (preview, previewTail, preview.lane, 1.0f);
    else
        preview.tailArmed = previewTail.active;
}

void DrumProcessor::releaseAuditionVoice (int lane)
{
    if (isLane (lane))
        handOver (auditions[(size_t) lane], auditions[(size_t) lane].tail, lane, 1.0f);
}

void DrumProcessor::silenceAllVoices()
{
    for (size_t lane = 0; lane < (size_t) numLanes; ++lane)
    {
        laneVoices[lane].active = false;
        laneTails[lane].active = false;
        auditions[lane].active = false;
        auditions[lane].tail.active = false;
    }
}

void DrumProcessor::stopAllVoices (bool withRelease)
{
    for (int lane = 0; lane < numLanes; ++lane)
    {
        const auto l = (size_t) lane;

        if (withRelease)
            releaseLaneVoice (lane);
        else
            laneTails[l].active = false;

        lastStep[l] = -1;
        currentStep[l] = 0;

        auto& voice = laneVoices[l];
        voice.active = false;
        voice.position = 0.0;
        voice.startPosition = 0.0;
        voice.elapsed = 0.0;
    }

    lastScene = -1;
    sceneStartBeat = 0.0;
    entryStartValid = false;
    arrangerOrigin.exchange (0.0);
}

//==============================================================================
void DrumProcessor::requestAudition (int lane, int slot)
{
    if (! isLane (lane) || ! isSlot (slot))
        return;

    auto& audition = auditions[(size_t) lane];
    audition.requestedSlot.exchange (slot);
    audition.requested.exchange (true);
}

void DrumProcessor::requestPreview (int lane, int slot)
{
    preview.requested.store ({ lane, slot });
    preview.requests.fetch_or (PreviewVoice::playRequest);
}

void DrumProcessor::stopPreview()
{
    preview.requests.store (PreviewVoice::stopRequest);
}
