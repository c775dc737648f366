#include "port_list.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#if defined(__unix__) || defined(__APPLE__) || defined(__CYGWIN__)
#include <dirent.h>
#endif

namespace {

// The names of a /dev listing that begin with "tty" and then a character
// that passes follows, as /dev/ paths, in the listing's order. Plain string
// tests rather than a glob, so that the rules hold on any system that runs
// them (the tests run every platform's rule).
std::vector<std::string> ttyDevices(const std::vector<std::string> &names,
                                    const std::function<bool(char)> &follows)
{
    std::vector<std::string> out;
    for (const std::string &name : names) {
        if (name.size() > 3 && name.compare(0, 3, "tty") == 0 && follows(name[3]))
            out.push_back("/dev/" + name);
    }
    return out;
}

bool asciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

Platform currentPlatform()
{
#if defined(_WIN32)
    return Platform::Windows;
#elif defined(__CYGWIN__)
    return Platform::Cygwin;
#elif defined(__linux__)
    return Platform::Linux;
#elif defined(__APPLE__)
    return Platform::MacOS;
#else
    return Platform::Other;
#endif
}

std::vector<std::string> readDirectory(const std::string &directory)
{
    std::vector<std::string> names;
#if defined(__unix__) || defined(__APPLE__) || defined(__CYGWIN__)
    DIR *dir = opendir(directory.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent *entry = readdir(dir))
        names.emplace_back(entry->d_name);
    closedir(dir);
#else
    (void)directory;
#endif
    return names;
}

std::vector<std::string> candidatePorts(Platform platform, const DirectoryListing &listing)
{
    switch (platform) {
    case Platform::Windows: {
        std::vector<std::string> names;
        for (int i = 1; i <= 256; ++i)
            names.push_back("COM" + std::to_string(i));
        return names;
    }
    case Platform::Linux:
    case Platform::Cygwin:
        // At least one letter after "tty": not the bare /dev/tty nor the consoles /dev/tty0...
        return ttyDevices(listing("/dev"), asciiLetter);
    case Platform::MacOS:
        // tty.usbserial-A1 and the like: "tty." and anything after it.
        return ttyDevices(listing("/dev"), [](char c) { return c == '.'; });
    case Platform::Other:
        break;
    }
    throw std::runtime_error("Unsupported platform");
}

std::vector<std::string> listPorts(Platform platform, const DirectoryListing &listing,
                                   const PortProbe &probe)
{
    std::vector<std::string> ports;
    for (const std::string &candidate : candidatePorts(platform, listing)) {
        if (probe(candidate))
            ports.push_back(candidate);
    }
    return ports;
}

bool probeWithin(const PortProbe &probe, const std::string &port, std::chrono::milliseconds timeout)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool result = false;
    };
    auto shared = std::make_shared<Shared>();
    // Detached: a probe stuck in the kernel can't be cancelled, only abandoned.
    std::thread([shared, probe, port] {
        const bool ok = probe(port);
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->result = ok;
        shared->done.notify_one();
    }).detach();
    std::unique_lock lock(shared->mutex);
    if (!shared->done.wait_for(lock, timeout, [&] { return shared->finished; }))
        return false;
    return shared->result;
}

std::string portDevicePath(Platform platform, const std::string &port)
{
    // COM1 to COM9 open by their bare names too; two digits and more need the namespace.
    if (platform == Platform::Windows && port.size() > 4 && port.compare(0, 3, "COM") == 0 &&
        port.find_first_not_of("0123456789", 3) == std::string::npos)
        return "\\\\.\\" + port;
    return port;
}
