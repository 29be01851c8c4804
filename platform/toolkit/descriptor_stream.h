#pragma once
// Streams over a regular file its caller opened itself, for a run that must
// read or write exactly that file rather than whatever its name leads to by
// then: recrypt reads the very file it checked, and writes and reads back
// the content file of its atomic replacement (platform/kernel/atomic_file.h),
// which has no name yet. Buffered as the file streams are (file_stream.h);
// no lock is taken, no name is involved, and the descriptor is the stream's
// own.

#include <cstdint>
#include <memory>

#include "platform/kernel/unique_fd.h"
#include "platform/toolkit/byte_string.h"
#include "platform/toolkit/stream.h"

// Reads the file from its first byte to its end, whatever length it
// reported (as the file streams' readers do), and tells the thread's
// transfer observer, if one is installed, of its opening and of every read.
class TDescriptorReader final : public TStream {
 public:
  // `name` is what the observer and a raised error call it. Raises
  // EFOpenError("Cannot open file NAME") with the system's error number when
  // the descriptor is no regular file of at most 2 GiB - 64 KiB or cannot be
  // read from its start.
  TDescriptorReader(cipherdesk::kernel::UniqueFd fd, const ByteString& name);
  ~TDescriptorReader() override;

  [[nodiscard]] std::int32_t Read(void* buffer, std::int32_t count) override;
  [[nodiscard]] std::int32_t Write(const void* buffer, std::int32_t count) override;
  [[nodiscard]] std::int32_t Position() const override;
  [[nodiscard]] std::int32_t Size() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Appends to the file from where its descriptor stands.
class TDescriptorWriter final : public TStream {
 public:
  explicit TDescriptorWriter(cipherdesk::kernel::UniqueFd fd);
  ~TDescriptorWriter() override;

  [[nodiscard]] std::int32_t Read(void* buffer, std::int32_t count) override;
  [[nodiscard]] std::int32_t Write(const void* buffer, std::int32_t count) override;
  [[nodiscard]] std::int32_t Position() const override;
  [[nodiscard]] std::int32_t Size() const override;
  [[nodiscard]] bool WriteOut() override;

  // Writes out what is buffered and syncs the file to disk. False when any
  // byte written so far did not reach it.
  [[nodiscard]] bool Flush();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
