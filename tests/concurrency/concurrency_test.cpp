// The threads of a real session at once, for ThreadSanitizer: the audio thread
// processes blocks, a host thread saves and loads state and automates the
// parameters, and the message thread opens, animates, paints and closes the
// window. Any data race is reported by the sanitizer and fails the test.

#include "processor_parameters.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
// On the message thread: opens and closes the window, ticking and painting it
// while it is open, until it has opened enough windows and the other threads
// have done enough work (or a generous time has passed), then ends the
// dispatch loop. Counting work, not time, keeps a slow machine from failing.
class WindowCycler : private juce::Timer
{
public:
    WindowCycler (QuillMereAudioProcessor& p, std::function<bool()> othersDone)
        : processor (p), othersAreDone (std::move (othersDone)), endTime (juce::Time::getMillisecondCounter() + 120000)
    {
        startTimer (5);
    }

    static constexpr int windowsWanted = 20;

    ~WindowCycler() override { closeWindow(); }

    int windowsOpened = 0;

private:
    void timerCallback() override
    {
        if ((windowsOpened >= windowsWanted && othersAreDone()) || juce::Time::getMillisecondCounter() > endTime)
        {
            stopTimer();
            closeWindow();
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }

        if (editor == nullptr)
        {
            editor.reset (processor.createEditorIfNeeded());
            ++windowsOpened;
        }
        else if (++ticks % 8 == 0)
        {
            closeWindow();
        }
        else
        {
            dynamic_cast<QuillMereAudioProcessorEditor&> (*editor).timerCallback();
            editor->createComponentSnapshot (editor->getLocalBounds());
        }
    }

    void closeWindow()
    {
        if (editor != nullptr)
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    QuillMereAudioProcessor& processor;
    std::function<bool()> othersAreDone;
    juce::uint32 endTime;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    int ticks = 0;
};
} // namespace

TEST (Concurrency, AudioHostAndWindowThreadsTogether)
{
    QuillMereAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 }, stateRoundTrips { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (1);
        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    std::thread host ([&] {
        juce::Random random (2);
        while (running)
        {
            for (const auto* parameter : parameters::all)
                processor.parameterState.getParameter (parameter->id)->setValueNotifyingHost (random.nextFloat());
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (state.getData(), (int) state.getSize());
            ++stateRoundTrips;
        }
    });

    int windowsOpened = 0;
    {
        WindowCycler cycler (processor, [&] { return blocks > 1000 && stateRoundTrips > 200; });
        juce::MessageManager::getInstance()->runDispatchLoop();
        windowsOpened = cycler.windowsOpened;
    }

    running = false;
    audio.join();
    host.join();

    EXPECT_GT (blocks.load(), 1000);
    EXPECT_GT (stateRoundTrips.load(), 200);
    EXPECT_GE (windowsOpened, WindowCycler::windowsWanted);
    std::cout << blocks << " blocks, " << stateRoundTrips << " state round trips, " << windowsOpened << " windows opened\n";
}
