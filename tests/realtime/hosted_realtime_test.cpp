// The built VST3 hosted as a DAW hosts it. JUCE 7.0.5's own VST3 layers do
// some allocating and locking per block (the plug-in wrapper copies a channel
// mapping and takes its callback lock; the host locks its event lists). With
// the wrapper's bypass on, our processBlock does not run at all, so the
// bypassed counts are the framework's alone: processing must add nothing.

#include "audio_thread_watch.h"
#include "plugin_loader.h"

#include <gtest/gtest.h>

using audio_thread_watch::Watch;

namespace
{
struct BlockCounts
{
    long allocations;
    long locks;
    bool operator== (const BlockCounts& other) const { return allocations == other.allocations && locks == other.locks; }
};

std::vector<BlockCounts> countPerBlock (bool bypassed, juce::String& error)
{
    quillmere::host::PluginLoader loader;
    auto plugin = loader.load (juce::File (QUILLMERE_VST3_BUNDLE), 48000.0, 512, error);
    if (plugin == nullptr)
        return {};
    plugin->getBypassParameter()->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
    plugin->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (2);
    const auto& parameters = plugin->getParameters();
    std::vector<BlockCounts> counts;

    for (int block = 0; block < 2000; ++block)
    {
        // Automation arrives between blocks, from the host's side.
        parameters[block % 4]->setValueNotifyingHost (random.nextFloat());

        const int numSamples = 1 + random.nextInt (512);
        buffer.setSize (2, numSamples, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);

        Watch watch;
        plugin->processBlock (buffer, midi);
        counts.push_back ({ watch.counts().allocations, watch.counts().locks });
    }

    plugin->releaseResources();
    return counts;
}
} // namespace

TEST (HostedRealtime, ProcessingAddsNoAllocationOrLockToTheFrameworksOwn)
{
    juce::String error;
    const auto framework = countPerBlock (true, error);
    ASSERT_FALSE (framework.empty()) << error;
    const auto processing = countPerBlock (false, error);
    ASSERT_EQ (processing.size(), framework.size());

    // The host's buffers grow during the first blocks; from then on every
    // block must cost exactly what the bypassed one did.
    long frameworkAllocations = 0, frameworkLocks = 0;
    for (size_t block = 10; block < framework.size(); ++block)
    {
        ASSERT_EQ (processing[block], framework[block])
            << "block " << block << ": " << processing[block].allocations << " allocations and " << processing[block].locks
            << " locks while processing, " << framework[block].allocations << " and " << framework[block].locks << " bypassed";
        frameworkAllocations += framework[block].allocations;
        frameworkLocks += framework[block].locks;
    }

    const auto blocks = (double) (framework.size() - 10);
    RecordProperty ("framework_allocations_per_block", juce::String (frameworkAllocations / blocks, 2).toStdString());
    RecordProperty ("framework_locks_per_block", juce::String (frameworkLocks / blocks, 2).toStdString());
    std::cout << "JUCE's VST3 layers per block: " << frameworkAllocations / blocks << " allocations, "
              << frameworkLocks / blocks << " locks (the same with and without processing)\n";
}
