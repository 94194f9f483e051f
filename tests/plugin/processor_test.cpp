#include "bus_layouts.h"
#include "processor_parameters.h"
#include "test_audio.h"

#include <gtest/gtest.h>

namespace
{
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
        EXPECT_EQ (range.start, e.start) << e.id;
        EXPECT_EQ (range.end, e.end) << e.id;
        EXPECT_EQ (range.interval, e.interval) << e.id;
        EXPECT_EQ (range.skew, 1.0f) << e.id;
        EXPECT_EQ (p.parameterState.getRawParameterValue (e.id)->load(), e.defaultPlain) << e.id;
        EXPECT_EQ (ranged->getCurrentValueAsText(), e.defaultText) << e.id;
    }
}

TEST (ProcessorAnswers, ConstantCapabilities)
{
    QuillMereAudioProcessor p;
    EXPECT_EQ (p.getName(), "QuillMere");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getBusCount (true), 1);
    EXPECT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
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
        const auto input = noise (channels, 512, 1);
        auto buffer = input;
        process (p, buffer);
        for (int ch = 0; ch < c.out.size(); ++ch)
        {
            const int source = c.in.size() == 1 ? 0 : ch;
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), c.in.size() == 0 ? 0.0f : input.getSample (source, i)) << c.name << " output " << ch;
        }

        // Grains run on every layout, and a mono input reaches both sides.
        setPlain (p, "entropy", 1.0f);
        setPlain (p, "density", 1.0f);
        float loudestRight = 0.0f;
        for (int block = 0; block < 100; ++block)
        {
            auto more = noise (channels, 512, 2 + block);
            process (p, more);
            if (c.out.size() > 1)
                loudestRight = juce::jmax (loudestRight, more.getMagnitude (1, 0, 512));
        }
        if (c.out.size() > 1 && c.in.size() > 0)
        {
            EXPECT_GT (loudestRight, 0.0f) << c.name;
        }
    }
}

TEST (ProcessorAudio, OddBlocksAreSafe)
{
    QuillMereAudioProcessor p;
    setPlain (p, "entropy", 0.8f);
    p.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> empty (2, 0);
    process (p, empty);
    auto larger = noise (2, 8192, 3); // more than prepared for
    process (p, larger);
    juce::AudioBuffer<float> noChannels (0, 64);
    process (p, noChannels);
    SUCCEED();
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

    setPlain (p, "freeze", 1.0f);
    setPlain (p, "density", 1.0f);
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
    EXPECT_EQ (frozenLoudness(), 0.0f) << "preparing silences the held buffer";
}
