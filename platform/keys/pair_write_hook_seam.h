#pragma once
// Lets tests stop a process at each step of writing a pair file, to show
// that a crash at any moment leaves the pair whole or absent.

namespace cipherdesk::cryptoapi {

enum class PairWriteStage {
  TemporaryCreated,      // the empty content file exists (unnamed, or a temporary)
  TemporaryHalfWritten,  // half the PEM is in it
  TemporarySynced,       // all of it, synced, not yet named
  Linked,                // the pair file exists
};

using PairWriteHook = void (*)(PairWriteStage stage);

// Null removes the hook. Only the test programs have it (see
// cmake/FaultSeams.cmake).
void SetPairWriteHookForTesting(PairWriteHook hook);

// The hook set, or null; always null outside the tests.
[[nodiscard]] PairWriteHook ArmedPairWriteHook() noexcept;

}  // namespace cipherdesk::cryptoapi
