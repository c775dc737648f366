#pragma once
// Hides how the system confines the decoding child: its limits and what it may do.

#include "sandbox.h"

namespace decode_child {

// The budget's limits, in force before the child reads its first byte:
// CPU time and address space, no core file; an allocation that fails ends
// the child with kOutOfMemoryStatus.
void limitDecodeChild(const DecodeBudget &budget);

} // namespace decode_child
