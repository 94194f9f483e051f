#include "jack_devices.h"

#include <jack/jack.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::standalone
{
namespace
{
std::string clientOf (const std::string& port) { return port.substr (0, port.find (':')); }

// A port as the JACK server lists it.
struct JackPort
{
    std::string name; // client:port
    unsigned long flags = 0; // JackPortFlags
    bool audio = false;
};

// A device for JUCE's JACK device type: the client, the channels to connect
// (JUCE's numbering) and the ports they are.
struct JackDeviceChoice
{
    std::string client;
    std::vector<int> channels;
    std::vector<std::string> ports;
};

// Monitor ports of PipeWire's sinks carry what is played into the sink.
bool isMonitorPort (const std::string& name)
{
    // jack.merge-monitor off gives a sink's monitor ports a client of their own, "<sink> Monitor".
    const auto client = clientOf (name);
    const auto shortName = name.substr (std::min (name.size(), client.size() + 1));
    const std::string monitorClient = " Monitor";
    return shortName.rfind ("monitor_", 0) == 0
           || (client.size() >= monitorClient.size() && client.compare (client.size() - monitorClient.size(), monitorClient.size(), monitorClient) == 0);
}

// From the ports of one direction in the server's order (JACK's own order of
// precedence; PipeWire lists its default source's and sink's ports first):
// the client of the first physical audio port that is not a monitor, and up
// to maxChannels of that client's physical, non-monitor audio ports.
std::optional<JackDeviceChoice> chooseDefaultDevice (const std::vector<JackPort>& ports, int maxChannels)
{
    auto isDefaultCandidate = [] (const JackPort& port) {
        return port.audio && (port.flags & JackPortIsPhysical) != 0 && ! isMonitorPort (port.name);
    };
    const auto first = std::find_if (ports.begin(), ports.end(), isDefaultCandidate);
    if (first == ports.end() || maxChannels <= 0)
        return std::nullopt;

    JackDeviceChoice choice { clientOf (first->name), {}, {} };
    int channel = 0;
    for (const auto& port : ports)
    {
        if (clientOf (port.name) != choice.client)
            continue;
        if (isDefaultCandidate (port) && (int) choice.channels.size() < maxChannels)
        {
            choice.channels.push_back (channel);
            choice.ports.push_back (port.name);
        }
        ++channel;
    }
    return choice;
}

// The server's ports in its order: those clients play from (JUCE's input
// devices are their clients) and those they play into (its output devices).
struct JackGraph
{
    std::vector<JackPort> outputs, inputs;
};

// The ports the running JACK server lists, through the libjack JUCE will use
// (already loaded, or the one the dynamic loader finds): nothing when no
// server answers or there is no libjack.
std::optional<JackGraph> listJackPorts()
{
    void* library = dlopen ("libjack.so.0", RTLD_LAZY);
    if (library == nullptr)
        return std::nullopt;

    struct
    {
        decltype (&jack_client_open) clientOpen;
        decltype (&jack_client_close) clientClose;
        decltype (&jack_get_ports) getPorts;
        decltype (&jack_port_by_name) portByName;
        decltype (&jack_port_flags) portFlags;
        decltype (&jack_port_type) portType;
        decltype (&jack_free) free;
    } jack {};
    auto find = [library] (auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (library, name));
        return function != nullptr;
    };
    // libjack stays loaded: JUCE opens it next anyway.
    if (! (find (jack.clientOpen, "jack_client_open") && find (jack.clientClose, "jack_client_close")
           && find (jack.getPorts, "jack_get_ports") && find (jack.portByName, "jack_port_by_name")
           && find (jack.portFlags, "jack_port_flags") && find (jack.portType, "jack_port_type") && find (jack.free, "jack_free")))
        return std::nullopt;

    jack_client_t* client = jack.clientOpen ("QuillMere-device-check", JackNoStartServer, nullptr);
    if (client == nullptr)
        return std::nullopt;

    auto list = [&] (unsigned long direction) {
        std::vector<JackPort> ports;
        if (const char** names = jack.getPorts (client, nullptr, nullptr, direction))
        {
            for (const char** name = names; *name != nullptr; ++name)
            {
                JackPort port { *name, 0, false };
                if (const jack_port_t* handle = jack.portByName (client, *name))
                {
                    port.flags = (unsigned long) jack.portFlags (handle);
                    const char* type = jack.portType (handle);
                    port.audio = type != nullptr && std::strcmp (type, JACK_DEFAULT_AUDIO_TYPE) == 0;
                }
                ports.push_back (std::move (port));
            }
            jack.free (names);
        }
        return ports;
    };
    JackGraph graph { list (JackPortIsOutput), list (JackPortIsInput) };
    jack.clientClose (client);
    return graph;
}

// JUCE's names for the devices of one direction: the clients owning those
// ports, except the Standalone's own, compared as JUCE compares them.
bool hasDevice (const std::vector<JackPort>& ports, const juce::String& device)
{
    return std::any_of (ports.begin(), ports.end(), [&device] (const JackPort& port) {
        const juce::String client (clientOf (port.name));
        return client != JucePlugin_Name && client.trim().equalsIgnoreCase (device.trim());
    });
}

juce::String describe (const std::optional<JackDeviceChoice>& choice, const char* none)
{
    if (! choice)
        return none;
    juce::StringArray ports;
    for (const auto& port : choice->ports)
        ports.add (port.substr (port.find (':') + 1));
    return juce::String (choice->client) + " (" + ports.joinIntoString (", ") + ")";
}

// Writes one direction's device into the saved setup: the client and its
// channels, or no device at all.
void save (juce::XmlElement& setup, const char* nameAttribute, const char* channelsAttribute,
           const std::optional<JackDeviceChoice>& choice)
{
    juce::BigInteger channels;
    if (choice)
        for (const int channel : choice->channels)
            channels.setBit (channel);
    setup.setAttribute (nameAttribute, choice ? juce::String (choice->client) : juce::String());
    setup.setAttribute (channelsAttribute, channels.toString (2));
}
} // namespace

juce::String replaceMissingJackDevices (juce::PropertySet& settings, int numInputs, int numOutputs)
{
    auto setup = settings.getXmlValue ("audioSetup");
    if (setup == nullptr || ! setup->hasTagName ("DEVICESETUP") || setup->getStringAttribute ("deviceType") != "JACK")
        return {};

    // JUCE reads one name for both directions when audioDeviceName is there.
    const auto bothDirections = setup->getStringAttribute ("audioDeviceName");
    const auto savedInput = bothDirections.isNotEmpty() ? bothDirections : setup->getStringAttribute ("audioInputDeviceName");
    const auto savedOutput = bothDirections.isNotEmpty() ? bothDirections : setup->getStringAttribute ("audioOutputDeviceName");
    if (savedInput.isEmpty() && savedOutput.isEmpty())
        return {};

    const auto graph = listJackPorts();
    if (! graph)
        return {}; // no JACK server: JUCE turns to another device type, as it always has

    const bool inputMissing = savedInput.isNotEmpty() && ! hasDevice (graph->outputs, savedInput);
    const bool outputMissing = savedOutput.isNotEmpty() && ! hasDevice (graph->inputs, savedOutput);
    if (! inputMissing && ! outputMissing)
        return {};

    setup->removeAttribute ("audioDeviceName");
    setup->setAttribute ("audioInputDeviceName", savedInput);
    setup->setAttribute ("audioOutputDeviceName", savedOutput);
    juce::StringArray saved, chosen;
    if (inputMissing)
    {
        const auto input = chooseDefaultDevice (graph->outputs, numInputs);
        save (*setup, "audioInputDeviceName", "audioDeviceInChans", input);
        saved.add ("input \"" + savedInput + "\"");
        chosen.add ("listens to " + describe (input, "nothing (there is no capture port, and a monitor port would feed its output back)"));
    }
    if (outputMissing)
    {
        const auto output = chooseDefaultDevice (graph->inputs, numOutputs);
        save (*setup, "audioOutputDeviceName", "audioDeviceOutChans", output);
        saved.add ("output \"" + savedOutput + "\"");
        chosen.add ("plays to " + describe (output, "nothing (there is no playback port)"));
    }
    settings.setValue ("audioSetup", setup.get());

    return "The saved JACK " + saved.joinIntoString (" and ") + " cannot be found, so QuillMere now "
           + chosen.joinIntoString (" and ") + ". Choose others under Options, Audio/MIDI Settings.";
}
} // namespace quillmere::standalone
