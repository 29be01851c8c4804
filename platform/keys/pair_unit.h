#pragma once
// A new container's two key pairs are stored as one unit: a run sees both or
// neither. The signature pair of a container that has neither is stored
// first, under a marker ".unfinished-pairs" in the container folder that the
// context making the pairs holds an flock on until the exchange pair is
// stored too and the marker removed. A marker that nobody holds is what a
// run that died between the two left behind: its lone signature pair (which
// nothing has used yet) counts as missing, and the next writer, under the
// container lock, clears it away with the marker, so that both are made
// anew. Internal to the key store.

#include "platform/kernel/unique_fd.h"

namespace cipherdesk::cryptoapi {

inline constexpr const char* kUnfinishedPairsMarker = ".unfinished-pairs";

// Under the container lock, in a container without either pair: the marker,
// made and held for as long as the descriptor lives. Invalid when it
// cannot be made or held; the pairs are then stored one by one.
[[nodiscard]] kernel::UniqueFd StartPairUnit(int folder) noexcept;

// Under the container lock, once both pairs are stored: the marker goes.
void FinishPairUnit(int folder) noexcept;

// Whether the container's signature pair is the lone pair of a unit whose
// maker died: the marker is there, nobody holds it, and the exchange pair is
// missing.
[[nodiscard]] bool SignatureAbandoned(int folder) noexcept;

// Under the container lock: an abandoned unit's lone pair and its marker
// removed (a finished unit's marker too).
void ClearAbandonedUnit(int folder);

}  // namespace cipherdesk::cryptoapi
