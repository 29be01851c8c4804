#pragma once
// An RC4 keystream. Encryption and decryption are the same operation.
//
// A stream either runs on from one Apply() to the next, or, when made
// restartable, can go back to the start of its keystream: the keyed state is
// kept aside and copied back, so a restart costs a copy of the state, not a
// new key schedule.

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
  [[nodiscard]] static std::optional<Rc4Stream> Create(std::span<const std::uint8_t> key, bool restartable = false);

  // XORs the next data.size() keystream bytes into data. Does not allocate.
  [[nodiscard]] bool Apply(std::span<std::uint8_t> data);

  // Back to the first keystream byte. Only for restartable streams; false if
  // the state cannot be copied.
  [[nodiscard]] bool Restart();

 private:
  struct ContextDeleter {
    void operator()(evp_cipher_ctx_st* context) const;
  };
  using Context = std::unique_ptr<evp_cipher_ctx_st, ContextDeleter>;
  Rc4Stream(Context context, Context keyed) : context_(std::move(context)), keyed_(std::move(keyed)) {}

  Context context_;
  Context keyed_;  // the state right after keying; null unless restartable
};

}  // namespace cipherdesk::cryptoapi
