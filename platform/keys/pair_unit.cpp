#include "platform/keys/pair_unit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/keys/key_file_memo.h"
#include "platform/keys/key_store.h"

namespace cipherdesk::cryptoapi {
namespace {

bool Present(int folder, const char* name) noexcept {
  struct stat status {};
  return ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// The marker, if it is there and nobody holds it: then locked by us, with
// `kind`.
kernel::UniqueFd UnheldMarker(int folder, kernel::LockKind kind) noexcept {
  kernel::UniqueFd marker = kernel::OpenAtWithoutFollowing(folder, kUnfinishedPairsMarker, O_RDONLY | O_NONBLOCK);
  if (!marker.Valid() || !kernel::Lock(marker.Get(), kind, kernel::LockWait::kDontBlock)) return {};
  return marker;
}

}  // namespace

kernel::UniqueFd StartPairUnit(int folder) noexcept {
  kernel::UniqueFd marker =
      kernel::OpenAtWithoutFollowing(folder, kUnfinishedPairsMarker, O_RDONLY | O_CREAT | O_NONBLOCK, 0600);
  if (!marker.Valid() || !kernel::Lock(marker.Get(), kernel::LockKind::kExclusive, kernel::LockWait::kDontBlock)) {
    return {};
  }
  // Not synced on its own: the sync of the folder once the signature pair
  // is linked there takes both names to the disk, the marker's first.
  return marker;
}

void FinishPairUnit(int folder) noexcept {
  // A marker that a crash brings back beside both pairs is harmless: with
  // both there, it marks nothing.
  (void)::unlinkat(folder, kUnfinishedPairsMarker, 0);
}

bool SignatureAbandoned(int folder) noexcept {
  if (!Present(folder, kUnfinishedPairsMarker) || Present(folder, PairFileName(PairKind::Exchange))) return false;
  return UnheldMarker(folder, kernel::LockKind::kShared).Valid();
}

void ClearAbandonedUnit(int folder) {
  const kernel::UniqueFd marker = UnheldMarker(folder, kernel::LockKind::kExclusive);
  if (!marker.Valid()) return;
  // Both pairs there: the unit was finished, only its marker is left.
  if (!Present(folder, PairFileName(PairKind::Exchange))) {
    ForgetKeyFileReadings();
    (void)::unlinkat(folder, PairFileName(PairKind::Signature), 0);
  }
  // What a crash brings back is cleared again by the next writer.
  (void)::unlinkat(folder, kUnfinishedPairsMarker, 0);
}

}  // namespace cipherdesk::cryptoapi
