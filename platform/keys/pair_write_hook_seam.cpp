// The key store's write hook, armed by the tests (see pair_write_hook_seam.h).

#include <atomic>

#include "platform/keys/pair_write_hook_seam.h"

namespace cipherdesk::cryptoapi {
namespace {

std::atomic<PairWriteHook> pairWriteHook{nullptr};

}  // namespace

PairWriteHook ArmedPairWriteHook() noexcept { return pairWriteHook.load(std::memory_order_acquire); }

void SetPairWriteHookForTesting(PairWriteHook hook) { pairWriteHook.store(hook, std::memory_order_release); }

}  // namespace cipherdesk::cryptoapi
