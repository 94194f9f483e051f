/*
 * Checks QuillMereAudioProcessor's parameter layout, its fixed answers to the host, and its audio
 * on unusual channel layouts and blocks. process runs one block with an empty MIDI buffer and
 * returns its peak, so tests can track loudness over many blocks. QuillMereProcessorProbe reaches
 * the engine to fix its random seed, which lets two processors given the same input produce
 * identical output. Layout cases come from bus_layouts.h and noise from test_audio.h, each keyed
 * by a seed so inputs repeat.
 */
#include "bus_layouts.h"
#include "processor_parameters.h"
#include "processor_probe.h"
#include "test_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Returns the peak magnitude across every channel after processing, so 0 means the whole block
// came out silent.
float process (QuillMereAudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    return buffer.getMagnitude (0, buffer.getNumSamples());
}
} // namespace

TEST (ParameterLayout, FourParametersWithTheirRangesAndDefaults)
{
    struct Expected
    {
        const char* id;
        const char* name;
        float start, end, interval, defaultPlain;
        const char* defaultText;
    };
    // Listed in the order getParameters must return them. The defaults and their texts pair up:
    // density 0.5 shows as 50 %, orbit 0.0 as 0.00 Hz.
    const Expected expected[] = {
        { "entropy", "Entropy", 0.0f, 1.0f, 0.01f, 0.0f, "0 %" },
        { "density", "Density", 0.0f, 1.0f, 0.01f, 0.5f, "50 %" },
        { "freeze", "Freeze", 0.0f, 1.0f, 1.0f, 0.0f, "Off" },
        { "orbit", "Orbit", 0.0f, 5.0f, 0.01f, 0.0f, "0.00 Hz" },
    };

    QuillMereAudioProcessor p;
    const auto& parameters = p.getParameters();
    ASSERT_EQ (parameters.size(), 4);
    for (int i = 0; i < 4; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (::testing::Message() << "parameter " << i << ", expected " << e.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->paramID, e.id);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->getName (64), e.name);
        EXPECT_EQ (ranged->getLabel(), "");
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        const auto& range = ranged->getNormalisableRange();
        EXPECT_EQ (range.start, e.start);
        EXPECT_EQ (range.end, e.end);
        EXPECT_EQ (range.interval, e.interval);
        EXPECT_EQ (range.skew, 1.0f);
        // The plain value is read through parameterState by ID, so this also checks the ID is
        // registered there.
        const auto* plain = p.parameterState.getRawParameterValue (e.id);
        ASSERT_NE (plain, nullptr) << "no value under the ID";
        EXPECT_EQ (plain->load(), e.defaultPlain);
        EXPECT_EQ (ranged->getCurrentValueAsText(), e.defaultText);
    }
}

TEST (ProcessorAnswers, ConstantCapabilities)
{
    QuillMereAudioProcessor p;
    EXPECT_EQ (p.getName(), "QuillMere");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), std::numeric_limits<double>::infinity()) << "the sound outlives its input";
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getBusCount (true), 1);
    EXPECT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    // Two channels each way on a new instance, before any layout is applied.
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorAudio, ChannelLayouts)
{
    const NamedLayout cases[] = { layouts::mono, layouts::monoToStereo, layouts::stereoToMono,
                                  layouts::inputDisabled, layouts::bothDisabled };

    for (const auto& c : cases)
    {
        QuillMereAudioProcessor p;
        ASSERT_TRUE (applyLayout (p, c)) << c.name;
        p.prepareToPlay (44100.0, 512);

        // Entropy 0: each output carries the first input's audio; outputs
        // without any input are silent.
        const int channels = juce::jmax (c.in.size(), c.out.size());
        // Sized to the larger side, so the buffer can carry both the inputs and the outputs in
        // place.
        const auto input = noise (channels, 512, 1);
        auto buffer = input;
        process (p, buffer);
        for (int ch = 0; ch < c.out.size(); ++ch)
        {
            // A mono input feeds every output from channel 0; otherwise each output must equal the
            // input channel with the same index.
            const int source = c.in.size() == 1 ? 0 : ch;
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), c.in.size() == 0 ? 0.0f : input.getSample (source, i)) << c.name << " output " << ch;
        }

        // Grains run on every layout, and a mono input reaches both sides.
        setPlain (p, parameters::entropy, 1.0f);
        // Entropy and density at 1 so grains play; 100 blocks give them time to reach the right
        // channel.
        setPlain (p, parameters::density, 1.0f);
        float loudestRight = 0.0f;
        for (int block = 0; block < 100; ++block)
        {
            auto more = noise (channels, 512, 2 + block);
            process (p, more);
            if (c.out.size() > 1)
                loudestRight = juce::jmax (loudestRight, more.getMagnitude (1, 0, 512));
        }
        // Checked only where there is both a second output and some input to feed it.
        if (c.out.size() > 1 && c.in.size() > 0)
        {
            EXPECT_GT (loudestRight, 0.0f) << c.name;
        }
    }
}

// Blocks a host sends rarely or should not send at all: empty, far larger
// than prepared, and without channels. Each is taken like any other block:
// the large one gives what the same samples give in blocks of the prepared
// size, and the empty and channel-less ones change nothing.
TEST (ProcessorAudio, OddBlocksAreTakenLikeAnyOther)
{
    // Both processors get the same controls, engine seed and preparation, so any difference in
    // output comes from how the blocks were cut.
    QuillMereAudioProcessor odd, plain;
    for (auto* p : { &odd, &plain })
    {
        setControls (*p, { 0.8f, 1.0f, false, 2.0f });
        QuillMereProcessorProbe::engine (*p).setRandomSeed (21);
        p->prepareToPlay (48000.0, 64);
    }

    const auto input = noise (2, 8192, 3);
    // Only odd gets the empty and channel-less blocks, around an 8192-sample block that is 128
    // times the prepared 64.
    juce::AudioBuffer<float> empty (2, 0);
    process (odd, empty);
    auto larger = input;
    process (odd, larger);
    juce::AudioBuffer<float> noChannels (0, 64);
    process (odd, noChannels);

    juce::AudioBuffer<float> inPreparedBlocks (2, 8192);
    // plain gets the same 8192 samples as 128 blocks of 64, copied back in order for the
    // comparison.
    for (int start = 0; start < 8192; start += 64)
    {
        juce::AudioBuffer<float> block (2, 64);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, 64);
        process (plain, block);
        for (int ch = 0; ch < 2; ++ch)
            inPreparedBlocks.copyFrom (ch, start, block, ch, 0, 64);
    }
    EXPECT_TRUE (bitIdentical (larger, inPreparedBlocks)) << "the large block";
    EXPECT_FALSE (bitIdentical (larger, input)) << "grains played";
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8192; ++i)
            ASSERT_TRUE (std::isfinite (larger.getSample (ch, i))) << "channel " << ch << ", sample " << i;

    // A fresh block for both: if the empty or channel-less blocks had moved odd's state, its
    // output here would differ from plain's.
    auto next = noise (2, 4096, 4);
    auto expected = next;
    process (odd, next);
    process (plain, expected);
    EXPECT_TRUE (bitIdentical (next, expected)) << "after the channel-less block";
}

// A frozen texture shows whether the engine kept its capture buffer.
TEST (ProcessorAudio, LoadingStateKeepsTheEnginePreparingClearsIt)
{
    QuillMereAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    for (int block = 0; block < 200; ++block) // capture two seconds at Entropy 0
    {
        auto buffer = noise (2, 512, block);
        process (p, buffer);
    }

    setPlain (p, parameters::freeze, 1.0f);
    setPlain (p, parameters::density, 1.0f);
    // Peak over 40 blocks of 512 samples, about half a second at 44.1 kHz.
    auto frozenLoudness = [&p] {
        float loudest = 0.0f;
        for (int block = 0; block < 40; ++block)
        {
            auto buffer = noise (2, 512, 1000 + block);
            loudest = juce::jmax (loudest, process (p, buffer));
        }
        return loudest;
    };
    EXPECT_GT (frozenLoudness(), 0.0f);

    juce::MemoryBlock state;
    p.getStateInformation (state);
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_GT (frozenLoudness(), 0.0f) << "loading a state does not touch the engine";

    p.prepareToPlay (44100.0, 512);
    // The peak must be exactly zero across all 40 blocks even though the new input is noise, so
    // while frozen none of the fresh input may reach the output.
    EXPECT_EQ (frozenLoudness(), 0.0f) << "preparing silences the held buffer";
}
