#include "jack_library.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace quillmere::standalone
{
namespace
{
constexpr const char* jackSoname = "libjack.so.0";

std::string environment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? value : "";
}

// A server listens on this socket when a connection goes through; the socket
// of a server that died refuses it.
bool serverListensAt (const std::string& path)
{
    sockaddr_un address {};
    if (path.empty() || path.size() >= sizeof (address.sun_path))
        return false;
    const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    const bool listening = connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    close (fd);
    return listening;
}

// libjack asks for $JACK_DEFAULT_SERVER, or "default": jackd2 listens on
// /dev/shm/jack_<server>_<uid>_0, jackd1 on /dev/shm/jack-<uid>/<server>/jack_0.
bool jackServerRuns()
{
    auto server = environment ("JACK_DEFAULT_SERVER");
    if (server.empty())
        server = "default";
    const auto uid = std::to_string (getuid());
    return serverListensAt ("/dev/shm/jack_" + server + "_" + uid + "_0")
           || serverListensAt ("/dev/shm/jack-" + uid + "/" + server + "/jack_0");
}

// PipeWire's clients connect to $PIPEWIRE_REMOTE (pipewire-0 unless set) in
// $PIPEWIRE_RUNTIME_DIR, or else in $XDG_RUNTIME_DIR.
bool pipeWireRuns()
{
    auto remote = environment ("PIPEWIRE_REMOTE");
    if (remote.empty())
        remote = "pipewire-0";
    if (remote.front() == '/')
        return serverListensAt (remote);
    for (const char* folder : { "PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR" })
        if (const auto dir = environment (folder); ! dir.empty())
            return serverListensAt (dir + "/" + remote);
    return false;
}

void replaceAll (std::string& text, const std::string& from, const std::string& to)
{
    for (auto at = text.find (from); at != std::string::npos; at = text.find (from, at + to.size()))
        text.replace (at, from.size(), to);
}

// Whether the dynamic loader finds a libjack through LD_LIBRARY_PATH, which is
// how a user picks one (pw-jack puts /usr/${LIB}/pipewire-0.3/jack there).
// A folder with another token the loader expands ($ORIGIN, $PLATFORM) may
// hold one too; it counts as the user's choice.
bool libraryPathHasJack()
{
    const auto path = environment ("LD_LIBRARY_PATH");
    for (std::size_t start = 0; start < path.size();)
    {
        auto end = path.find_first_of (":;", start);
        if (end == std::string::npos)
            end = path.size();
        auto folder = path.substr (start, end - start);
        start = end + 1;
        if (folder.empty())
            continue;
        replaceAll (folder, "${LIB}", QUILLMERE_LOADER_LIB);
        replaceAll (folder, "$LIB", QUILLMERE_LOADER_LIB);
        if (folder.find ('$') != std::string::npos || access ((folder + "/" + jackSoname).c_str(), F_OK) == 0)
            return true;
    }
    return false;
}
} // namespace

std::string preferPipeWireJack()
{
    if (void* loaded = dlopen (jackSoname, RTLD_LAZY | RTLD_NOLOAD))
    {
        dlclose (loaded);
        return {};
    }
    if (libraryPathHasJack() || jackServerRuns() || ! pipeWireRuns())
        return {};
    // Never closed: JUCE's dlopen ("libjack.so.0") finds this library by its
    // soname for as long as the program runs.
    if (dlopen (QUILLMERE_PIPEWIRE_LIBJACK, RTLD_NOW | RTLD_GLOBAL) == nullptr)
        return {};
    return QUILLMERE_PIPEWIRE_LIBJACK;
}
} // namespace quillmere::standalone
