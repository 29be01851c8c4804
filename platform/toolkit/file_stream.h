#pragma once
// A file opened exclusively: while one TFileStream holds a file, no other
// opener (in this process or another, through any link) can open it.
//
// Mode fmOpenRead (0) opens an existing file for reading; fmCreate (0xFFFF)
// creates a file or truncates an existing one, but only after it has been
// locked, so naming a file that is held open leaves it untouched.

#include <cstdint>
#include <memory>

#include "platform/toolkit/byte_string.h"
#include "platform/toolkit/stream.h"

inline constexpr std::uint16_t fmOpenRead = 0x0000;
inline constexpr std::uint16_t fmCreate = 0xFFFF;

class TFileStream final : public TStream {
 public:
  // Raises EFOpenError ("Cannot open file PATH", mode 0) or EFCreateError
  // ("Cannot create file PATH", mode 0xFFFF).
  TFileStream(const ByteString& path, std::uint16_t mode);
  ~TFileStream() override;

  [[nodiscard]] std::int32_t Read(void* buffer, std::int32_t count) override;
  [[nodiscard]] std::int32_t Write(const void* buffer, std::int32_t count) override;
  [[nodiscard]] std::int32_t Position() const override;
  [[nodiscard]] std::int32_t Size() const override;

  // Writes out what is buffered and syncs the file to disk. False when any
  // byte written so far did not reach the file.
  [[nodiscard]] bool Flush();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
