#pragma once
// RC4 under the rule of keys whose keystream starts again after every
// final-flagged call. Such a key's data is enciphered again and again with the
// same first keystream bytes, so they are made once, into a pad, and XORed into
// every later call; RC4 itself runs only where a call reaches past the pad.
//
// The pad grows as far as the longest run of calls from the keystream's start
// asks (a file's 1000-byte chunks ask for 1000 bytes), and no further than
// kMaxPadBytes: a single very long call is not kept as keystream for the key's
// whole life. It is key material: it lives in the key's object and is wiped
// with it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/cryptoapi/rc4_stream.h"
#include "platform/keys/secret_bytes.h"

namespace cipherdesk::cryptoapi {

class RestartingRc4 {
 public:
  static constexpr std::size_t kMaxPadBytes = 64 * 1024;

  // At the start of the keystream of `key`; nullopt as Rc4Stream::Create.
  [[nodiscard]] static std::optional<RestartingRc4> Create(std::span<const std::uint8_t> key);

  // XORs the next data.size() keystream bytes into data. After a final call
  // the next one starts at the keystream's first byte; otherwise it goes on
  // where this one stopped. Allocates only to grow the pad.
  [[nodiscard]] bool Apply(std::span<std::uint8_t> data, bool final);

 private:
  explicit RestartingRc4(Rc4Stream stream) : stream_(std::move(stream)) {}

  // The pad as far as keystream byte `end`.
  [[nodiscard]] bool GrowPad(std::size_t end);
  // RC4 itself over `data`, the keystream from byte `from` on.
  [[nodiscard]] bool RunStream(std::size_t from, std::span<std::uint8_t> data);

  Rc4Stream stream_;          // restartable
  std::size_t streamAt_ = 0;  // the keystream byte stream_ gives next
  SecretBytes pad_;           // keystream bytes 0 to pad_.size()
  std::size_t position_ = 0;  // the keystream byte the next call starts with
};

}  // namespace cipherdesk::cryptoapi
