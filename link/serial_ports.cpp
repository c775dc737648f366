#include "serial_ports.h"

#include "port_lock.h"

#include <QSerialPort>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#if defined(__unix__) || defined(__APPLE__) || defined(__CYGWIN__)
#include <dirent.h>
#include <fnmatch.h>
#endif

namespace {

constexpr auto kProbeTimeout = std::chrono::milliseconds(1500);

#if defined(__unix__) || defined(__APPLE__) || defined(__CYGWIN__)
std::vector<std::string> matching(const std::vector<std::string> &names, const char *pattern,
                                  const std::string &prefix)
{
    std::vector<std::string> out;
    for (const std::string &name : names) {
        // Like a shell glob, a leading dot is never matched by a wildcard.
        if (fnmatch(pattern, name.c_str(), FNM_PERIOD) == 0)
            out.push_back(prefix + name);
    }
    return out;
}
#endif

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
#if defined(__unix__) || defined(__APPLE__) || defined(__CYGWIN__)
    case Platform::Linux:
    case Platform::Cygwin:
        // At least one letter after "tty": not the bare /dev/tty nor the consoles /dev/tty0...
        return matching(listing("/dev"), "tty[A-Za-z]*", "/dev/");
    case Platform::MacOS:
        return matching(listing("/dev"), "tty.*", "/dev/");
#else
    case Platform::Linux:
    case Platform::Cygwin:
    case Platform::MacOS:
        (void)listing;
        break;
#endif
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

bool probePort(const std::string &port)
{
    // A port that another holder has is not listed, and neither is it
    // touched: QSerialPort's open would set up the holder's line. The lock
    // is kept while QSerialPort opens and closes it, for the same reason.
    PortLock lock;
    if (lock.acquire(port, nullptr) != PortLock::Outcome::Held)
        return false;
    QSerialPort serial;
    serial.setPortName(QString::fromStdString(port));
    // Write-only: the probe runs on a plain thread, where a read notifier can't live.
    if (!serial.open(QIODevice::WriteOnly))
        return false;
    serial.close();
    return true;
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

std::vector<std::string> serial_ports()
{
    return listPorts(currentPlatform(), readDirectory, [](const std::string &port) {
        return probeWithin(probePort, port, kProbeTimeout);
    });
}
