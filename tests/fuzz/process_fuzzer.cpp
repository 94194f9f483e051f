// libFuzzer target: bytes as a session: sample rates, bus layouts, automation
// values, block sizes and raw sample bits (NaN, infinity and denormals too)
// fed to the processor. No crash, and finite input must give finite output.
// Sums of grains overflow a float only for samples beyond about 1e36: input
// louder than loudestSignal is no longer audio, so after it the output may
// overflow until the next prepare clears the buffer.

#include "processor_parameters.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const double rates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0, 1.0, 0.0, -48000.0 };
const juce::AudioChannelSet sets[] = { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() };
constexpr float loudestSignal = 1.0e30f;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Shut JUCE down from atexit, before its own statics are destroyed. A first
    // processor brings those statics (the timer thread's list among them) to
    // life before the handler is registered, so they outlive it.
    juce::initialiseJuce_GUI();
    {
        QuillMereAudioProcessor first;
        first.prepareToPlay (48000.0, 512);
    }
    std::atexit ([] { juce::shutdownJuce_GUI(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzedDataProvider input (data, size);
    QuillMereAudioProcessor processor;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input.PickValueInArray (sets));
    layout.outputBuses.add (input.PickValueInArray (sets));
    if (! processor.setBusesLayout (layout))
        return 0;
    const int channels = juce::jmax (layout.inputBuses[0].size(), layout.outputBuses[0].size());
    processor.prepareToPlay (input.PickValueInArray (rates), input.ConsumeIntegralInRange (0, 4096));

    juce::AudioBuffer<float> buffer (channels, 4096);
    juce::MidiBuffer midi;
    bool overloaded = false;

    for (int step = 0; step < 64 && input.remaining_bytes() > 0; ++step)
    {
        switch (input.ConsumeIntegralInRange (0, 3))
        {
            case 0:
                processor.parameterState.getParameter (input.PickValueInArray (parameters::all)->id)
                    ->setValueNotifyingHost (input.ConsumeFloatingPointInRange (0.0f, 1.0f));
                break;

            case 1:
                processor.releaseResources();
                processor.prepareToPlay (input.PickValueInArray (rates), input.ConsumeIntegralInRange (0, 4096));
                overloaded = false;
                break;

            default:
            {
                const int numSamples = input.ConsumeIntegralInRange (0, 4096);
                buffer.setSize (channels, numSamples, false, false, true);
                bool finite = true;
                for (int ch = 0; ch < channels; ++ch)
                {
                    for (int i = 0; i < numSamples; ++i)
                    {
                        // Raw bits where the data lasts, then a repeating ramp.
                        float sample = (float) (i % 64) / 64.0f - 0.5f;
                        if (input.remaining_bytes() >= 4)
                        {
                            const auto bits = input.ConsumeIntegral<uint32_t>();
                            std::memcpy (&sample, &bits, sizeof (sample));
                        }
                        finite = finite && std::isfinite (sample);
                        overloaded = overloaded || (std::isfinite (sample) && std::abs (sample) > loudestSignal);
                        buffer.setSample (ch, i, sample);
                    }
                }

                processor.processBlock (buffer, midi);

                if (finite && ! overloaded)
                    for (int ch = 0; ch < layout.outputBuses[0].size(); ++ch)
                        for (int i = 0; i < numSamples; ++i)
                            if (! std::isfinite (buffer.getSample (ch, i)))
                            {
                                std::fprintf (stderr, "process fuzzer: non-finite output from finite input\n");
                                std::abort();
                            }
                break;
            }
        }
    }
    return 0;
}
