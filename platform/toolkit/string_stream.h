#pragma once
// A stream over its own copy of a byte string; writes grow it as needed.

#include "platform/toolkit/byte_string.h"
#include "platform/toolkit/stream.h"

class TStringStream final : public TStream {
 public:
  explicit TStringStream(ByteString data = {});

  [[nodiscard]] std::int32_t Read(void* buffer, std::int32_t count) override;
  [[nodiscard]] std::int32_t Write(const void* buffer, std::int32_t count) override;
  [[nodiscard]] std::int32_t Position() const override;
  [[nodiscard]] std::int32_t Size() const override;

  // Every byte written, zero bytes included.
  [[nodiscard]] const ByteString& DataString() const noexcept { return data_; }

 private:
  ByteString data_;
  std::int32_t position_ = 0;
};
