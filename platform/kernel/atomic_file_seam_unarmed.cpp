// The stand-in for the atomic writer's switch in every program but the tests
// (see cmake/FaultSeams.cmake): unnamed files wherever the file system has
// them, and nothing can change that.

#include "platform/kernel/atomic_file_seam.h"

namespace cipherdesk::kernel {

bool NamedTemporaryFilesForced() noexcept { return false; }

}  // namespace cipherdesk::kernel
