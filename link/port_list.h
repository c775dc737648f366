#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

enum class Platform { Windows, Linux, Cygwin, MacOS, Other };

Platform currentPlatform();

// Names in a directory, in the order the directory listing yields them.
using DirectoryListing = std::function<std::vector<std::string>(const std::string &directory)>;
// True when the port could be opened and closed again.
using PortProbe = std::function<bool(const std::string &port)>;

std::vector<std::string> readDirectory(const std::string &directory);

// The names worth probing on a platform; throws std::runtime_error
// "Unsupported platform" for a platform without a rule.
std::vector<std::string> candidatePorts(Platform platform, const DirectoryListing &listing);

// The candidates that pass the probe, in candidate order.
std::vector<std::string> listPorts(Platform platform, const DirectoryListing &listing,
                                   const PortProbe &probe);

// Runs a probe on a thread of its own and gives up after timeout: some
// drivers block in open(), and a listing must never hang the window.
bool probeWithin(const PortProbe &probe, const std::string &port,
                 std::chrono::milliseconds timeout);

// The name the system opens a listed port by: on Windows COM10 and up only
// through the device namespace (\\.\COM10); elsewhere the name itself.
std::string portDevicePath(Platform platform, const std::string &port);
