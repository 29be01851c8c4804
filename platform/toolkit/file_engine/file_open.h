#pragma once
// Opening files for the file stream: sources walked to from a folder opened
// once (platform/kernel/path_walk.h) and locked as the process's sharing
// says (source_check.h): exclusively for the window (a flock(2) lock on the
// open file, so a second opener fails whether it comes from this process or
// another, and whatever hard or symbolic link it names the file by), shared
// where one can be had for the command line; only regular files;
// destinations as a replacement written beside them (replacement_file.h).
// Internal to the toolkit layer.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "file_engine/file_kind.h"
#include "file_engine/stream_io.h"
#include "platform/toolkit/byte_string.h"
#include "platform/toolkit/errors.h"

namespace cipherdesk::toolkit::detail {

// The largest source: its encryption, a key header (far below 64 KiB) and
// the ciphertext of the same length, must stay below 2 GiB, where 32-bit
// positions end.
inline constexpr std::int32_t kLargestSource = std::numeric_limits<std::int32_t>::max() - 64 * 1024;

// Marks a file (device and inode) as open for reading in this process while
// it lives, so that naming it as a destination is refused even where
// advisory locks do not keep two opens of one process apart (NFS).
class SourceRegistration {
 public:
  SourceRegistration() = default;
  SourceRegistration(dev_t device, ino_t inode);
  ~SourceRegistration();
  SourceRegistration(SourceRegistration&& other) noexcept;
  SourceRegistration& operator=(SourceRegistration&&) = delete;
  SourceRegistration(const SourceRegistration&) = delete;

 private:
  bool held_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// True while a stream of this process reads the file.
[[nodiscard]] bool IsOpenSource(dev_t device, ino_t inode);

struct FileForReading {
  UniqueFd fd;
  FileKind kind = FileKind::kRegular;  // kOther: standard input from a pipe or a terminal
  // Its length when opened; 0 for a source that is no regular file.
  std::int32_t size = 0;
  SourceRegistration registration;
  // Looked at again when it has been read to its end: a shared source must
  // not have changed meanwhile (source_check.h). Invalid when not watched.
  UniqueFd watched;
  struct stat atOpen {};
};

// Refuses the source `path` if the file `watched` is no longer as it was
// when opened (its size or time of modification): EFOpenError with
// StreamRefusal::kChangedWhileRead. Nothing for an invalid `watched`.
void RefuseIfChanged(const ByteString& path, int watched, const struct stat& atOpen);

struct FileForWriting {
  UniqueFd fd;
  FileKind kind = FileKind::kRegular;
};

// The source file `systemPath` leads to, opened for reading (not yet looked
// at): invalid with `error` (EACCES with `refusal` for a link the rule does
// not follow) on failure.
[[nodiscard]] UniqueFd OpenSourceFile(const std::string& systemPath, int& error, StreamRefusal& refusal);

// What a live SourceCheck opened for `systemPath`: a descriptor of its own,
// or why it could not be had; nothing without a check.
struct HeldSource {
  UniqueFd fd;
  int error = 0;
  StreamRefusal refusal = StreamRefusal::kNone;
  struct stat looked {};  // the file as the check found it
};
[[nodiscard]] std::optional<HeldSource> HeldSourceFor(const std::string& systemPath);

// An existing regular file of at most kLargestSource bytes, locked, at
// offset 0; or standard input for "-" (standard_streams.h). Raises
// EFOpenError("Cannot open file PATH") with the system's error number; for
// a larger file the text goes on with the reason.
[[nodiscard]] FileForReading OpenForReading(const ByteString& path);

// Refuses the source `path` for holding more than kLargestSource bytes,
// found when it is opened or, for a pipe or a file growing while read, on
// reading past them: EFOpenError("Cannot open file PATH: files of more than
// 2 GiB - 64 KiB are not supported") with EFBIG.
[[noreturn]] void RaiseSourceTooLarge(const ByteString& path);

// Standard output for "-" (standard_streams.h), else nothing.
[[nodiscard]] std::optional<FileForWriting> StandardOutputFor(const ByteString& path);

}  // namespace cipherdesk::toolkit::detail
