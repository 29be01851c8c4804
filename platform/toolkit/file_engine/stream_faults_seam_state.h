#pragma once
// What the file streams' transfers (stream_io.h, the one place that asks)
// ask of the armed faults (see stream_faults_seam.h). Internal to the toolkit
// layer. Answered by stream_faults_seam.cpp in the test
// programs, and by the unarmed stream_faults_seam_unarmed.cpp everywhere else (see
// cmake/FaultSeams.cmake).

#include <cstddef>

namespace cipherdesk::toolkit::detail {

[[nodiscard]] bool WriteFaultArmed() noexcept;

// Of `count` bytes about to be written, how many the armed fault lets
// through (all of them when none is armed). Those bytes are taken from the
// remaining allowance.
[[nodiscard]] std::size_t ClaimWriteAllowance(std::size_t count) noexcept;

[[nodiscard]] bool ReadFaultArmed() noexcept;

// Of `count` bytes about to be read, how many the armed read allowance lets
// through (all of them when none is armed), taken from it; what the read
// then did not deliver (the end of the file came first) goes back.
[[nodiscard]] std::size_t ClaimReadAllowance(std::size_t count) noexcept;
void ReturnReadAllowance(std::size_t unused) noexcept;

[[nodiscard]] bool SyncFaultArmed() noexcept;

}  // namespace cipherdesk::toolkit::detail
