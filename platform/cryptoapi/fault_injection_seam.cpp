/*
 * Keeps a process-wide table that maps operation names to the errors they should fail with.
 * InjectFault and ClearFaults change it under a mutex, and TakeInjectedFault consults it, taking
 * the lock only when the armed flag is set.
 */
#include "platform/cryptoapi/fault_injection_seam.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/cryptoapi/fault_injection_seam_state.h"

namespace cipherdesk::cryptoapi {
namespace {

struct Fault {
  DWORD error;
  unsigned skip;
  bool once;
};

struct FaultRegistry {
  // Changed only under the mutex. Relaxed order is enough because the flag is just a hint and the
  // map itself is read under the lock.
  std::atomic<bool> armed{false};
  std::mutex mutex;
  std::map<std::string, Fault, std::less<>> faults;
};

FaultRegistry& Registry() {
  static FaultRegistry* const registry = new FaultRegistry;  // outlives static destructors
  return *registry;
}

}  // namespace

void InjectFault(std::string_view operation, DWORD error, unsigned skip, bool once) {
  if (error == 0) std::abort();  // 0 is what TakeInjectedFault says when nothing fails
  FaultRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  // Arming an operation again replaces its fault, including what was left of the skip count.
  registry.faults.insert_or_assign(std::string(operation), Fault{error, skip, once});
  registry.armed.store(true, std::memory_order_relaxed);
}

void ClearFaults() {
  FaultRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.faults.clear();
  registry.armed.store(false, std::memory_order_relaxed);
}

DWORD TakeInjectedFault(std::string_view operation) {
  FaultRegistry& registry = Registry();
  if (!registry.armed.load(std::memory_order_relaxed)) return 0;
  std::lock_guard lock(registry.mutex);
  auto it = registry.faults.find(operation);
  if (it == registry.faults.end()) return 0;
  Fault& fault = it->second;
  // With skip at 2 the first two calls return 0 and the third gets the error.
  if (fault.skip > 0) {
    --fault.skip;
    return 0;
  }
  const DWORD error = fault.error;
  if (fault.once) {
    registry.faults.erase(it);
    // Removing the last fault restores the path without a lock.
    if (registry.faults.empty()) registry.armed.store(false, std::memory_order_relaxed);
  }
  return error;
}

}  // namespace cipherdesk::cryptoapi
