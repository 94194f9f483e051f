// Minutes of audio per sample rate and bus layout through the processor, with
// everything a host may throw at it: any layout, block sizes from 0 to 8192
// (larger than prepared too), automation every block, and input of noise,
// silence, full scale, denormals and NaN/infinity bursts. No crash, and finite
// input always gives finite output.

#include "processor_parameters.h"
#include "bus_layouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// QUILLMERE_STRESS_SECONDS shortens or lengthens the audio per layout and rate.
double secondsPerLayout()
{
    // Any value below 1, including text that atof reads as 0, gives one second; unset, the default
    // is 180 seconds.
    if (const char* text = std::getenv ("QUILLMERE_STRESS_SECONDS"))
        return juce::jmax (1.0, std::atof (text));
    return 180.0;
}

enum class Input { noise, silence, fullScale, denormals, nonFiniteBurst };

// Returns whether every sample written is finite. Only nonFiniteBurst can make it false, and a
// zero-length or zero-channel fill returns true.
bool fill (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, Input kind, juce::Random& random)
{
    bool finite = true;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            switch (kind)
            {
                case Input::noise: samples[i] = random.nextFloat() * 2.0f - 1.0f; break;
                case Input::silence: samples[i] = 0.0f; break;
                // A full-scale square wave flipping sign every 32 samples.
                case Input::fullScale: samples[i] = (i / 32) % 2 == 0 ? 1.0f : -1.0f; break;
                // Multiples of the smallest subnormal from 1 to 1000 times; even the largest is
                // still far below the smallest normal float.
                case Input::denormals: samples[i] = std::numeric_limits<float>::denorm_min() * (float) (1 + i % 1000); break;
                case Input::nonFiniteBurst:
                    samples[i] = i % 7 == 0 ? std::numeric_limits<float>::quiet_NaN()
                               : i % 7 == 1 ? std::numeric_limits<float>::infinity()
                               : i % 7 == 2 ? -std::numeric_limits<float>::infinity()
                                            : random.nextFloat() - 0.5f;
                    // Indices with i % 7 of 0, 1 or 2 hold NaN or ±infinity, so any block whose
                    // first sample is written marks the input non-finite.
                    finite = finite && (i % 7 > 2);
                    break;
            }
        }
    }
    return finite;
}

// Only the channels and samples handed in are checked, which the caller sets to the layout's
// output count.
bool allFinite (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

const NamedLayout allLayouts[] = { layouts::stereo, layouts::mono, layouts::monoToStereo,
                                   layouts::stereoToMono, layouts::inputDisabled, layouts::bothDisabled };

class Stress : public ::testing::TestWithParam<double>
{
};
} // namespace

TEST_P (Stress, AnyHostBehaviourAtThisRate)
{
    const double rate = GetParam();
    // At the default 180 seconds and 48000 Hz, this gives 8,640,000 samples per layout.
    const auto samplesPerLayout = (juce::int64) (secondsPerLayout() * rate);
    // Seeded by the rate, so each rate's run repeats exactly.
    juce::Random random ((juce::int64) rate);
    // One processor serves every layout in turn, so state carried across a re-layout and
    // re-prepare is exercised too.
    QuillMereAudioProcessor processor;
    juce::AudioBuffer<float> buffer (2, 8192);
    juce::MidiBuffer midi;
    juce::int64 processed = 0, nonFiniteBlocks = 0, blocks = 0;

    for (const auto& layout : allLayouts)
    {
        ASSERT_TRUE (applyLayout (processor, layout)) << layout.name;
        // nextInt(6) gives 0 to 5, so the shift yields 32, 64 and so on up to 1024.
        const int preparedBlockSize = 32 << random.nextInt (6); // 32 to 1024
        processor.prepareToPlay (rate, preparedBlockSize);
        // The buffer gets the wider side's channel count, which is 0 when both sides are disabled.
        const int channels = juce::jmax (layout.in.size(), layout.out.size());

        for (juce::int64 done = 0; done < samplesPerLayout;)
        {
            for (const auto* parameter : parameters::all)
                processor.parameterState.getParameter (parameter->id)->setValueNotifyingHost (random.nextFloat());

            // Mostly ordinary blocks; now and then empty or far larger than prepared.
            const int pick = random.nextInt (100);
            // A pick of 0 to 2 (3 in 100) gives an empty block, 3 to 9 any size up to 8192, and
            // the rest up to the prepared size.
            const int numSamples = pick < 3 ? 0 : pick < 10 ? random.nextInt (8193) : random.nextInt (preparedBlockSize + 1);
            // Below 60 the input is noise; otherwise it is one of the four other kinds, drawn
            // separately from the size.
            const auto kind = (Input) (pick < 60 ? 0 : 1 + random.nextInt (4));

            // Sizes stay within the 8192 samples allocated, so avoidReallocating keeps the same
            // storage.
            buffer.setSize (channels, numSamples, false, false, true);
            const bool finiteInput = fill (buffer, channels, numSamples, kind, random);
            processor.processBlock (buffer, midi);

            // Non-finite output after non-finite input is tolerated; only finite input is held to
            // finite output.
            if (finiteInput && ! allFinite (buffer, layout.out.size(), numSamples))
                FAIL() << layout.name << " at " << rate << " Hz: non-finite output from finite input after "
                       << processed << " samples";
            nonFiniteBlocks += finiteInput ? 0 : 1;
            done += numSamples;
            processed += numSamples;
            ++blocks;
        }
        // Resources are released before the next layout is applied, as a host does between
        // configurations.
        processor.releaseResources();
    }

    RecordProperty ("seconds_of_audio", juce::String ((double) processed / rate, 1).toStdString());
    std::cout << processed / rate << " s of audio at " << rate << " Hz in " << blocks << " blocks, "
              << nonFiniteBlocks << " with NaN/infinity bursts\n";
}

// Each instance is named after its rate, such as "44100Hz", covering 8000 to 384000 Hz.
INSTANTIATE_TEST_SUITE_P (SampleRates, Stress,
                          ::testing::Values (8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0),
                          [] (const auto& info) { return std::to_string ((int) info.param) + "Hz"; });
