#pragma once

#include "engine/ArrangerEntry.h"
#include "engine/AuditionVoice.h"
#include "engine/LaneInfo.h"
#include "engine/LaneVoice.h"
#include "engine/LibrarySample.h"
#include "engine/PreviewVoice.h"
#include "engine/ReleaseTail.h"
#include "engine/SampleSlot.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// The drum engine: patterns, sample slots, voices, sequencer and arranger.
// A plain class held by value in the processor; the editor reads and writes it.
//
// Two threads share it without a general lock. The message thread writes the
// pattern data as whole values and calls the edit operations; the audio thread
// reads them at its next block. Everything that crosses the threads is atomic.
// Only the slots' audio sits behind sampleLock, which the audio thread only
// ever try-enters. The slots' names and paths sit behind a lock of their own
// that the audio thread never takes, so reading them costs the render nothing.
class DrumProcessor
{
public:
    using SampleSlot = ::SampleSlot;

    static constexpr int numScenes = 16;
    static constexpr int numSteps = 32;
    static constexpr int numSlots = 4;
    static constexpr int maxChainEntries = 32;
    static constexpr juce::int64 maxSampleBytes = 52428800; // decoded as 32-bit float

    // Beats per step-rate unit for "drumrate" 1/32, 1/16, 1/8 and 1/4.
    static constexpr std::array<double, 4> stepRateBeats { 0.125, 0.25, 0.5, 1.0 };

    template <typename Value>
    using SceneLaneSteps = std::array<std::array<std::array<std::atomic<Value>, numSteps>, numLanes>, numScenes>;
    using SceneLanes = std::array<std::array<std::atomic<std::int32_t>, numLanes>, numScenes>;

    explicit DrumProcessor (juce::AudioProcessorValueTreeState& parameterState);

    //==============================================================================
    // Edits, message thread.
    void setEditScene (int scene);
    int getLaneSlot (int lane) const;
    void setLaneSlot (int lane, int slot);
    void setStarMode (int lane, bool on);
    void setStarModeFlag (int lane, bool on);

    void resetArrangement();
    void insertArrangerEntry (int index, int scene, int bars); // an index at or past the end appends
    void setArrangerEntry (int index, int scene, int bars);
    void removeArrangerEntry (int index);

    //==============================================================================
    // Sample slots, message thread.
    void loadDefaultKit();
    bool loadSampleIntoSlot (int lane, int slot, const juce::File& file);
    bool isSampleTooLarge (const juce::File& file, int* megabytesOut);
    void markSlotMissing (int lane, int slot, const juce::String& path);
    void resetSlot (int lane, int slot);
    static juce::String makeDisplayName (const juce::File& file);

    // Any thread but the audio thread (a host may save its state from its
    // own); they never hold up the render.
    juce::String getSlotName (int lane, int slot) const;
    juce::String getSlotPath (int lane, int slot) const;
    bool isSlotEmpty (int lane, int slot) const;
    bool isSlotMissing (int lane, int slot) const;

    //==============================================================================
    // Sequencer and arranger, audio thread.
    static int stepIndexForPosition (int steps, int length, int rateIndex, double positionBeats, double swing);

    // The per-block scene choice: the edited scene or the arranger, then a
    // scene forced by the host. handBackScene drops the forced scene first.
    void chooseScene (bool playing, double positionBeats, bool arrangerOn, bool handBackScene);
    void followEditScene();
    void followArranger (double positionBeats, bool playing);
    double arrangerEntryBeats (ArrangerEntry entry, bool polyrhythm, double unitBeats) const;

    // The chain as one edit left it, copied whole: the audio thread plays from
    // such a copy, taken once per block, and never sees an edit halfway.
    struct ChainCopy
    {
        std::array<ArrangerEntry, maxChainEntries> entries {};
        int size = 1;
    };

    // Any thread; never waits. False, with the copy untouched, when an edit
    // ran while it was read.
    bool copyChain (ChainCopy& copy) const noexcept;

    void advanceSequencer (bool playing, double positionBeats, bool isRestoring, bool stateReloaded);
    void triggerLane (int lane, float velocity);

    // Hand-over and stop; all on the audio thread except stopAllVoices (false)
    // from prepareToPlay, which the host never runs alongside a block.
    void releaseLaneVoice (int lane);
    void releaseAllLaneVoices();
    void releasePreviewVoice();
    void releaseAuditionVoice (int lane);
    void silenceAllVoices();
    void stopAllVoices (bool withRelease);

    //==============================================================================
    // Requests of the Kit and Sample pages, message thread (a state load also
    // stops the preview); the render takes them at its next block. An
    // audition outside the lanes or slots is ignored; a preview outside them
    // starts and ends at once.
    void requestAudition (int lane, int slot);
    void requestPreview (int lane, int slot);
    void stopPreview();

    //==============================================================================
    SceneLaneSteps<std::int32_t> pattern; // 0 off; in per-step-sample mode 1 to 4 = slot + 1
    SceneLanes laneSteps;                 // steps over the loop, with polyrhythm on
    SceneLanes laneLengths;               // loop length in step-rate units, with polyrhythm on
    SceneLaneSteps<float> velocities;     // step volumes, 0 to 1
    std::array<std::atomic<ArrangerEntry>, maxChainEntries> chain;
    std::array<std::array<SampleSlot, numSlots>, numLanes> slots;

    // Voices, audio thread only (the audition and preview requests excepted).
    std::array<LaneVoice, numLanes> laneVoices;
    std::array<ReleaseTail, numLanes> laneTails;
    ReleaseTail previewTail;
    std::array<bool, numLanes> triggeredThisBlock {};
    PreviewVoice preview;
    std::array<AuditionVoice, numLanes> auditions;

    std::atomic<int> editLane { 0 };
    std::atomic<int> editSlot { 0 };
    std::array<std::atomic<int>, numLanes> triggerCounts {};
    std::array<std::atomic<int>, numLanes> lastTriggeredSlot {};
    juce::CriticalSection sampleLock;

    std::atomic<int> currentScene { 0 };
    std::atomic<int> editScene { 0 };
    std::array<std::atomic<float>, numLanes> pendingHits {};
    std::atomic<int> pendingHostScene { -1 }; // scene forced by the host's "drumscene", -1 = none
    std::atomic<int> chainSize { 1 };
    std::atomic<std::uint32_t> chainEdits { 0 }; // odd while the message thread edits the chain
    std::atomic<int> arrangerIndex { -1 };
    std::atomic<float> arrangerProgress { 0.0f };
    std::atomic<bool> followPlayback { false };
    std::atomic<double> arrangerOrigin { 0.0 };
    std::atomic<bool> polymeterOn { false };
    std::atomic<bool> polyPhaseSync { true };

    std::array<std::atomic<int>, numLanes> currentStep {}; // published for the Grid playhead

    std::array<std::vector<LibrarySample>, numLanes> library;
    std::array<std::atomic<int>, numLanes> laneSlot {};

    // setLaneSlot publishes the slot, then asks the audio thread to cut the
    // lane's voice at its next block, so that only it ever writes the voices.
    // The request holds the slot it was made for (-1: none): a block that
    // read the new slot before the request arrived has already started the
    // new sound, and only voices on other slots are cut.
    std::array<std::atomic<int>, numLanes> slotCutRequests {};
    std::array<std::atomic<bool>, numLanes> starMode {};
    juce::AudioFormatManager formatManager;

private:
    void storeNameAndPath (SampleSlot& slot, juce::String name, juce::String path);
    void startLaneVoice (int lane, int slot, float velocity);
    void applySlotCutRequest (int lane);
    void resyncLanes (int scene, double positionBeats, bool sync, int rateIndex, double swing);
    bool decodeFile (const juce::File& file, juce::AudioBuffer<float>& audio, double& rate);
    int stepRateIndex() const;
    void beginChainEdit() noexcept;
    void endChainEdit() noexcept;

    // Guards the slots' names and paths; never taken together with sampleLock.
    juce::CriticalSection namesAndPathsLock;

    juce::AudioProcessorValueTreeState& parameters;
    const std::atomic<float>* rateParameter = nullptr;
    const std::atomic<float>* swingParameter = nullptr;

    // Sequencer bookkeeping, audio thread only.
    std::array<int, numLanes> lastStep {};
    double sceneStartBeat = 0.0;
    int lastScene = -1;
    ChainCopy playedChain;
    double entryStartBeat = 0.0;
    bool entryStartValid = false;
    bool wasPlaying = false;
    bool releasedForRestore = false;

    JUCE_DECLARE_NON_COPYABLE (DrumProcessor)
};
