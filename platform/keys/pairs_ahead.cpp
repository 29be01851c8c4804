#include "platform/keys/pairs_ahead.h"

#include <algorithm>
#include <new>
#include <utility>

#include "platform/kernel/worker_thread.h"

namespace cipherdesk::cryptoapi {
namespace {

int IndexOf(PairKind kind) { return kind == PairKind::Signature ? 0 : 1; }

}  // namespace

PairsAhead::~PairsAhead() {
  for (Slot& slot : slots_) slot.stop.store(true, std::memory_order_relaxed);
  for (Slot& slot : slots_) {
    for (std::thread& maker : slot.makers) {
      if (maker.joinable()) maker.join();
    }
  }
}

unsigned PairsAhead::MakersPerPair() { return std::clamp(std::thread::hardware_concurrency() / 2, 1u, 3u); }

void PairsAhead::Make(Slot& slot) {
  std::optional<RsaKeyPair> pair;
  try {
    pair = RsaKeyPair::Generate(RsaKeyPair::kDefaultBits, &slot.stop);
  } catch (...) {
    pair.reset();  // no memory: another maker may still succeed, else CryptGenKey says why
  }
  if (!pair) return;
  std::lock_guard lock(mutex_);
  if (slot.pair) return;  // another maker was first
  slot.pair = std::move(pair);
  slot.stop.store(true, std::memory_order_relaxed);
}

void PairsAhead::Start(PairKind kind) {
  std::lock_guard lock(mutex_);
  Slot& slot = slots_[IndexOf(kind)];
  if (slot.started) return;
  slot.started = true;
  // Asked once: the machine's core count is read from /sys each time.
  const unsigned makers = MakersPerPair();
  try {
    slot.makers.reserve(makers);  // no allocation once a thread runs
  } catch (const std::bad_alloc&) {
    return;
  }
  for (unsigned i = 0; i < makers; ++i) {
    std::optional<std::thread> maker = kernel::StartWorkerThread([this, &slot] { Make(slot); });
    if (!maker) break;  // no more threads to be had: the makers running go on
    slot.makers.push_back(std::move(*maker));
  }
  // Without any maker the pair is made when it is asked for.
}

std::optional<RsaKeyPair> PairsAhead::Take(PairKind kind) {
  Slot& slot = slots_[IndexOf(kind)];
  std::vector<std::thread> makers;
  {
    std::lock_guard lock(mutex_);
    makers = std::move(slot.makers);
  }
  for (std::thread& maker : makers) {
    if (maker.joinable()) maker.join();
  }
  std::lock_guard lock(mutex_);
  return std::exchange(slot.pair, std::nullopt);
}

}  // namespace cipherdesk::cryptoapi
