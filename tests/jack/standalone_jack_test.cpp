// The Standalone on JACK, for real: jackd with its dummy backend, the built
// Standalone under the X server with JACK chosen in its saved settings, and
// this test as a JACK client that plays a known signal into the Standalone's
// inputs and records its outputs. Every process the test starts, it stops.

#include "standalone_support.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
using namespace standalone_test;

class StandaloneOnJack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = juce::File::createTempFile ("quillmere-jack-home");
        ASSERT_TRUE (home.getChildFile (".config").createDirectory());
        server = "quillmere-test-" + std::to_string (getpid());
        environment = { "HOME=" + home.getFullPathName().toStdString(), "JACK_DEFAULT_SERVER=" + server,
                        "JACK_NO_AUDIO_RESERVATION=1" };
        setenv ("JACK_DEFAULT_SERVER", server.c_str(), 1);
    }

    void TearDown() override
    {
        home.deleteRecursively();
        unsetenv ("JACK_DEFAULT_SERVER");
    }

    void saveSettings (float entropy) { ASSERT_TRUE (saveStandaloneSettings (home, entropy)); }

    std::unique_ptr<Spawned> startJack()
    {
        auto jack = std::make_unique<Spawned> (std::vector<std::string> { JACKD, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", std::to_string (period) }, environment);
        const bool up = waitFor ([] {
            if (auto* c = jack_client_open ("quillmere-test-wait", JackNoStartServer, nullptr))
            {
                jack_client_close (c);
                return true;
            }
            return false;
        }, 10s);
        return up ? std::move (jack) : nullptr;
    }

    std::unique_ptr<Spawned> startStandalone() { return std::make_unique<Spawned> (std::vector<std::string> { QUILLMERE_STANDALONE }, environment); }

    // Plays through the Standalone at this Entropy; the probe holds the recording.
    std::unique_ptr<Probe> playThrough (float entropy)
    {
        saveSettings (entropy);
        auto standalone = startStandalone();
        auto probe = std::make_unique<Probe> ("quillmere-test-probe");
        EXPECT_NE (probe->client, nullptr);
        if (probe->client == nullptr)
            return nullptr;
        EXPECT_TRUE (waitFor ([&] { return hasPorts (probe->client, "^QuillMere:out_2$"); }, 30s)) << "the Standalone's JACK ports appear";
        EXPECT_TRUE (waitFor ([&] { return probe->connectTo ("QuillMere"); }, 10s)) << "the Standalone's JACK client becomes active";
        std::this_thread::sleep_for (500ms);
        probe->record();
        EXPECT_TRUE (waitFor ([&] { return probe->full(); }, 20s));
        EXPECT_TRUE (standalone->running()) << "the Standalone still runs";
        standalone->stop();
        return probe;
    }

    // Long periods leave an unprivileged client on a loaded machine time to
    // finish each cycle; the loop through the Standalone delays a few of them.
    static constexpr int period = 1024;
    static constexpr int maxDelay = 4 * period;

    juce::File home;
    std::string server;
    std::vector<std::string> environment;
};
} // namespace

TEST_F (StandaloneOnJack, PassesAudioThroughAtEntropyZeroAndChangesItAtOne)
{
    const auto jack = startJack();
    ASSERT_NE (jack, nullptr) << "jackd (dummy backend) did not start";

    const auto clean = playThrough (0.0f);
    ASSERT_NE (clean, nullptr);
    const auto cleanShare = clean->shareOfExactCopy (maxDelay);
    EXPECT_GE (cleanShare, 0.8) << "at Entropy 0 the recording is the played signal, a few JACK periods late";

    const auto grainy = playThrough (1.0f);
    ASSERT_NE (grainy, nullptr);
    const auto grainyShare = grainy->shareOfExactCopy (maxDelay);
    EXPECT_LE (grainyShare, 0.2) << "at Entropy 1 the signal changes";
    EXPECT_FALSE (grainy->silent());
    std::printf ("frames passed through exactly: %.4f at Entropy 0, %.4f at Entropy 1\n", cleanShare, grainyShare);
}

TEST_F (StandaloneOnJack, RunsWithoutAJackServer)
{
    saveSettings (0.0f);
    const auto standalone = startStandalone();
    std::this_thread::sleep_for (4s);
    EXPECT_TRUE (standalone->running()) << "the Standalone keeps running with JACK chosen but no server";
}
