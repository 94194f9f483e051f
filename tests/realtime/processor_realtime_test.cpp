// processBlock on the audio thread: no heap allocation and no lock, counted by
// replacing malloc, free, operator new/delete and pthread_mutex_lock.

#include "processor_parameters.h"
#include "audio_thread_watch.h"
#include "bus_layouts.h"

#include <gtest/gtest.h>

using audio_thread_watch::Watch;

// The watch is checked first against work known to allocate, free and lock, so that zero counts in
// the next test mean nothing happened rather than counters that see nothing. The vector object and
// its storage of 100 ints are two separate allocations and two frees.
TEST (AudioThreadWatch, SeesAllocationsAndLocks)
{
    juce::CriticalSection lock;
    Watch watch;
    auto* numbers = new std::vector<int> (100);
    delete numbers;
    {
        const juce::ScopedLock scoped (lock);
    }
    EXPECT_GE (watch.counts().allocations, 2);
    EXPECT_GE (watch.counts().frees, 2);
    EXPECT_GE (watch.counts().locks, 1);
}

TEST (ProcessorRealtime, ProcessBlockNeitherAllocatesNorLocks)
{
    // Each layout gets a fresh processor, so state from one layout cannot carry into the next.
    const NamedLayout cases[] = { layouts::stereo, layouts::monoToStereo, layouts::stereoToMono };

    for (const auto& c : cases)
    {
        QuillMereAudioProcessor processor;
        ASSERT_TRUE (applyLayout (processor, c)) << c.name;
        processor.prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 2048);
        juce::MidiBuffer midi;
        juce::Random random (1);
        long allocations = 0, locks = 0;

        for (int block = 0; block < 3000; ++block)
        {
            // Automation arrives between blocks, from the host's side.
            auto* parameter = processor.parameterState.getParameter (parameters::all[(size_t) block % parameters::all.size()]->id);
            parameter->setValueNotifyingHost (random.nextFloat());

            // Every fiftieth block is 2048 samples, four times the 512 prepared; the others are
            // drawn from 0 to 512, so empty blocks occur too.
            const int numSamples = block % 50 == 0 ? 2048 : random.nextInt (513); // now and then more than prepared
            // The buffer was allocated at 2048 samples and avoidReallocating is set, so shrinking
            // and regrowing stays inside that storage.
            buffer.setSize (2, numSamples, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < numSamples; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);

            // The watch covers processBlock alone, so the automation and buffer filling above are
            // not counted.
            Watch watch;
            processor.processBlock (buffer, midi);
            allocations += watch.counts().allocations;
            locks += watch.counts().locks;
        }

        EXPECT_EQ (allocations, 0) << c.name;
        EXPECT_EQ (locks, 0) << c.name;
    }
}
