// The Standalone on PipeWire's JACK, for real, started as the desktop starts
// it: without pw-jack, with jackd's "system" saved as its JACK device. The
// test runs a PipeWire daemon of its own (a private runtime folder, no
// session manager) with a sound card on ALSA's null device, a sink with
// playback and monitor ports and a source with capture ports, both called
// "Test Card" as a desktop's card is, and looks at the Standalone through a
// JACK client of PipeWire's libjack (this program links it). Every process
// the test starts, it stops.

#include "standalone_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>

namespace
{
using namespace standalone_test;

// A card's microphone: how many channels, and what PipeWire calls its ports.
struct Card
{
    const char* name;
    int microphoneChannels;
    std::set<std::string> capturePorts;
    bool playThrough; // and play a signal through the Standalone at Entropy 0
};

void PrintTo (const Card& card, std::ostream* out) { *out << card.name; }

const std::set<std::string> playbackPorts { "Test Card:playback_FL", "Test Card:playback_FR" };

// A PipeWire daemon with nothing but what the test needs: the dummy driver
// for JACK clients, and the card in the DSP port layout a session manager
// would give it, monitor ports included.
std::string pipeWireConfig (int microphoneChannels)
{
    auto card = [] (const char* factory, const char* node, const char* mediaClass, const char* direction,
                    bool monitor, int channels) {
        const std::string positions = channels == 1 ? "[ MONO ]" : "[ FL FR ]";
        return std::string ("    { factory = adapter args = {\n")
               + "        factory.name = " + factory + " node.name = " + node + " node.description = \"Test Card\"\n"
               + "        media.class = " + mediaClass + " api.alsa.path = \"null\"\n"
               + "        audio.channels = " + std::to_string (channels) + " audio.rate = 48000 audio.position = " + positions + "\n"
               + "        node.param.PortConfig = { direction = " + direction + " mode = dsp monitor = " + (monitor ? "true" : "false")
               + " format = { mediaType = audio mediaSubtype = raw format = F32P rate = 48000 channels = "
               + std::to_string (channels) + " position = " + positions + " } } } }\n";
    };
    std::string config = R"(context.properties = {
    core.daemon = true
    core.name = pipewire-0
    support.dbus = false
    default.clock.rate = 48000
    default.clock.quantum = 1024
    default.clock.min-quantum = 1024
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    api.alsa.* = alsa/libspa-alsa
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
]
context.objects = [
    { factory = metadata args = { metadata.name = default } }
    { factory = spa-node-factory args = { factory.name = support.node.driver node.name = Dummy-Driver node.group = pipewire.dummy priority.driver = 20000 } }
)";
    config += card ("api.alsa.pcm.sink", "test-card-playback", "Audio/Sink", "Input", true, 2);
    if (microphoneChannels > 0)
        config += card ("api.alsa.pcm.source", "test-card-capture", "Audio/Source", "Output", false, microphoneChannels);
    return config + "]\n";
}

// The names of the windows on the X screen.
std::string windowNames()
{
    std::string names;
    if (FILE* pipe = popen ("xwininfo -root -tree 2>/dev/null", "r"))
    {
        char buffer[4096];
        for (size_t n; (n = fread (buffer, 1, sizeof (buffer), pipe)) > 0;)
            names.append (buffer, n);
        pclose (pipe);
    }
    return names;
}

bool windowShown (const std::string& title) { return windowNames().find ("\"" + title + "\"") != std::string::npos; }

// The ports connected to the ports matching this pattern.
std::set<std::string> peersOf (jack_client_t* client, const char* pattern)
{
    std::set<std::string> peers;
    if (const char** ports = jack_get_ports (client, pattern, nullptr, 0))
    {
        for (const char** port = ports; *port != nullptr; ++port)
            if (const char** connections = jack_port_get_all_connections (client, jack_port_by_name (client, *port)))
            {
                for (const char** peer = connections; *peer != nullptr; ++peer)
                    peers.insert (*peer);
                jack_free (connections);
            }
        jack_free (ports);
    }
    return peers;
}

std::string listed (const std::set<std::string>& ports)
{
    std::string text;
    for (const auto& port : ports)
        text += (text.empty() ? "" : ", ") + port;
    return "{" + text + "}";
}

// A folder of the test's own holding PipeWire's runtime folder, its
// configuration and logs, and the Standalone's home; the test's process
// reaches PipeWire through it, as the Standalone does.
class WithPipeWire
{
protected:
    void startPipeWire (int microphoneChannels)
    {
        folder = juce::File::createTempFile ("quillmere-pipewire");
        ASSERT_TRUE (folder.getChildFile ("run").createDirectory());
        ASSERT_EQ (chmod (runtime().c_str(), 0700), 0);
        ASSERT_TRUE (folder.getChildFile ("pipewire.conf").replaceWithText (pipeWireConfig (microphoneChannels)));
        for (const char* name : { "XDG_RUNTIME_DIR", "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE" })
        {
            const char* value = std::getenv (name);
            savedEnvironment.emplace_back (name, value != nullptr ? std::optional<std::string> (value) : std::nullopt);
        }
        setenv ("XDG_RUNTIME_DIR", runtime().c_str(), 1);
        setenv ("PIPEWIRE_RUNTIME_DIR", runtime().c_str(), 1);
        unsetenv ("PIPEWIRE_REMOTE");

        pipeWire = std::make_unique<Spawned> (std::vector<std::string> { PIPEWIRE, "-c", path ("pipewire.conf") },
                                              std::vector<std::string> { "XDG_RUNTIME_DIR=" + runtime(), "PIPEWIRE_RUNTIME_DIR=" + runtime(), "PIPEWIRE_REMOTE" },
                                              path ("pipewire.log"));
        probe = std::make_unique<Probe> ("quillmere-test-probe");
        ASSERT_TRUE (waitFor ([this] {
            if (probe->client == nullptr)
                probe = std::make_unique<Probe> ("quillmere-test-probe");
            return probe->client != nullptr && hasPorts (probe->client, "^Test Card:playback_FR$");
        }, 10s)) << "PipeWire started with the test's card:\n" << juce::File (path ("pipewire.log")).loadFileAsString();
    }

    void stopPipeWire()
    {
        probe = nullptr;
        pipeWire = nullptr;
        for (const auto& [name, value] : savedEnvironment)
            if (value)
                setenv (name.c_str(), value->c_str(), 1);
            else
                unsetenv (name.c_str());
        savedEnvironment.clear();
        folder.deleteRecursively();
    }

    // The Standalone as the desktop starts it (no pw-jack, no jackd of its
    // user), with the test's PipeWire as this user's and jackd's "system"
    // saved as its device; extra variables on top.
    std::unique_ptr<Spawned> startStandalone (float entropy, const std::vector<std::string>& extra = {})
    {
        const auto home = folder.getChildFile ("home");
        EXPECT_TRUE (saveStandaloneSettings (home, entropy));
        std::vector<std::string> environment { "HOME=" + home.getFullPathName().toStdString(), "XDG_RUNTIME_DIR=" + runtime(),
                                               "PIPEWIRE_RUNTIME_DIR=" + runtime(), "PIPEWIRE_REMOTE", "LD_LIBRARY_PATH", "LD_PRELOAD",
                                               "JACK_DEFAULT_SERVER=" + jackServer, "JACK_NO_AUDIO_RESERVATION=1" };
        environment.insert (environment.end(), extra.begin(), extra.end());
        return std::make_unique<Spawned> (std::vector<std::string> { QUILLMERE_STANDALONE }, environment, path ("standalone.log"));
    }

    std::string standaloneLog() const { return juce::File (path ("standalone.log")).loadFileAsString().toStdString(); }

    std::string path (const char* name) const { return folder.getChildFile (name).getFullPathName().toStdString(); }
    std::string runtime() const { return path ("run"); }

    // No jackd of the test's runs under this name unless a test starts one.
    const std::string jackServer = "quillmere-pipewire-test-" + std::to_string (getpid());

    juce::File folder;
    std::unique_ptr<Spawned> pipeWire;
    std::unique_ptr<Probe> probe; // PipeWire's JACK, as the test's client
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment;
};

class StandaloneOnPipeWire : public WithPipeWire, public ::testing::TestWithParam<Card>
{
protected:
    void SetUp() override { startPipeWire (GetParam().microphoneChannels); }
    void TearDown() override { stopPipeWire(); }
};

// Long periods leave an unprivileged client on a loaded machine time to
// finish each cycle; the loop through the Standalone delays a few of them.
constexpr int period = 1024;
constexpr int maxDelay = 4 * period;
} // namespace

// The saved device is missing, and JUCE's own fallback, the first client
// with ports, would be the card with its monitor ports: both inputs on the
// monitors without a microphone, the second one with a mono microphone.
TEST_P (StandaloneOnPipeWire, ReachesPipeWireAndConnectsTheCardsCaptureAndPlaybackPorts)
{
    const auto& card = GetParam();
    const auto standalone = startStandalone (0.0f);
    auto* client = probe->client;
    ASSERT_TRUE (waitFor ([&] { return hasPorts (client, "^QuillMere:out_2$"); }, 30s))
        << "the Standalone's JACK ports appear on PipeWire, without pw-jack\n" << standaloneLog();
    ASSERT_TRUE (waitFor ([&] { return peersOf (client, "^QuillMere:out_") == playbackPorts; }, 10s))
        << "the outputs go to the card's playback ports, not to " << listed (peersOf (client, "^QuillMere:out_"));

    const auto inputs = peersOf (client, "^QuillMere:in_");
    EXPECT_EQ (inputs, card.capturePorts) << "the inputs listen to the card's capture ports and nothing else";
    for (const auto& port : inputs)
        EXPECT_EQ (port.find (":monitor_"), std::string::npos) << "an input listens to the monitor port " << port;

    EXPECT_NE (standaloneLog().find ("The saved JACK input \"system\" and output \"system\" cannot be found"), std::string::npos)
        << "stderr tells what was chosen:\n" << standaloneLog();
    EXPECT_TRUE (waitFor ([] { return windowShown ("QuillMere: JACK devices"); }, 10s)) << "the window tells it too";

    if (card.playThrough)
    {
        // Silence from the null device's capture ports, plus the probe's signal.
        ASSERT_TRUE (waitFor ([&] { return probe->connectTo ("QuillMere"); }, 10s));
        std::this_thread::sleep_for (500ms);
        probe->record();
        ASSERT_TRUE (waitFor ([&] { return probe->full(); }, 20s));
        const auto share = probe->shareOfExactCopy (maxDelay);
        EXPECT_GE (share, 0.8) << "at Entropy 0 the recording is the played signal, a few periods late";
        EXPECT_FALSE (probe->silent());
        std::printf ("frames passed through exactly: %.4f\n", share);
    }
    EXPECT_TRUE (standalone->running()) << "the Standalone still runs";
}

INSTANTIATE_TEST_SUITE_P (Cards, StandaloneOnPipeWire,
    ::testing::Values (
        Card { "StereoMicrophone", 2, { "Test Card:capture_FL", "Test Card:capture_FR" }, true },
        Card { "MonoMicrophone", 1, { "Test Card:capture_MONO" }, false },
        Card { "NoMicrophone", 0, {}, false }),
    [] (const ::testing::TestParamInfo<Card>& info) { return std::string (info.param.name); });

namespace
{
// Which JACK the Standalone reaches beside PipeWire: jackd's when jackd runs,
// and whichever libjack the user's LD_LIBRARY_PATH gives (pw-jack's way).
struct Choice
{
    const char* name;
    bool jackdRuns;
    const char* libraryPath; // LD_LIBRARY_PATH, or none
    bool onPipeWire, onJackd;
};

void PrintTo (const Choice& choice, std::ostream* out) { *out << choice.name; }

class StandaloneJackChoice : public WithPipeWire, public ::testing::TestWithParam<Choice>
{
protected:
    void SetUp() override { startPipeWire (2); }
    void TearDown() override { stopPipeWire(); }

    // The ports jackd's own jack_lsp lists on the test's jackd.
    std::string jackdPorts() const
    {
        std::string ports;
        const auto command = "JACK_DEFAULT_SERVER=" + jackServer + " JACK_NO_START_SERVER=1 " JACK_LSP " 2>/dev/null";
        if (FILE* pipe = popen (command.c_str(), "r"))
        {
            char buffer[4096];
            for (size_t n; (n = fread (buffer, 1, sizeof (buffer), pipe)) > 0;)
                ports.append (buffer, n);
            pclose (pipe);
        }
        return ports;
    }
};
} // namespace

TEST_P (StandaloneJackChoice, ReachesTheJackItShould)
{
    const auto& choice = GetParam();
    std::unique_ptr<Spawned> jackd;
    if (choice.jackdRuns)
    {
        jackd = std::make_unique<Spawned> (std::vector<std::string> { JACKD, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", std::to_string (period) },
                                           std::vector<std::string> { "JACK_DEFAULT_SERVER=" + jackServer, "JACK_NO_AUDIO_RESERVATION=1" },
                                           path ("jackd.log"));
        ASSERT_TRUE (waitFor ([this] { return jackdPorts().find ("system:playback_1") != std::string::npos; }, 10s)) << "jackd (dummy backend) started";
    }

    std::vector<std::string> extra;
    if (choice.libraryPath != nullptr)
        extra.push_back (std::string ("LD_LIBRARY_PATH=") + choice.libraryPath);
    const auto standalone = startStandalone (0.0f, extra);

    // The window opens once the audio devices are open.
    ASSERT_TRUE (waitFor ([] { return windowShown ("QuillMere"); }, 30s)) << standaloneLog();
    if (choice.onJackd)
    {
        EXPECT_TRUE (waitFor ([this] { return jackdPorts().find ("QuillMere:out_2") != std::string::npos; }, 10s)) << standaloneLog();
    }
    if (choice.onPipeWire)
    {
        EXPECT_TRUE (waitFor ([this] { return hasPorts (probe->client, "^QuillMere:out_2$"); }, 10s)) << standaloneLog();
    }
    EXPECT_EQ (jackdPorts().find ("QuillMere:") != std::string::npos, choice.onJackd) << "on jackd";
    EXPECT_EQ (hasPorts (probe->client, "^QuillMere:"), choice.onPipeWire) << "on PipeWire";
    EXPECT_TRUE (standalone->running());
}

INSTANTIATE_TEST_SUITE_P (Servers, StandaloneJackChoice,
    ::testing::Values (
        Choice { "JackdRunsToo", true, nullptr, false, true },
        Choice { "PwJackBesideJackd", true, "/usr/${LIB}/pipewire-0.3/jack", true, false },
        Choice { "LibraryPathToJackd2sLibjack", false, JACK_LIBDIR, false, false }),
    [] (const ::testing::TestParamInfo<Choice>& info) { return std::string (info.param.name); });
