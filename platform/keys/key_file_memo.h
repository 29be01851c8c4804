#pragma once
// What the key store made of each key file it read this run, by the file's
// identity: however often the store is asked for a pair (every context looks
// its pairs up again), a file is read and decoded once, and again only when
// it is another file or has changed since. The checks on the file itself
// (link, owner, mode, type, size) still run on every use; only the reading
// and decoding are remembered. The store forgets everything whenever it
// writes or removes a key file.

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>

#include "platform/keys/outcome.h"
#include "platform/keys/rsa_key.h"

namespace cipherdesk::cryptoapi {

// A file is the same one, unchanged, while all of these stay: a rewrite
// moves the change time even when it keeps the size, and a file put in its
// place is another inode or has another change time.
struct KeyFileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  unsigned minBits = 0;  // the same file read under another rule is another reading
};

[[nodiscard]] KeyFileIdentity IdentityOf(const struct stat& status, unsigned minBits);

// A file's key, or why it holds none: NTE_KEYSET_ENTRY_BAD (not a usable
// key file) or NTE_BAD_KEY (a key refused for its kind or size, described
// in `unusable`). Read errors are never remembered.
struct KeyFileReading {
  Outcome<RsaKeyPair> key;
  UnusableKey unusable;
};

[[nodiscard]] std::optional<KeyFileReading> RecalledReading(const KeyFileIdentity& identity);
void RememberReading(const KeyFileIdentity& identity, const KeyFileReading& reading);
void ForgetKeyFileReadings();

}  // namespace cipherdesk::cryptoapi
