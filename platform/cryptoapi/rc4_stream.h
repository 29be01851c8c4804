#pragma once
// An RC4 keystream that runs on from one Apply() to the next. Encryption and
// decryption are the same operation.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

struct evp_cipher_ctx_st;

namespace cipherdesk::cryptoapi {

class Rc4Stream {
 public:
  static constexpr std::size_t kMinKeyBytes = 1;
  static constexpr std::size_t kMaxKeyBytes = 256;

  // A stream at the start of the keystream of `key`; nullopt if the key length
  // is out of range or OpenSSL cannot set it up.
  [[nodiscard]] static std::optional<Rc4Stream> Create(std::span<const std::uint8_t> key);

  // XORs the next data.size() keystream bytes into data. Does not allocate.
  [[nodiscard]] bool Apply(std::span<std::uint8_t> data);

 private:
  struct ContextDeleter {
    void operator()(evp_cipher_ctx_st* context) const;
  };
  explicit Rc4Stream(std::unique_ptr<evp_cipher_ctx_st, ContextDeleter> context)
      : context_(std::move(context)) {}

  std::unique_ptr<evp_cipher_ctx_st, ContextDeleter> context_;
};

}  // namespace cipherdesk::cryptoapi
