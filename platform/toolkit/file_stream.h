#pragma once
// A file opened exclusively: while one TFileStream holds a file, no other
// opener (in this process or another, through any link) can open it.
//
// Mode fmOpenRead (0) opens an existing file for reading; fmCreate (0xFFFF)
// creates a file or truncates an existing one, but only after it has been
// locked, so naming a file that is held open leaves it untouched. Any other
// mode raises EFOpenError without touching the file. Only regular files are
// taken: a directory, FIFO or device raises the error of the mode.
//
// Transfers are buffered (the procedures move 1000-byte chunks through files
// of hundreds of megabytes). A reader never reads past a 32-bit position; a
// writer refuses a Write that would take the file past INT32_MAX bytes. When
// a transfer to the file fails, the Write that ran into it and every later
// Write return 0 and Flush returns false. Releasing a writer writes out what
// is buffered but can report nothing: call Flush first where it matters.
//
// A reader tells the thread's transfer observer (transfer_observer.h), if one
// is installed, of its opening and of every read; Read raises only what that
// observer raises.

#include <cstdint>
#include <memory>

#include "platform/toolkit/byte_string.h"
#include "platform/toolkit/stream.h"

inline constexpr std::uint16_t fmOpenRead = 0x0000;
inline constexpr std::uint16_t fmCreate = 0xFFFF;

class TFileStream final : public TStream {
 public:
  // Raises EFOpenError ("Cannot open file PATH", mode 0) or EFCreateError
  // ("Cannot create file PATH", mode 0xFFFF), PATH being the bytes given. A
  // source of 2 GiB or more raises EFOpenError("Cannot open file PATH: files
  // of 2 GiB or more are not supported").
  TFileStream(const ByteString& path, std::uint16_t mode);
  ~TFileStream() override;

  [[nodiscard]] std::int32_t Read(void* buffer, std::int32_t count) override;
  [[nodiscard]] std::int32_t Write(const void* buffer, std::int32_t count) override;
  [[nodiscard]] std::int32_t Position() const override;
  [[nodiscard]] std::int32_t Size() const override;

  // Writes out what is buffered and syncs the file to disk. False when any
  // byte written so far did not reach the file. A reader has nothing to
  // write out: true.
  [[nodiscard]] bool Flush();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
