#pragma once

#include <string>

// The port followed by what the system knows of it, as key="value" pairs
// (descrição, fabricante, série, by-id); unknown values are left out.
std::string describePort(const std::string &port);

// The links in directory that resolve to port, in listing order.
std::string linkTo(const std::string &port, const std::string &directory);
