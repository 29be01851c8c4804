#include "format/age/scrypt_mix.h"

#include <emmintrin.h>

#include <cstring>
#include <vector>

#include "platform/kernel/wipe.h"

namespace cipherdesk::age {
namespace {

// A 64-byte Salsa20 block is kept as four vectors along its diagonals,
// (x0 x5 x10 x15) (x12 x1 x6 x11) (x8 x13 x2 x7) (x4 x9 x14 x3), so that
// each quarter round works on four words at once. XOR and addition do not
// care where a word sits, so the blocks stay in this order through the whole
// mix and are put back only at its end.
constexpr int kOrder[16] = {0, 5, 10, 15, 12, 1, 6, 11, 8, 13, 2, 7, 4, 9, 14, 3};

struct Block {
  __m128i v[4];
};

inline __m128i Rotate(__m128i x, int bits) {
  return _mm_or_si128(_mm_slli_epi32(x, bits), _mm_srli_epi32(x, 32 - bits));
}

// block = Salsa20/8(block ^ with), the core's output added to its input.
inline void Salsa8Xor(Block& block, const Block& with) {
  __m128i x0 = _mm_xor_si128(block.v[0], with.v[0]);
  __m128i x1 = _mm_xor_si128(block.v[1], with.v[1]);
  __m128i x2 = _mm_xor_si128(block.v[2], with.v[2]);
  __m128i x3 = _mm_xor_si128(block.v[3], with.v[3]);
  const __m128i in0 = x0, in1 = x1, in2 = x2, in3 = x3;
  for (int round = 0; round < 8; round += 2) {
    // Columns.
    x3 = _mm_xor_si128(x3, Rotate(_mm_add_epi32(x0, x1), 7));
    x2 = _mm_xor_si128(x2, Rotate(_mm_add_epi32(x3, x0), 9));
    x1 = _mm_xor_si128(x1, Rotate(_mm_add_epi32(x2, x3), 13));
    x0 = _mm_xor_si128(x0, Rotate(_mm_add_epi32(x1, x2), 18));
    // Rows: the same steps once the other diagonals are lined up.
    x1 = _mm_shuffle_epi32(x1, 0x39);
    x2 = _mm_shuffle_epi32(x2, 0x4E);
    x3 = _mm_shuffle_epi32(x3, 0x93);
    x1 = _mm_xor_si128(x1, Rotate(_mm_add_epi32(x0, x3), 7));
    x2 = _mm_xor_si128(x2, Rotate(_mm_add_epi32(x1, x0), 9));
    x3 = _mm_xor_si128(x3, Rotate(_mm_add_epi32(x2, x1), 13));
    x0 = _mm_xor_si128(x0, Rotate(_mm_add_epi32(x3, x2), 18));
    x1 = _mm_shuffle_epi32(x1, 0x93);
    x2 = _mm_shuffle_epi32(x2, 0x4E);
    x3 = _mm_shuffle_epi32(x3, 0x39);
  }
  block.v[0] = _mm_add_epi32(x0, in0);
  block.v[1] = _mm_add_epi32(x1, in1);
  block.v[2] = _mm_add_epi32(x2, in2);
  block.v[3] = _mm_add_epi32(x3, in3);
}

inline void XorInto(Block* to, const Block* from, std::size_t blocks) {
  for (std::size_t i = 0; i < blocks; ++i) {
    for (int k = 0; k < 4; ++k) to[i].v[k] = _mm_xor_si128(to[i].v[k], from[i].v[k]);
  }
}

// BlockMix of the 2r blocks of `in` into `out`: even blocks first, then odd.
void BlockMix(const Block* in, Block* out, std::uint32_t r) {
  Block x = in[2 * r - 1];
  for (std::uint32_t i = 0; i < 2 * r; i += 2) {
    Salsa8Xor(x, in[i]);
    out[i / 2] = x;
    Salsa8Xor(x, in[i + 1]);
    out[r + i / 2] = x;
  }
}

void ToDiagonals(const std::uint8_t* bytes, Block* blocks, std::size_t count) {
  for (std::size_t b = 0; b < count; ++b) {
    std::uint32_t words[16];
    std::uint32_t ordered[16];
    std::memcpy(words, bytes + 64 * b, 64);  // little-endian words on this machine
    for (int k = 0; k < 16; ++k) ordered[k] = words[kOrder[k]];
    std::memcpy(&blocks[b], ordered, 64);
    kernel::WipeMemory(words, sizeof words);
    kernel::WipeMemory(ordered, sizeof ordered);
  }
}

void FromDiagonals(const Block* blocks, std::uint8_t* bytes, std::size_t count) {
  for (std::size_t b = 0; b < count; ++b) {
    std::uint32_t words[16];
    std::uint32_t ordered[16];
    std::memcpy(ordered, &blocks[b], 64);
    for (int k = 0; k < 16; ++k) words[kOrder[k]] = ordered[k];
    std::memcpy(bytes + 64 * b, words, 64);
    kernel::WipeMemory(words, sizeof words);
    kernel::WipeMemory(ordered, sizeof ordered);
  }
}

// The first word of the last block, x0, sits first in its diagonal order.
inline std::uint64_t Integerify(const Block* x, std::uint32_t r) {
  std::uint64_t low = 0;
  std::memcpy(&low, &x[2 * r - 1], 4);
  std::uint32_t high = 0;
  // x1 is the second lane of the second diagonal (word 5 of the order).
  std::memcpy(&high, reinterpret_cast<const std::uint32_t*>(&x[2 * r - 1]) + 5, 4);
  return low | (std::uint64_t{high} << 32);
}

}  // namespace

void ScryptMix(std::uint8_t* block, std::uint32_t r, std::uint64_t n, void* work) noexcept {
  const std::size_t blocks = 2 * std::size_t{r};
  auto* table = static_cast<Block*>(work);
  std::vector<Block> x(blocks);
  std::vector<Block> y(blocks);
  ToDiagonals(block, x.data(), blocks);
  for (std::uint64_t i = 0; i < n; ++i) {
    std::memcpy(&table[i * blocks], x.data(), blocks * sizeof(Block));
    BlockMix(x.data(), y.data(), r);
    x.swap(y);
  }
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t j = Integerify(x.data(), r) & (n - 1);
    XorInto(x.data(), &table[j * blocks], blocks);
    BlockMix(x.data(), y.data(), r);
    x.swap(y);
  }
  FromDiagonals(x.data(), block, blocks);
  kernel::WipeMemory(x.data(), blocks * sizeof(Block));
  kernel::WipeMemory(y.data(), blocks * sizeof(Block));
  kernel::WipeMemory(work, n * blocks * sizeof(Block));
}

}  // namespace cipherdesk::age
