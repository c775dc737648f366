#pragma once
// Hides how the system confines the decoding child: its limits and what it may do.

#include "sandbox.h"

namespace decode_child {

// The budget's limits, in force before the child reads its first byte:
// CPU time and address space, no core file; an allocation that fails ends
// the child with kOutOfMemoryStatus.
void limitDecodeChild(const DecodeBudget &budget);

// From here on the child may spend at most milliseconds more of CPU time, all
// its threads together, and is ended as by its CPU limit past that. False
// when the system could not set the limit.
bool limitCpuFromHere(int milliseconds);

} // namespace decode_child
