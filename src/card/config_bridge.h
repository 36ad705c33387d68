#pragma once
// Runs one command of the driver's configuration entry in a separate DLL-runner process and
// exchanges one record with it through 16-bit global memory that both sides can address.
#include <cstddef>
#include <cstdint>
#include <string>

namespace card {

// How long a command may take before the call gives up. A command normally takes as long as
// starting the runner; a runner that never sets the completion word must not hang the program.
constexpr int kDriverConfigTimeoutMs = 10000;
constexpr int kDriverConfigPollMs = 1;

// The parameter string for the runner: "Zelto.DRV,DriverConfig <word> $XXXXXXXX #YYYYYYYY" with
// both 16:16 pointers as eight upper-case hexadecimal digits. Empty for an unknown code.
std::string DriverConfigParameters(int code, std::uint32_t dataAddress, std::uint32_t doneAddress);

// Copies the record into a shared block, runs the command, copies the block back. True when the
// runner started and signalled completion; the driver's verdict is in the record. False for an
// unknown code (nothing started, record unchanged), memory that cannot be had, a runner that
// cannot start, one that ends without completing, or one that runs past the time limit (it is
// then stopped; the blocks are freed only once it can no longer write them).
bool CallDriverConfig(int code, void* record, std::size_t size, int timeoutMs = kDriverConfigTimeoutMs);

}  // namespace card
