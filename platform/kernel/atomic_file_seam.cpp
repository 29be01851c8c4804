// The atomic writer's switch, armed by the tests (see atomic_file_seam.h).

#include "platform/kernel/atomic_file_seam.h"

#include <atomic>

namespace cipherdesk::kernel {
namespace {

std::atomic<bool> namedForced{false};

}  // namespace

void ForceNamedTemporaryFilesForTesting(bool force) { namedForced.store(force, std::memory_order_relaxed); }

bool NamedTemporaryFilesForced() noexcept { return namedForced.load(std::memory_order_relaxed); }

}  // namespace cipherdesk::kernel
