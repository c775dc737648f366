#pragma once

#include "port_list.h"

#include <string>
#include <vector>

// Opens the port with the serial library's defaults and closes it at once.
bool probePort(const std::string &port);

// The serial ports of this machine that can be opened now.
std::vector<std::string> serial_ports();
