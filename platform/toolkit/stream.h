#pragma once
// The stream operations the procedures rely on. Reads and writes return the
// number of bytes moved and raise nothing of their own (a file stream's
// transfer observer may); 0 means the end of the data or a
// failure. Positions and sizes are 32-bit signed, as the file format assumes.

#include <cstdint>

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  [[nodiscard]] virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
  [[nodiscard]] virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
  [[nodiscard]] virtual std::int32_t Position() const = 0;
  [[nodiscard]] virtual std::int32_t Size() const = 0;

  // Passes what Write took on to the storage now, so that a failing transfer
  // is reported at the step that wrote it rather than by a later one. False
  // when any byte written so far did not get there. A stream in memory has
  // nothing to pass on.
  [[nodiscard]] virtual bool WriteOut() { return true; }
};
