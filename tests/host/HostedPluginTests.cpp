// Loads the built Brindle.vst3 through JUCE's VST3 hosting and checks what a
// host sees of it.
#include "engine/LaneInfo.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace
{
// Pairs the description found by the scan with the instance created from it; when loading fails
// the instance stays null and the description may be default-constructed, so callers check the
// instance before using either.
struct HostedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// Scans BRINDLE_VST3_PATH with JUCE's VST3 format and insists on exactly one plug-in class, then
// creates it at the given rate and block size. Failures are reported with ADD_FAILURE, which does
// not stop the test, and the returned instance is null, which is why each test follows with
// ASSERT_NE on it.
HostedPlugin loadPlugin (double sampleRate = 44100.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, BRINDLE_VST3_PATH);

    HostedPlugin plugin;
    if (types.size() != 1)
    {
        ADD_FAILURE() << "expected one plug-in class in " << BRINDLE_VST3_PATH << ", found " << types.size();
        return plugin;
    }

    plugin.description = *types[0];
    juce::String error;
    plugin.instance = format.createInstanceFromDescription (plugin.description, sampleRate, blockSize, error);
    if (plugin.instance == nullptr)
        ADD_FAILURE() << "could not create the plug-in: " << error;
    return plugin;
}

// The names a host lists, in order: globals, each lane's strip, then the lane outputs.
juce::StringArray expectedParameterNames()
{
    // There are 39 global names here, so the lane strips start at index 39 and each lane's twelve
    // strip parameters sit at 39 + 12 × lane + k; the tests index parameters this way.
    juce::StringArray names {
        "Drum Rate", "Swing", "Master Vol", "Master Comp", "Master EQ Low", "Master EQ Mid",
        "Master EQ High", "Delay Mode", "Delay Time", "Delay Time Free", "Delay Feedback",
        "Delay Tone", "Delay Return", "Reverb Mode", "Reverb Size", "Reverb Decay",
        "Reverb Pre-delay", "Reverb Width", "Reverb Shimmer", "Reverb Ducking", "Reverb Gate Hold",
        "Reverb Return", "Drive Character", "Drive Crush", "Drive Tone", "Drive Mix",
        "Master Delay Send", "Master Reverb Send", "Master Drive", "Comp Attack", "Comp Release",
        "Comp Ratio", "Comp Mix", "Drive Amount", "Arranger", "Scene", "MIDI In", "MIDI Out", "Audio Out",
    };

    // The suffix order fixes k: " MIDI Ch" is k = 10 and " MIDI Note" is k = 11, so the first
    // lane's MIDI channel is parameter 49.
    for (const auto& lane : laneTable)
        for (const char* suffix : { " Vol", " Pan", " Mute", " Solo", " EQ Low", " EQ Mid", " EQ High",
                                    " Delay Send", " Reverb Send", " Drive", " MIDI Ch", " MIDI Note" })
            names.add (juce::String (lane.displayName) + suffix);

    // The per-lane output choices come after all strips. With eight lanes they fill indices 135 to
    // 142, and the total is 39 + 8 × 12 + 8 = 143.
    for (const auto& lane : laneTable)
        names.add (juce::String (lane.displayName) + " Audio Out");

    return names;
}

// The names of the VST3 program list, as a VST3 host or validator reads them.
juce::StringArray vst3ProgramNames (juce::AudioPluginInstance& instance)
{
    // getExtensions calls visitVST3Client only when the instance is a VST3 plug-in. If the
    // component has no IUnitInfo, names stays empty. Otherwise the names of every program list are
    // put into one list, in list order and then program order.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            Steinberg::Vst::IUnitInfo* units = nullptr;
            // A successful queryInterface hands back a counted reference, which is released once
            // the lists have been read.
            if (client.getIComponentPtr()->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units) != Steinberg::kResultOk)
                return;

            for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
            {
                Steinberg::Vst::ProgramListInfo info {};
                units->getProgramListInfo (list, info);

                for (Steinberg::int32 program = 0; program < info.programCount; ++program)
                {
                    // String128 is a fixed UTF-16 array. Zero-filling it means a name the plug-in
                    // leaves unwritten reads as an empty string rather than garbage.
                    Steinberg::Vst::String128 name {};
                    units->getProgramName (info.id, program, name);
                    // The cast reinterprets the VST3 UTF-16 characters as JUCE's UTF-16 type, and
                    // the text is read up to the terminating zero.
                    names.add (juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) name)));
                }
            }

            units->release();
        }

        juce::StringArray names;
    } visitor;

    instance.getExtensions (visitor);
    return visitor.names;
}

// The embedded default kick, read from the source tree as a host would hear it.
juce::AudioBuffer<float> readKick()
{
    // The reader owns the file stream; the true argument also lets it delete the stream if opening
    // fails. A missing or unreadable file is reported and gives an empty buffer, so expected
    // signals built from it stay zero.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (
        new juce::FileInputStream (juce::File (BRINDLE_RESOURCES_DIR).getChildFile ("Kick_1.wav")), true));

    juce::AudioBuffer<float> audio;
    if (reader == nullptr)
    {
        ADD_FAILURE() << "no Kick_1.wav in " << BRINDLE_RESOURCES_DIR;
        return audio;
    }

    // The buffer is sized to the whole file and every channel is read. Both use-left and use-right
    // flags are set, so they fill channels the file lacks.
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

// Reports a transport that is always playing at a fixed tempo. The quarter-note position is
// derived from the sample count. For example, at 120 BPM and 44.1 kHz, 22,050 samples give 22050 ×
// 120 / (60 × 44100) = 1.0 beat.
struct HostTransport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setPpqPosition ((double) samples * bpm / (60.0 * sampleRate));
        info.setTimeInSamples (samples);
        return info;
    }

    double sampleRate = 44100.0;
    double bpm = 120.0;
    juce::int64 samples = 0;
};

// Renders blocks into one long buffer per channel and collects the MIDI out.
struct Capture
{
    // Each inner vector holds one output channel across all rendered blocks. MIDI positions are
    // absolute sample indices from the start of the capture.
    std::vector<std::vector<float>> channels;
    std::vector<std::pair<juce::int64, juce::MidiMessage>> midi;
};

// Renders numBlocks blocks into a buffer with as many channels as the current bus layout has,
// appending them to the capture. The first block's start comes from the length of channel 0, so
// later calls with the same capture carry on where earlier ones ended; the layout therefore needs
// at least one output channel. Clearing before each block means the plug-in starts from silence
// and no leftover MIDI.
void renderInto (juce::AudioPluginInstance& instance, Capture& capture, int blockSize, int numBlocks,
                 HostTransport* transport = nullptr, const juce::MidiBuffer& firstBlockMidi = {})
{
    juce::AudioBuffer<float> buffer (instance.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    capture.channels.resize ((size_t) buffer.getNumChannels());

    for (int block = 0; block < numBlocks; ++block)
    {
        const auto start = (juce::int64) capture.channels[0].size();
        buffer.clear();
        midi.clear();
        // Input MIDI goes into the first block only, at its own positions; addEvents with -1
        // copies every event.
        if (block == 0)
            midi.addEvents (firstBlockMidi, 0, -1, 0);

        // processBlock replaces the MIDI buffer's contents with what the plug-in sends. Those
        // positions are relative to the block, hence start is added when they are captured.
        instance.processBlock (buffer, midi);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            capture.channels[(size_t) channel].insert (capture.channels[(size_t) channel].end(), buffer.getReadPointer (channel),
                                                        buffer.getReadPointer (channel) + blockSize);

        for (const auto metadata : midi)
            capture.midi.push_back ({ start + metadata.samplePosition, metadata.getMessage() });

        // The transport moves on only after the block is rendered, so during each block
        // getPosition reports that block's first sample.
        if (transport != nullptr)
            transport->samples += blockSize;
    }
}

// Returns the peak absolute error over the rendered length. Missing expected samples count as
// zero, so passing {} gives the peak level of the rendered signal, and expected samples past the
// rendered length are ignored.
float largestDifference (const std::vector<float>& rendered, const std::vector<float>& expected)
{
    float largest = 0.0f;
    for (size_t i = 0; i < rendered.size(); ++i)
        largest = std::max (largest, std::abs (rendered[i] - (i < expected.size() ? expected[i] : 0.0f)));
    return largest;
}

// A channel of the kick times a gain from sample onset on, with its 2 ms fade out.
void addKick (std::vector<float>& expected, const juce::AudioBuffer<float>& kick, int channel, size_t onset, float gain)
{
    // Mixes into what is already there, so overlapping kicks sum. Samples that would fall past the
    // end of expected are dropped.
    const auto length = kick.getNumSamples();
    for (int j = 0; j < length && onset + (size_t) j < expected.size(); ++j)
    {
        // 88.2 samples is 2 ms at 44.1 kHz. The fade is 1 until the last 88 samples, then ramps
        // down. For example, j = length − 44 gives 44 / 88.2 ≈ 0.499, and the last sample gives 1
        // / 88.2.
        const auto fade = std::min (1.0, (length - j) / 88.2);
        expected[onset + (size_t) j] += kick.getSample (channel, j) * gain * (float) fade;
    }
}

// The plug-in's own bytes of the state, as the VST3 host keeps them.
juce::MemoryBlock componentState (juce::AudioPluginInstance& instance)
{
    // getStateInformation returns JUCE's binary XML. The plug-in's own bytes are base64 text
    // inside an IComponent element. If that XML or element is missing, the result is an empty
    // block.
    juce::MemoryBlock data, component;
    instance.getStateInformation (data);

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize()))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());

    return component;
}

void setComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& component)
{
    // Builds the same wrapper that componentState reads, holding only the IComponent element, so
    // only the plug-in's component state is handed over.
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());

    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (xml, data);
    instance.setStateInformation (data.getData(), (int) data.getSize());
}

void setComponentState (juce::AudioPluginInstance& instance, const juce::String& json)
{
    // Passes the UTF-8 bytes without a terminating zero, just as a host would pass raw bytes.
    setComponentState (instance, juce::MemoryBlock (json.toRawUTF8(), json.getNumBytesAsUTF8()));
}

// The JSON text of a component state: everything before the wrapper's block.
juce::var stateObjectOf (const juce::MemoryBlock& component)
{
    // Parses up to the first zero byte, or up to the end if there is none. Text that is not JSON
    // yields a void var, whose lookups give void values.
    const auto* bytes = static_cast<const char*> (component.getData());
    const auto* end = bytes + component.getSize();
    return juce::JSON::parse (juce::String::fromUTF8 (bytes, (int) (std::find (bytes, end, 0) - bytes)));
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    // Matches the first parameter whose name, up to 100 characters, equals the argument exactly. A
    // missing name is a non-fatal failure and returns null, so callers assert before using the
    // result.
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}

// There is no tolerance here: any sample with a nonzero magnitude, however small, makes the buffer
// count as not silent.
bool isCleanAndSilent (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::abs (buffer.getSample (channel, i)) > 0.0f)
                return false;
    return true;
}
} // namespace

TEST (HostedPlugin, IdentifiesItselfAsAnInstrument)
{
    // Checks the description read from the scan, then the running instance, which must both take
    // and send MIDI.
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin.instance, nullptr);

    const auto& d = plugin.description;
    EXPECT_EQ (d.name, "Brindle");
    EXPECT_EQ (d.manufacturerName, "Corvane Audio");
    EXPECT_EQ (d.version, "1.1.4");
    EXPECT_EQ (d.category, "Instrument|Synth");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.pluginFormatName, "VST3");

    EXPECT_EQ (plugin.instance->getName(), "Brindle");
    EXPECT_TRUE (plugin.instance->acceptsMidi());
    EXPECT_TRUE (plugin.instance->producesMidi());
    // Across every VST3 program list there must be exactly one program, named "Default".
    EXPECT_EQ (vst3ProgramNames (*plugin.instance), juce::StringArray ("Default"));
}

TEST (HostedPlugin, ListsItsParametersFirstWithTheirDefaults)
{
    // Beyond the names, each of the plug-in's parameters must start at its default and show
    // non-empty text there.
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin.instance, nullptr);

    const auto& parameters = plugin.instance->getParameters();
    const auto expected = expectedParameterNames();
    // 143 is 39 globals plus 8 lanes of 12 strip parameters and one output choice each. More than
    // 144 host parameters means at least one MIDI CC parameter follows Bypass at index 143.
    ASSERT_EQ (expected.size(), 143);
    ASSERT_GT (parameters.size(), 144);

    for (int i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (parameters[i]->getName (100), expected[i]) << "parameter " << i + 1;
        EXPECT_FLOAT_EQ (parameters[i]->getValue(), parameters[i]->getDefaultValue()) << expected[i];
        EXPECT_TRUE (parameters[i]->getCurrentValueAsText().isNotEmpty()) << expected[i];
    }

    // The wrapper's own parameters follow ours: bypass, then the MIDI CC emulation.
    EXPECT_EQ (parameters[143]->getName (100), "Bypass");
    // Every remaining index must belong to the wrapper's MIDI CC parameters and not to the
    // plug-in.
    for (int i = 144; i < parameters.size(); ++i)
        EXPECT_TRUE (parameters[i]->getName (100).startsWith ("MIDI CC")) << i;

    // The indices are Drum Rate 0, Master Vol 2, Delay Mode 7, Delay Time 8, Delay Time Free 9,
    // Scene 35 and MIDI In 36. The others are the first lane's MIDI Ch (49) and MIDI Note (50),
    // the last lane's MIDI Note (39 + 84 + 11 = 134) and the first lane's Audio Out (135).
    const std::pair<int, const char*> defaultTexts[] {
        { 0, "1/16" }, { 2, "0.71" }, { 7, "Normal" }, { 8, "1/8." }, { 9, "350" }, { 35, "1" },
        { 36, "On" }, { 39 + 10, "10" }, { 39 + 11, "36" }, { 39 + 12 * 7 + 11, "49" }, { 135, "1 (Main)" },
    };
    for (const auto& [index, text] : defaultTexts)
        EXPECT_EQ (parameters[index]->getCurrentValueAsText(), text) << expected[index];

    auto* midiChannel = parameters[39 + 10];
    // The MIDI channel parameter runs from Off at 0 up to channel 16 at 1.
    EXPECT_EQ (midiChannel->getText (0.0f, 100), "Off");
    EXPECT_EQ (midiChannel->getText (1.0f, 100), "16");

    auto* bus = parameters[142];
    // Output choices map index / 8 to output index + 1. For example, 1/8 is index 1, shown as "2",
    // and 1 is index 8, shown as "9"; index 0 is shown as "1 (Main)".
    EXPECT_EQ (bus->getText (1.0f, 100), "9");
    EXPECT_EQ (bus->getText (1.0f / 8.0f, 100), "2");
}

TEST (HostedPlugin, OffersNineOutputsAndNegotiatesLayouts)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin.instance, nullptr);
    auto& instance = *plugin.instance;

    // There are no input buses, one stereo main bus enabled by default and eight aux buses
    // disabled.
    EXPECT_EQ (instance.getBusCount (true), 0);
    ASSERT_EQ (instance.getBusCount (false), 9);
    EXPECT_EQ (instance.getBus (false, 0)->getName(), "1 (Main)");
    EXPECT_TRUE (instance.getBus (false, 0)->isEnabled());
    EXPECT_EQ (instance.getChannelCountOfBus (false, 0), 2);

    for (int bus = 1; bus < 9; ++bus)
    {
        EXPECT_EQ (instance.getBus (false, bus)->getName(), "Output " + juce::String (bus + 1));
        EXPECT_FALSE (instance.getBus (false, bus)->isEnabled()) << bus;
    }

    auto layout = instance.getBusesLayout();
    layout.getChannelSet (false, 1) = juce::AudioChannelSet::stereo();
    layout.getChannelSet (false, 4) = juce::AudioChannelSet::stereo();
    // Enabling two aux buses as stereo is accepted. It gives 2 + 2 + 2 = 6 output channels, main
    // bus included.
    EXPECT_TRUE (instance.setBusesLayout (layout));
    EXPECT_TRUE (instance.getBus (false, 1)->isEnabled());
    EXPECT_TRUE (instance.getBus (false, 4)->isEnabled());
    EXPECT_EQ (instance.getTotalNumOutputChannels(), 6);

    auto monoAux = layout;
    monoAux.getChannelSet (false, 2) = juce::AudioChannelSet::mono();
    // A mono aux bus is refused, while the main bus may go mono.
    EXPECT_FALSE (instance.checkBusesLayoutSupported (monoAux));

    auto monoMain = layout;
    monoMain.getChannelSet (false, 0) = juce::AudioChannelSet::mono();
    EXPECT_TRUE (instance.checkBusesLayoutSupported (monoMain));
}

TEST (HostedPlugin, ProcessesCleanBlocksAtCommonRatesAndSizes)
{
    // A fresh instance is used at each rate. Enabling the last aux bus gives four channels, so
    // more than the main bus is checked.
    for (const auto rate : { 44100.0, 48000.0 })
    {
        auto plugin = loadPlugin (rate, 1024);
        ASSERT_NE (plugin.instance, nullptr);
        auto& instance = *plugin.instance;

        auto layout = instance.getBusesLayout();
        layout.getChannelSet (false, 8) = juce::AudioChannelSet::stereo();
        ASSERT_TRUE (instance.setBusesLayout (layout));

        for (const int blockSize : { 32, 256, 1024 })
        {
            // Each block size gets its own prepare/release pair on the same instance. Without a
            // play head or input MIDI, every sample must be exactly zero and no MIDI may be sent.
            instance.prepareToPlay (rate, blockSize);
            juce::AudioBuffer<float> buffer (instance.getTotalNumOutputChannels(), blockSize);
            juce::MidiBuffer midi;

            for (int block = 0; block < 20; ++block)
            {
                buffer.clear();
                midi.clear();
                instance.processBlock (buffer, midi);
                ASSERT_TRUE (isCleanAndSilent (buffer)) << rate << " Hz, block " << blockSize;
                EXPECT_TRUE (midi.isEmpty());
            }

            instance.releaseResources();
        }
    }
}

TEST (HostedPlugin, PlaysTheDefaultKickInTimeAndSendsItsNotes)
{
    // 44.1 kHz at 129.19921875 BPM: a 1/16 step is exactly 5,120 samples.
    constexpr int blockSize = 500;
    // A quarter note is 4 × 5,120 = 20,480 samples. The blocks are 500 samples, so the quarters at
    // 20,480, 40,960 and 61,440 fall inside blocks that start at 20,500, 41,000 and 61,500, and
    // 140 blocks (70,000 samples) hold four of them.
    auto plugin = loadPlugin (44100.0, blockSize);
    ASSERT_NE (plugin.instance, nullptr);
    auto& instance = *plugin.instance;

    HostTransport transport;
    transport.bpm = 129.19921875;
    // The play head is set before prepareToPlay. renderInto advances its sample count, which
    // drives the plug-in's sequencing.
    instance.setPlayHead (&transport);
    instance.prepareToPlay (44100.0, blockSize);

    Capture capture;
    renderInto (instance, capture, blockSize, 140, &transport);
    instance.releaseResources();

    // Each quarter note starts at the first block start at or after it.
    const size_t onsets[] { 0, 20500, 41000, 61500 };
    // The gain is lane volume 0.7 times 0.5011872, which is 10^(−6/20), a −6 dB factor. The next
    // test, on an aux output, expects 0.7 alone.
    const auto kick = readKick();
    for (int channel = 0; channel < 2; ++channel)
    {
        // Both expected channels are the length of the render, and only the main bus's two
        // channels are compared.
        std::vector<float> expected (capture.channels[0].size());
        for (const auto onset : onsets)
            addKick (expected, kick, channel, onset, 0.7f * 0.5011872f);
        EXPECT_LT (largestDifference (capture.channels[(size_t) channel], expected), 1.0e-4f) << "channel " << channel;
    }

    std::vector<juce::String> sent, expected;
    for (const auto& [position, message] : capture.midi)
        sent.push_back (juce::String (position) + " " + message.getDescription());
    // Each kick sends a note-on on channel 10, note 36, velocity 89, at the onset. The matching
    // note-off comes one block plus 2,205 samples (50 ms at 44.1 kHz) later; for example, the
    // onset at 20,500 gives 23,205.
    for (const auto onset : onsets)
    {
        expected.push_back (juce::String ((juce::int64) onset) + " " + juce::MidiMessage::noteOn (10, 36, (juce::uint8) 89).getDescription());
        expected.push_back (juce::String ((juce::int64) onset + blockSize + 2205) + " " + juce::MidiMessage::noteOff (10, 36).getDescription());
    }
    EXPECT_EQ (sent, expected);
}

TEST (HostedPlugin, FollowsMidiInputParametersAndItsOutputs)
{
    auto plugin = loadPlugin (44100.0, 512);
    ASSERT_NE (plugin.instance, nullptr);
    auto& instance = *plugin.instance;

    auto layout = instance.getBusesLayout();
    layout.getChannelSet (false, 2) = juce::AudioChannelSet::stereo(); // Output 3
    // Enabling bus 2 gives four channels: the main pair at 0–1 and Output 3 at 2–3.
    ASSERT_TRUE (instance.setBusesLayout (layout));
    ASSERT_EQ (instance.getTotalNumOutputChannels(), 4);

    auto& parameters = instance.getParameters();
    // Index 39 + 96 = 135 is the first lane's output choice. 2/8 selects index 2, which is Output
    // 3. It is set before prepareToPlay.
    parameters[39 + 12 * 8 + 0]->setValueNotifyingHost (2.0f / 8.0f); // Kick Audio Out: Output 3
    instance.prepareToPlay (44100.0, 512);

    juce::MidiBuffer noteOn;
    // The note sits at sample 100 of the first block, yet the expected kick starts at sample 0.
    // There is no play head, so only this note can trigger it.
    noteOn.addEvent (juce::MidiMessage::noteOn (3, 36, 1.0f), 100);

    Capture heard;
    renderInto (instance, heard, 512, 30, nullptr, noteOn);

    // Played at the block start on Output 3 at lane volume 0.7 (no master
    // stage there); nothing on the main output and no MIDI passed through.
    const auto kick = readKick();
    for (int channel = 0; channel < 2; ++channel)
    {
        std::vector<float> expected (heard.channels[0].size());
        addKick (expected, kick, channel, 0, 0.7f);
        EXPECT_LT (largestDifference (heard.channels[(size_t) (2 + channel)], expected), 1.0e-4f) << "channel " << channel;
        // The main output must be exactly silent, not just quiet.
        EXPECT_EQ (largestDifference (heard.channels[(size_t) channel], {}), 0.0f);
    }
    EXPECT_TRUE (heard.midi.empty());

    // With MIDI input off the same note is ignored.
    parameters[36]->setValueNotifyingHost (0.0f);
    // Parameter 36 (MIDI In) was set to 0 above. Four blocks must then be exactly silent on every
    // channel.
    Capture ignored;
    renderInto (instance, ignored, 512, 4, nullptr, noteOn);
    for (const auto& channel : ignored.channels)
        EXPECT_EQ (largestDifference (channel, {}), 0.0f);

    instance.releaseResources();
}

TEST (HostedPlugin, SavesItsStateAsJsonBeforeTheWrappersBlock)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin.instance, nullptr);

    const auto component = componentState (*plugin.instance);
    // The component state must be substantial, open as a JSON object and end with the marker text
    // "JUCEPrivateData".
    ASSERT_GT (component.getSize(), 1000u);
    EXPECT_EQ (static_cast<const char*> (component.getData())[0], '{');
    const juce::String magic ("JUCEPrivateData");
    const auto tail = (int) component.getSize() - magic.length();
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (component.getData()) + tail, magic.length()), magic);

    const auto state = stateObjectOf (component);
    ASSERT_NE (state.getDynamicObject(), nullptr);
    EXPECT_EQ ((int) state["version"], 1);
    // Per-lane output choices live in the separate eight-entry audioOutputs array, all 0 (the main
    // output) by default.
    EXPECT_EQ (state["params"].getDynamicObject()->getProperties().size(), 131);
    EXPECT_EQ (juce::JSON::toString (state["audioOutputs"], true), "[0, 0, 0, 0, 0, 0, 0, 0]");
    // The first lane's first pattern has 32 steps, with a hit on every fourth step of the first
    // 16.
    EXPECT_EQ (state["patterns"][0][0].toString(), "1,0,0,0,1,0,0,0,1,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
}

// A host hands back raw component bytes; what the plug-in reads must show in
// the parameter values and the routing the host sees, and come back unchanged.
TEST (HostedPlugin, RestoresCraftedStatesAsTheHostSeesThem)
{
    // The crafted state checks how values are read. Out-of-range numbers clamp: drumrate 3 and a
    // MIDI note of 300 both read 1. drumscene is ignored and is not saved back. A string "2" in
    // audioOutputs is read as 2, and −4 and 12 clamp to 0 and 8. Lanes missing from the array go
    // to 0. drumkickaudioout in params does not override audioOutputs.
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin.instance, nullptr);
    auto& instance = *plugin.instance;

    setComponentState (instance, R"({"version": 1,
        "params": {"drumswing": 0.37, "drumrate": 3, "drumscene": 7, "drummidiout": false, "drumkickvol": 0.25,
                   "drumkickaudioout": 6, "drumdelayfb": 0.9, "drumsnaremute": true, "drumtommidinote": 300},
        "audioOutputs": [3, 0, 8, "2", -4, 12]})");

    // The order of the Audio Out entries follows the array: Kick, Snare, Clap, Closed Hat, Open
    // Hat, Tom, Perc, Cymbal. Reverb Size is absent from the state and reads 0.5; drummidiout
    // false still leaves MIDI Out at 1.
    const std::pair<const char*, float> expected[] {
        { "Swing", 0.37f }, { "Drum Rate", 1.0f }, { "Scene", 0.0f }, { "MIDI Out", 1.0f }, { "Kick Vol", 0.25f },
        { "Delay Feedback", 0.9f }, { "Snare Mute", 1.0f }, { "Tom MIDI Note", 1.0f }, { "Reverb Size", 0.5f },
        { "Kick Audio Out", 3.0f / 8.0f }, { "Snare Audio Out", 0.0f }, { "Clap Audio Out", 1.0f },
        { "Closed Hat Audio Out", 2.0f / 8.0f }, { "Open Hat Audio Out", 0.0f }, { "Tom Audio Out", 1.0f },
        { "Perc Audio Out", 0.0f }, { "Cymbal Audio Out", 0.0f },
    };
    for (const auto& [name, value] : expected)
    {
        auto* parameter = findParameter (instance, name);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->getValue(), value, 1.0e-6f) << name;
    }

    // Output index 3 is shown as "4", one more than its index.
    EXPECT_EQ (findParameter (instance, "Kick Audio Out")->getCurrentValueAsText(), "4");

    const auto saved = componentState (instance);
    const auto state = stateObjectOf (saved);
    // The clamped and converted values are what get saved, and all eight lanes are written out.
    EXPECT_EQ (juce::JSON::toString (state["audioOutputs"], true), "[3, 0, 8, 2, 0, 8, 0, 0]");
    EXPECT_NEAR ((double) state["params"]["drumswing"], 0.37, 1.0e-6);
    EXPECT_FALSE (state["params"].hasProperty ("drumscene"));

    // What the host stored comes back byte for byte.
    setComponentState (instance, saved);
    // The state read back after restoring the saved bytes must equal them exactly.
    EXPECT_TRUE (componentState (instance) == saved);

    // Text that is no state object changes nothing; a state without outputs routes every lane to the main output.
    setComponentState (instance, "[\"not\", \"a state\"]");
    // A JSON array is not a state object, so the previous state is kept byte for byte.
    EXPECT_TRUE (componentState (instance) == saved);

    // Loading this state sets Swing to 0.5. With no audioOutputs array, every lane's output choice
    // becomes index 0.
    setComponentState (instance, R"({"params": {"drumswing": 0.5}})");
    EXPECT_NEAR (findParameter (instance, "Swing")->getValue(), 0.5f, 1.0e-6f);
    for (const auto& lane : laneTable)
        EXPECT_FLOAT_EQ (findParameter (instance, juce::String (lane.displayName) + " Audio Out")->getValue(), 0.0f) << lane.id;
}

// As a validator tries a host's recall: every parameter away from its default,
// the project saved and reopened in a fresh instance. The switches come back
// off, so the reopened instance is silent until they are turned on again.
TEST (HostedPlugin, AReopenedProjectBringsBackEveryParameter)
{
    // Each of the plug-in's 143 parameters is moved away from its default, then the full wrapper
    // state, not only the component part, is loaded into a second instance.
    constexpr int blockSize = 512;
    auto original = loadPlugin (44100.0, blockSize);
    ASSERT_NE (original.instance, nullptr);

    const auto names = expectedParameterNames();
    const auto& parameters = original.instance->getParameters();
    // The fixed seed makes the chosen continuous values the same on every run.
    juce::Random random (1010);

    for (int i = 0; i < names.size(); ++i)
    {
        auto* parameter = parameters[i];
        const auto byDefault = parameter->getDefaultValue();

        if (parameter->isDiscrete())
        {
            // The next value, wrapping: the switches turn off.
            const auto last = (float) (parameter->getNumSteps() - 1);
            // The parameter moves to the next step, wrapping round. With 2 steps and default 1:
            // last = 1, round(1) + 1 = 2, fmod(2, 2) = 0, so a switch that is on turns off. With 9
            // steps and default 0 it moves to 1/8.
            const auto index = std::fmod (std::round (byDefault * last) + 1.0f, last + 1.0f);
            parameter->setValueNotifyingHost (index / last);
        }
        else
        {
            // A value on the parameter's grid (through its text), so that the
            // host's value is the one the plug-in holds.
            auto value = byDefault;
            // Values are drawn from 0.05 to 0.95 and snapped onto the grid through their text. The
            // draw repeats until the result is at least 0.05 away from the default.
            while (std::abs (value - byDefault) < 0.05f)
                value = parameter->getValueForText (parameter->getText (0.05f + 0.9f * random.nextFloat(), 1024));
            parameter->setValueNotifyingHost (value);
        }
    }

    std::vector<float> values;
    std::vector<juce::String> texts;
    for (int i = 0; i < names.size(); ++i)
    {
        // Every parameter must really have moved. A value that snapped back to its default would
        // make the recall check prove nothing.
        ASSERT_NE (parameters[i]->getValue(), parameters[i]->getDefaultValue()) << names[i];
        values.push_back (parameters[i]->getValue());
        texts.push_back (parameters[i]->getCurrentValueAsText());
    }

    juce::MemoryBlock project;
    original.instance->getStateInformation (project);

    auto reopened = loadPlugin (44100.0, blockSize);
    ASSERT_NE (reopened.instance, nullptr);
    auto& instance = *reopened.instance;
    // The reopened instance gets the whole saved wrapper state, as a host would give it when it
    // opens a project.
    instance.setStateInformation (project.getData(), (int) project.getSize());

    for (int i = 0; i < names.size(); ++i)
    {
        auto* parameter = instance.getParameters()[i];
        EXPECT_EQ (parameter->getCurrentValueAsText(), texts[(size_t) i]) << names[i];
        EXPECT_NEAR (parameter->getValue(), values[(size_t) i], 1.0e-6f) << names[i];
    }

    // Every lane now plays on Output 2.
    auto layout = instance.getBusesLayout();
    // Every output choice moved from index 0 to index 1 (Output 2). Enabling bus 1 therefore puts
    // the lanes on channels 2–3.
    layout.getChannelSet (false, 1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (instance.setBusesLayout (layout));

    HostTransport transport;
    instance.setPlayHead (&transport);
    instance.prepareToPlay (44100.0, blockSize);

    // The kick's first step (1/8 rate now) falls in these blocks.
    Capture off;
    // The play head starts at sample 0, at the default 120 BPM. With the wrapped switches off, 60
    // blocks must give no sound on any channel and no MIDI.
    renderInto (instance, off, blockSize, 60, &transport);
    for (const auto& channel : off.channels)
        EXPECT_EQ (largestDifference (channel, {}), 0.0f);
    EXPECT_TRUE (off.midi.empty());

    // Switched on again, the next step is heard and sent: the arranger's
    // scene plays, the restored scene parameter forced none.
    findParameter (instance, "MIDI Out")->setValueNotifyingHost (1.0f);
    // With both switches on, the next 80 blocks carry on from sample 30,720. Sound must appear on
    // Output 2's left channel.
    findParameter (instance, "Audio Out")->setValueNotifyingHost (1.0f);
    Capture on;
    renderInto (instance, on, blockSize, 80, &transport);
    EXPECT_GT (largestDifference (on.channels[2], {}), 1.0e-3f);
    ASSERT_FALSE (on.midi.empty());
    EXPECT_TRUE (on.midi.front().second.isNoteOn());
    // A channel of "Off" would read as 0. The first note must use the kick lane's restored channel
    // and note number.
    const auto channel = findParameter (instance, "Kick MIDI Ch")->getCurrentValueAsText().getIntValue();
    ASSERT_GT (channel, 0);
    EXPECT_EQ (on.midi.front().second.getChannel(), channel);
    EXPECT_EQ (on.midi.front().second.getNoteNumber(), findParameter (instance, "Kick MIDI Note")->getCurrentValueAsText().getIntValue());

    instance.releaseResources();
}

TEST (HostedPlugin, OpensItsEditorWithItsSizeAndLimits)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin.instance, nullptr);
    // The editor is created and destroyed three times, and each new one must start at the same
    // default size.
    ASSERT_TRUE (plugin.instance->hasEditor());

    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        // 961 × 638 has the same aspect ratio as the 1012 × 672 canvas, about 1.506.
        EXPECT_EQ (editor->getWidth(), 961);
        EXPECT_EQ (editor->getHeight(), 638);
        EXPECT_TRUE (editor->isResizable());

        // The host asks the plug-in's view for the nearest size it accepts.
        struct Case
        {
            int width, height, expectedWidth, expectedHeight;
        };

        // Sizes are clamped to between 0.75 and 2 times the canvas. 3000 × 3000 becomes 2 × (1012
        // × 672) = 2024 × 1344, 100 × 100 becomes 759 × 504, and the canvas size itself is kept.
        for (const auto& c : { Case { 3000, 3000, 2024, 1344 }, Case { 100, 100, 759, 504 }, Case { 1012, 672, 1012, 672 } })
        {
            editor->setBoundsConstrained ({ 0, 0, c.width, c.height });
            EXPECT_EQ (editor->getWidth(), c.expectedWidth) << c.width << " x " << c.height;
            EXPECT_EQ (editor->getHeight(), c.expectedHeight) << c.width << " x " << c.height;
        }

        // Any other size keeps the canvas's aspect ratio.
        editor->setBoundsConstrained ({ 0, 0, 1400, 700 });
        // For 1400 × 700 the ratio must land within 0.01 of 1012 / 672 ≈ 1.506, not at the
        // requested 2.0.
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1012.0 / 672.0, 0.01);
    }
}
