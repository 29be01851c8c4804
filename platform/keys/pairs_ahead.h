#pragma once
// Key pairs of one context made ahead, from the moment the context finds its
// container without them: a new container, or a lookup that finds a pair
// missing. Both pairs of a first use are then made at once, while the caller
// says what it is about to create, instead of one after the other.
//
// How long a pair takes is mostly luck: the search for its primes. Where the
// machine has cores to spare, each pair is searched for by several makers at
// once and the first one done stops the others, so that the wait is the
// shortest of their searches instead of one search's. The makers are worker
// threads: an interrupt reaches the thread that cleans up after it.
//
// Nothing made ahead is stored here: CryptGenKey takes the pair when it is
// asked to make one, and stores it then, as it would have stored a pair it
// made itself. Releasing the context stops what is still being made and
// throws away what nobody asked for.

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/keys/key_store.h"
#include "platform/keys/rsa_key.h"

namespace cipherdesk::cryptoapi {

class PairsAhead {
 public:
  PairsAhead() = default;
  ~PairsAhead();
  PairsAhead(const PairsAhead&) = delete;
  PairsAhead& operator=(const PairsAhead&) = delete;

  // Starts making a pair of this kind, once in the context's life. Without a
  // thread to make it on, nothing starts, and the pair is made when it is
  // asked for.
  void Start(PairKind kind);

  // The pair made ahead for this kind, once it is done; nullopt when none
  // was started or making it failed. Each is handed out once.
  [[nodiscard]] std::optional<RsaKeyPair> Take(PairKind kind);

  // How many makers search for one pair: half the machine's cores, so that
  // both pairs of a first use have theirs, at least one and at most three.
  [[nodiscard]] static unsigned MakersPerPair();

 private:
  struct Slot {
    std::vector<std::thread> makers;
    std::optional<RsaKeyPair> pair;  // the first maker's result, under mutex_
    std::atomic<bool> stop{false};   // the pair is done, or the context is going
    bool started = false;
  };

  void Make(Slot& slot);

  std::mutex mutex_;
  Slot slots_[2];
};

}  // namespace cipherdesk::cryptoapi
