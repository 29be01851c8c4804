#include "sense/plaintext_check.h"

#include <algorithm>

#include "platform/kernel/wipe.h"
#include "sense/file_type.h"

namespace cipherdesk::sense {

PlaintextCheck::PlaintextCheck(std::size_t chunkBytes) : chunkBytes_(chunkBytes) {
  start_.reserve(kStartBytes);
  chunk_.reserve(chunkBytes_);
}

PlaintextCheck::~PlaintextCheck() {
  kernel::WipeMemory(start_.data(), start_.capacity());
  kernel::WipeMemory(chunk_.data(), chunk_.capacity());
}

void PlaintextCheck::Feed(std::span<const std::uint8_t> bytes) {
  length_ += bytes.size();
  const std::size_t kept = std::min(bytes.size(), kStartBytes - start_.size());
  start_.insert(start_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
  while (!bytes.empty()) {
    // Once a later chunk showed sense, no chunk can change the verdict.
    if (laterShowsSense_) return;
    if (chunk_.empty() && bytes.size() >= chunkBytes_) {
      // A whole chunk where the data's chunks begin: looked at where it is.
      Look(bytes.first(chunkBytes_));
      bytes = bytes.subspan(chunkBytes_);
      continue;
    }
    const std::size_t take = std::min(bytes.size(), chunkBytes_ - chunk_.size());
    chunk_.insert(chunk_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (chunk_.size() == chunkBytes_) EndChunk();
  }
}

void PlaintextCheck::EndChunk() {
  Look(chunk_);
  kernel::WipeMemory(chunk_.data(), chunk_.size());
  chunk_.clear();
}

void PlaintextCheck::Look(std::span<const std::uint8_t> chunk) {
  const ChunkLook look = LookOf(chunk);
  if (!firstDone_) {
    first_ = look;
    firstDone_ = true;
  } else if (look == ChunkLook::kShowsSense) {
    laterShowsSense_ = true;
  } else if (look == ChunkLook::kRandomLooking && chunk.size() >= kCountedBytes) {
    ++laterRandom_;
  }
}

Verdict PlaintextCheck::Finish() {
  if (!chunk_.empty() && !laterShowsSense_) EndChunk();
  Verdict verdict;
  verdict.length = length_;
  // Nothing decrypts to nothing under any key.
  verdict.keyShown = length_ == 0 || first_ == ChunkLook::kShowsSense || laterShowsSense_;
  verdict.ruleShown = laterShowsSense_ || length_ <= chunkBytes_;
  const bool randomStart = first_ == ChunkLook::kRandomLooking;
  const bool randomLater = laterRandom_ > 0 && !laterShowsSense_;
  if (!randomStart && !randomLater) return verdict;

  // Only the kind of the data can tell these apart from a wrong key.
  verdict.mimeType = MimeTypeOf(start_);
  const KindFacts kind = FactsOf(verdict.mimeType);
  if (randomStart && !(kind.randomContent && kind.longSignature)) {
    verdict.sense = Sense::kImplausible;
  } else if (randomLater && !kind.randomContent) {
    verdict.sense = Sense::kFirstChunkOnly;
  }
  return verdict;
}

}  // namespace cipherdesk::sense
