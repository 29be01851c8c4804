// The key store's write hook, armed by the tests (see key_store_hooks.h).

#include <atomic>

#include "platform/cryptoapi/key_store_hooks.h"

namespace cipherdesk::cryptoapi {
namespace {

std::atomic<PairWriteHook> pairWriteHook{nullptr};

}  // namespace

PairWriteHook ArmedPairWriteHook() noexcept { return pairWriteHook.load(std::memory_order_acquire); }

void SetPairWriteHookForTesting(PairWriteHook hook) { pairWriteHook.store(hook, std::memory_order_release); }

}  // namespace cipherdesk::cryptoapi
