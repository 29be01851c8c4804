#pragma once
// Whether a decryption makes sense. The data format carries no check: a
// wrong password, a wrong key or the wrong keystream rule "decrypts" to
// random bytes without a failure. What came out is looked at as it passes,
// in bounded memory: its start as file(1) would (file_type.h), and each
// chunk of the data's own chunking for the distribution of its bytes
// (byte_distribution.h).
//
// A wrong password or key makes every chunk random from the first byte; the
// wrong keystream rule (the platform's restarted keystream against our one
// long keystream) leaves the first chunk right and makes every later one
// random, since both rules start alike. So a chunk after the first that
// shows sense shows the key and the rule right, and a first chunk that shows
// sense shows the key right.
//
// What it cannot tell: data that is itself random-looking (compressed or
// encrypted) after its header. A start that libmagic knows as a compressed
// kind is plausible, and its random chunks are what such data holds, but
// neither the key (unless a chunk shows sense) nor the rule is shown right
// by them; nor is either shown for data too short to tell.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sense/byte_distribution.h"

namespace cipherdesk::sense {

enum class Sense {
  kPlausible,       // nothing speaks against it
  kFirstChunkOnly,  // the first chunk makes sense, every later one is random
  kImplausible,     // random-looking from its first byte
};

struct Verdict {
  Sense sense = Sense::kPlausible;
  // Shown right, not merely plausible: no wrong key or password gives such
  // data except by a chance below about 1e-9.
  bool keyShown = false;
  // The keystream rule shown right, as far as it matters: a chunk after the
  // first shows sense, or the data ends within its first chunk, where both
  // rules agree.
  bool ruleShown = false;
  // The start's kind by libmagic, when it was asked (it is only where the
  // distribution cannot tell).
  std::string mimeType;
  std::uint64_t length = 0;
};

class PlaintextCheck {
 public:
  // `chunkBytes`: the length of the data's chunks (the first starts at its
  // first byte).
  explicit PlaintextCheck(std::size_t chunkBytes);
  // The bytes it held are wiped.
  ~PlaintextCheck();
  PlaintextCheck(const PlaintextCheck&) = delete;
  PlaintextCheck& operator=(const PlaintextCheck&) = delete;

  // The plaintext's next bytes, in pieces of any length.
  void Feed(std::span<const std::uint8_t> bytes);

  // The verdict on all that was fed; once.
  [[nodiscard]] Verdict Finish();

  // How much of the start libmagic is shown.
  static constexpr std::size_t kStartBytes = 64 * 1024;

 private:
  void EndChunk();
  void Look(std::span<const std::uint8_t> chunk);

  std::size_t chunkBytes_;
  std::vector<std::uint8_t> start_;  // up to kStartBytes
  std::vector<std::uint8_t> chunk_;  // the chunk being fed
  std::uint64_t length_ = 0;
  bool firstDone_ = false;
  ChunkLook first_ = ChunkLook::kPlausible;
  std::uint64_t laterRandom_ = 0;  // later chunks that look random, of at least kCountedBytes
  bool laterShowsSense_ = false;
};

}  // namespace cipherdesk::sense
