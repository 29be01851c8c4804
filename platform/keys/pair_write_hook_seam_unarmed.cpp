// The stand-in for the key store's write hook in every program but the tests
// (see cmake/FaultSeams.cmake): no hook is ever set, and nothing can set one.

#include "platform/keys/pair_write_hook_seam.h"

namespace cipherdesk::cryptoapi {

PairWriteHook ArmedPairWriteHook() noexcept { return nullptr; }

}  // namespace cipherdesk::cryptoapi
