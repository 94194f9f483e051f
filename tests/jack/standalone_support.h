#pragma once

// What the tests of the Standalone on a JACK server share: starting and
// stopping programs, waiting, the saved settings that choose JACK, and a
// JACK client of the test's own that plays a known signal and records.
// The test program links the libjack of the server it tests (jackd2's, or
// PipeWire's).

#include "saved_state.h"

#include <juce_core/juce_core.h>

#include <jack/jack.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace standalone_test
{
using namespace std::chrono_literals;

// A program started by the test and stopped (SIGTERM, then SIGKILL) when the
// test is done with it, whatever happens in between.
class Spawned
{
public:
    // extraEnvironment: NAME=VALUE sets a variable, NAME alone removes it.
    // stderr goes to stderrFile when one is given, else to the test's own.
    Spawned (const std::vector<std::string>& command, const std::vector<std::string>& extraEnvironment,
             const std::string& stderrFile = {})
    {
        // This process's environment with the extra variables in place of any of the same name.
        auto nameOf = [] (const std::string& entry) { return entry.substr (0, entry.find ('=')); };
        std::vector<std::string> environment;
        for (const auto& extra : extraEnvironment)
            if (extra.find ('=') != std::string::npos)
                environment.push_back (extra);
        for (char** e = environ; *e != nullptr; ++e)
            if (std::none_of (extraEnvironment.begin(), extraEnvironment.end(),
                              [&] (const std::string& extra) { return nameOf (extra) == nameOf (*e); }))
                environment.emplace_back (*e);

        std::vector<char*> argv, envp;
        for (const auto& a : command)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
        for (const auto& e : environment)
            envp.push_back (const_cast<char*> (e.c_str()));
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (! stderrFile.empty())
            posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~Spawned() { stop(); }

    bool running()
    {
        if (pid <= 0)
            return false;
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
        {
            pid = -1;
            return false;
        }
        return true;
    }

    void stop()
    {
        if (! running())
            return;
        kill (pid, SIGTERM);
        for (int i = 0; i < 50 && running(); ++i)
            std::this_thread::sleep_for (100ms);
        if (running())
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
        pid = -1;
    }

private:
    pid_t pid = -1;
};

template <typename Condition>
inline bool waitFor (Condition&& condition, std::chrono::milliseconds limit)
{
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (100ms);
    }
    return condition();
}

// What this test plays: the same noise for the same frame, on each channel.
inline float signalAt (std::int64_t frame, int channel)
{
    auto x = (std::uint32_t) (frame * 2 + channel) * 2654435761u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return ((float) (x & 0xffffff) / (float) 0x1000000 - 0.5f) * 0.8f;
}

// A JACK client of this test: plays signalAt into the Standalone's inputs
// and records what comes out of its outputs, frame by frame.
class Probe
{
public:
    explicit Probe (const char* name)
    {
        client = jack_client_open (name, JackNoStartServer, nullptr);
        if (client == nullptr)
            return;
        for (int ch = 0; ch < 2; ++ch)
        {
            outputs[ch] = jack_port_register (client, ("out_" + std::to_string (ch + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            inputs[ch] = jack_port_register (client, ("in_" + std::to_string (ch + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            recorded[ch].resize ((size_t) jack_get_sample_rate (client) * 4);
        }
        jack_set_process_callback (client, process, this);
        jack_activate (client);
    }

    ~Probe()
    {
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }

    // Connects both ways; ports already connected count as connected, so
    // this can be retried until the other client has become active.
    bool connectTo (const std::string& other)
    {
        auto connect = [this] (const std::string& from, const std::string& to) {
            const int result = jack_connect (client, from.c_str(), to.c_str());
            return result == 0 || result == EEXIST;
        };
        bool connected = true;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto number = std::to_string (ch + 1);
            connected = connect (jack_port_name (outputs[ch]), other + ":in_" + number) && connected;
            connected = connect (other + ":out_" + number, jack_port_name (inputs[ch])) && connected;
        }
        return connected;
    }

    // Records from now on until the recording is full.
    void record() { recordFrom = played.load(); }
    bool full() const { return recordedFrames.load() >= recorded[0].size(); }

    // The share of recorded frames (both channels) that are exactly the
    // played signal, at the delay (0 to maxDelay frames) where most of them
    // are. A whole share means a perfect copy; an xrun on a loaded machine
    // costs the periods it hits, not the verdict.
    double shareOfExactCopy (int maxDelay) const
    {
        auto matches = [this, maxDelay] (int delay, size_t step) {
            size_t count = 0;
            for (size_t i = (size_t) maxDelay; i < recorded[0].size(); i += step)
                count += recorded[0][i] == signalAt ((std::int64_t) (recordFrom + i) - delay, 0)
                         && recorded[1][i] == signalAt ((std::int64_t) (recordFrom + i) - delay, 1);
            return count;
        };
        // A sparse look at every delay finds the one; a full count measures it.
        int best = 0;
        size_t bestCount = 0;
        for (int delay = 0; delay <= maxDelay; ++delay)
            if (const auto count = matches (delay, 61); count > bestCount)
                bestCount = count, best = delay;
        return (double) matches (best, 1) / (double) (recorded[0].size() - (size_t) maxDelay);
    }

    bool silent() const
    {
        for (const auto& channel : recorded)
            for (const float s : channel)
                if (s != 0.0f)
                    return false;
        return true;
    }

    jack_client_t* client = nullptr;

private:
    static int process (jack_nframes_t numFrames, void* arg)
    {
        auto& self = *static_cast<Probe*> (arg);
        const auto start = self.played.load();
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (self.outputs[ch], numFrames));
            const auto* in = static_cast<const float*> (jack_port_get_buffer (self.inputs[ch], numFrames));
            for (jack_nframes_t i = 0; i < numFrames; ++i)
            {
                out[i] = signalAt ((std::int64_t) (start + i), ch);
                const auto at = start + i;
                if (self.recordFrom >= 0 && at >= (std::uint64_t) self.recordFrom && at - (std::uint64_t) self.recordFrom < self.recorded[ch].size())
                    self.recorded[ch][at - (std::uint64_t) self.recordFrom] = in[i];
            }
        }
        self.played = start + numFrames;
        if (self.recordFrom >= 0)
            self.recordedFrames = std::min ((std::uint64_t) self.recorded[0].size(), self.played - (std::uint64_t) self.recordFrom);
        return 0;
    }

    jack_port_t* outputs[2] {};
    jack_port_t* inputs[2] {};
    std::vector<float> recorded[2];
    std::atomic<std::uint64_t> played { 0 };
    std::atomic<std::int64_t> recordFrom { -1 };
    std::atomic<std::uint64_t> recordedFrames { 0 };
};

// Settings in this home folder that choose JACK's "system" client (jackd's)
// for both directions, leave the input unmuted, and give the plug-in this
// Entropy.
inline bool saveStandaloneSettings (const juce::File& home, float entropy)
{
    const std::string xml = "<Parameters><PARAM id=\"entropy\" value=\"" + std::to_string (entropy) + "\"/></Parameters>";
    const auto state = savedState (xml);
    juce::XmlElement properties ("PROPERTIES");
    auto* audio = properties.createNewChildElement ("VALUE");
    audio->setAttribute ("name", "audioSetup");
    auto* setup = audio->createNewChildElement ("DEVICESETUP");
    setup->setAttribute ("deviceType", "JACK");
    setup->setAttribute ("audioOutputDeviceName", "system");
    setup->setAttribute ("audioInputDeviceName", "system");
    setup->setAttribute ("audioDeviceInChans", "11");
    setup->setAttribute ("audioDeviceOutChans", "11");
    auto* mute = properties.createNewChildElement ("VALUE");
    mute->setAttribute ("name", "shouldMuteInput");
    mute->setAttribute ("val", "0");
    auto* filter = properties.createNewChildElement ("VALUE");
    filter->setAttribute ("name", "filterState");
    filter->setAttribute ("val", state.toBase64Encoding());
    return home.getChildFile (".config").createDirectory() && properties.writeTo (home.getChildFile (".config/QuillMere.settings"));
}

// Whether the server lists a port whose name matches this pattern.
inline bool hasPorts (jack_client_t* client, const char* pattern)
{
    const char** ports = jack_get_ports (client, pattern, nullptr, 0);
    const bool found = ports != nullptr && ports[0] != nullptr;
    jack_free (ports);
    return found;
}
} // namespace standalone_test
