#pragma once
// A decryption's destination seen through on its way: every byte written
// goes on to the stream behind (nowhere, for a run that only looks) and is
// shown to the check for sense, and to a running SHA-256 where the caller
// compares two plaintexts without keeping either.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/toolkit/stream.h"
#include "sense/concurrent_check.h"

struct evp_md_ctx_st;

namespace cipherdesk::cli {

class PlaintextDigest {
 public:
  using Value = std::array<std::uint8_t, 32>;

  PlaintextDigest();
  ~PlaintextDigest();
  PlaintextDigest(const PlaintextDigest&) = delete;
  PlaintextDigest& operator=(const PlaintextDigest&) = delete;

  void Add(const void* bytes, std::size_t count);
  // The digest of all that was added; nullopt when the hash could not be
  // computed (OpenSSL without SHA-256, or out of memory).
  [[nodiscard]] std::optional<Value> Finish();

 private:
  evp_md_ctx_st* context_ = nullptr;
  bool failed_ = false;
  bool finished_ = false;
};

class PlaintextWatch final : public TStream {
 public:
  // `behind`: where the bytes go; null for nowhere. `digest` may be null.
  PlaintextWatch(std::unique_ptr<TStream> behind, sense::ConcurrentCheck& check, PlaintextDigest* digest);

  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  std::int32_t Position() const override;
  std::int32_t Size() const override;
  bool WriteOut() override;

 private:
  std::unique_ptr<TStream> behind_;
  sense::ConcurrentCheck& check_;
  PlaintextDigest* digest_;
  std::int32_t written_ = 0;
};

}  // namespace cipherdesk::cli
