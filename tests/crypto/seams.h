#pragma once
// One armed fault for a test case: a provider operation, a procedure buffer
// allocation or a file transfer that fails. Tables of cases name the fault
// they need with one of the makers below.

#include <cstdint>
#include <string>

#include "platform/kernel/last_error.h"

namespace cipherdesk::testing {

struct Seam {
  enum class Kind { kNone, kProvider, kAllocation, kFileWrites, kFileReads, kFileReadsAfter, kFileSyncs };
  Kind kind = Kind::kNone;
  const char* operation = "";  // kProvider: the operation's system name
  DWORD error = 0;             // kProvider
  unsigned skip = 0;           // kProvider, kAllocation: calls let through first
  std::int64_t bytes = 0;      // kFileWrites, kFileReadsAfter: bytes that still reach or come from files
  bool once = true;            // kProvider: false keeps failing every later call

  // Only file streams can be made to fail; string variants never see these.
  [[nodiscard]] bool FileOnly() const {
    return kind == Kind::kFileWrites || kind == Kind::kFileReads || kind == Kind::kFileReadsAfter ||
           kind == Kind::kFileSyncs;
  }
};

[[nodiscard]] inline Seam NoSeam() { return {}; }
// Fails once, after `skip` calls of `operation` went through.
[[nodiscard]] inline Seam ProviderFails(const char* operation, DWORD error, unsigned skip = 0) {
  return {Seam::Kind::kProvider, operation, error, skip, 0, true};
}
[[nodiscard]] inline Seam ProviderAlwaysFails(const char* operation, DWORD error) {
  return {Seam::Kind::kProvider, operation, error, 0, 0, false};
}
[[nodiscard]] inline Seam AllocationFails(unsigned skip) { return {Seam::Kind::kAllocation, "", 0, skip, 0}; }
[[nodiscard]] inline Seam FileWritesStopAfter(std::int64_t bytes) { return {Seam::Kind::kFileWrites, "", 0, 0, bytes}; }
[[nodiscard]] inline Seam FileReadsFail() { return {Seam::Kind::kFileReads, "", 0, 0, 0}; }
// The read(2) that would go past `bytes` more bytes delivers what fits; every
// later one fails.
[[nodiscard]] inline Seam FileReadsFailAfter(std::int64_t bytes) {
  return {Seam::Kind::kFileReadsAfter, "", 0, 0, bytes};
}
[[nodiscard]] inline Seam FileSyncsFail() { return {Seam::Kind::kFileSyncs, "", 0, 0, 0}; }

void Arm(const Seam& seam);
// Every seam of every layer back to normal.
void DisarmAllSeams();

}  // namespace cipherdesk::testing
