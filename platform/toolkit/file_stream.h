#pragma once
// Files as the procedures' streams.
//
// Mode fmOpenRead (0) opens an existing regular file for reading, exclusively:
// while one TFileStream reads a file, no other opener (in this process or
// another, through any link) can open it. Mode fmCreate (0xFFFF) makes the
// destination's replacement (replacement_file.h): a new file without a name
// (or a temporary one beside the destination), which takes the destination's
// place only at Commit();
// released without it, the stream leaves the destination byte for byte as it
// was. A destination that is held open (the source, say), or that this
// process reads, is refused before anything is made. Any other mode raises
// EFOpenError without touching the file. Only regular files are taken: a
// directory, FIFO or device raises the error of the mode. The path "-" can
// name standard input and output instead (standard_streams.h).
//
// Raised errors carry the system's error number behind them
// (EStreamError::SystemError), their texts being exactly "Cannot open file
// PATH" and "Cannot create file PATH".
//
// Transfers are buffered (the procedures move 1000-byte chunks through files
// of hundreds of megabytes). A reader reads a source whole, to its end of
// file, whatever length the file reports (buffered_file_reader.h); a writer
// refuses a Write that would take the file to 2 GiB or more. When a transfer
// to the file fails, the Write that ran into it and every later Write return
// 0, and WriteOut, Flush and Commit return false.
//
// A reader tells the thread's transfer observer (transfer_observer.h), if one
// is installed, of its opening and of every read; Read raises what that
// observer raises, and the open error of a source too large (below) for a
// pipe or a growing file that reaches 2 GiB - 64 KiB and goes on.

#include <cstdint>
#include <memory>

#include "platform/toolkit/byte_string.h"
#include "platform/toolkit/stream.h"

inline constexpr std::uint16_t fmOpenRead = 0x0000;
inline constexpr std::uint16_t fmCreate = 0xFFFF;

namespace cipherdesk::toolkit {

// The system's error number behind the last transfer to a file stream, or
// its commit, that failed on this thread (ENOSPC for a full disk), for
// whoever says that the data could not be written; 0 when none failed since
// the thread's last file stream for writing was made.
[[nodiscard]] int LastOutputFailure() noexcept;

}  // namespace cipherdesk::toolkit

class TFileStream final : public TStream {
 public:
  // Raises EFOpenError ("Cannot open file PATH", mode 0) or EFCreateError
  // ("Cannot create file PATH", mode 0xFFFF), PATH being the bytes given. A
  // source of more than 2 GiB - 64 KiB (its encryption would not stay below
  // 2 GiB) raises EFOpenError("Cannot open file PATH: files of more than
  // 2 GiB - 64 KiB are not supported").
  TFileStream(const ByteString& path, std::uint16_t mode);
  // A writer that was not committed removes its temporary file.
  ~TFileStream() override;

  [[nodiscard]] std::int32_t Read(void* buffer, std::int32_t count) override;
  [[nodiscard]] std::int32_t Write(const void* buffer, std::int32_t count) override;
  [[nodiscard]] std::int32_t Position() const override;
  [[nodiscard]] std::int32_t Size() const override;
  [[nodiscard]] bool WriteOut() override;

  // Writes out what is buffered and syncs the file to disk, without putting
  // it in the destination's place. False when any byte written so far did
  // not reach the file. A reader has nothing to write out: true.
  [[nodiscard]] bool Flush();

  // Flush, then the written file takes the destination's place (see
  // replacement_file.h), then its folder is synced. Only a run that
  // succeeded commits. False, with the destination as it was, when the file
  // could not be completed or put in place; after a failed folder sync the
  // destination is already the new one (a DestinationCheck of the path is
  // told so). A reader: false.
  [[nodiscard]] bool Commit();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
