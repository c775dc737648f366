#include "serial_ports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

TEST(Probe, RealMachineListingHoldsOnlyOpenablePorts)
{
    // Whatever this machine has: every listed port must be a candidate that opens.
    const Names ports = serial_ports();
    const Names candidates = candidatePorts(currentPlatform(), readDirectory);
    for (const std::string &port : ports) {
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), port), candidates.end());
        EXPECT_TRUE(probePort(port)) << port;
    }
}

} // namespace
