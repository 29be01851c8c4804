// The stand-in for the stream faults in every program but the tests (see
// cmake/FaultSeams.cmake): no fault is ever armed, and nothing can arm one.

#include "file_engine/stream_faults_seam_state.h"

namespace cipherdesk::toolkit::detail {

bool WriteFaultArmed() noexcept { return false; }

std::size_t ClaimWriteAllowance(std::size_t count) noexcept { return count; }

bool ReadFaultArmed() noexcept { return false; }

std::size_t ClaimReadAllowance(std::size_t count) noexcept { return count; }

void ReturnReadAllowance(std::size_t) noexcept {}

bool SyncFaultArmed() noexcept { return false; }

}  // namespace cipherdesk::toolkit::detail
