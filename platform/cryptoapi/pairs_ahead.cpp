#include "platform/cryptoapi/pairs_ahead.h"

#include <system_error>
#include <utility>

namespace cipherdesk::cryptoapi {
namespace {

int IndexOf(PairKind kind) { return kind == PairKind::Signature ? 0 : 1; }

}  // namespace

PairsAhead::~PairsAhead() {
  stopping_.store(true, std::memory_order_relaxed);
  for (Slot& slot : slots_) {
    if (slot.maker.joinable()) slot.maker.join();
  }
}

void PairsAhead::Start(PairKind kind) {
  std::lock_guard lock(mutex_);
  Slot& slot = slots_[IndexOf(kind)];
  if (slot.started) return;
  try {
    slot.maker = std::thread([this, &slot] {
      try {
        slot.pair = RsaKeyPair::Generate(RsaKeyPair::kDefaultBits, &stopping_);
      } catch (...) {
        slot.pair.reset();  // no memory: CryptGenKey makes it, or says why not
      }
    });
    slot.started = true;
  } catch (const std::system_error&) {
    // No thread to be had: the pair is made when it is asked for.
  }
}

std::optional<RsaKeyPair> PairsAhead::Take(PairKind kind) {
  Slot& slot = slots_[IndexOf(kind)];
  std::thread maker;
  {
    std::lock_guard lock(mutex_);
    maker = std::move(slot.maker);
  }
  if (maker.joinable()) maker.join();
  std::lock_guard lock(mutex_);
  return std::exchange(slot.pair, std::nullopt);
}

}  // namespace cipherdesk::cryptoapi
