#include "platform/keys/key_file_memo.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace cipherdesk::cryptoapi {
namespace {

// A container holds two pairs and a few decrypt-only keys; beyond this the
// oldest readings make room.
constexpr std::size_t kMostReadings = 64;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool Same(const KeyFileIdentity& a, const KeyFileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && SameTime(a.modified, b.modified) &&
         SameTime(a.changed, b.changed) && a.minBits == b.minBits;
}

struct Memo {
  std::mutex mutex;
  std::deque<std::pair<KeyFileIdentity, KeyFileReading>> readings;
};

// Never destroyed, as the handle table: its keys hold OpenSSL state, which
// must not be freed after OpenSSL's own exit handler has run.
Memo& TheMemo() {
  static Memo* const memo = new Memo;
  return *memo;
}

}  // namespace

KeyFileIdentity IdentityOf(const struct stat& status, unsigned minBits) {
  return KeyFileIdentity{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim, minBits};
}

std::optional<KeyFileReading> RecalledReading(const KeyFileIdentity& identity) {
  Memo& memo = TheMemo();
  std::lock_guard lock(memo.mutex);
  for (const auto& [known, reading] : memo.readings) {
    if (Same(known, identity)) return reading;
  }
  return std::nullopt;
}

void RememberReading(const KeyFileIdentity& identity, const KeyFileReading& reading) {
  Memo& memo = TheMemo();
  std::lock_guard lock(memo.mutex);
  std::erase_if(memo.readings, [&](const auto& entry) {
    return entry.first.device == identity.device && entry.first.inode == identity.inode &&
           entry.first.minBits == identity.minBits;
  });
  if (memo.readings.size() >= kMostReadings) memo.readings.pop_front();
  memo.readings.emplace_back(identity, reading);
}

void ForgetKeyFileReadings() {
  Memo& memo = TheMemo();
  decltype(memo.readings) forgotten;  // freed after the lock is let go
  std::lock_guard lock(memo.mutex);
  forgotten.swap(memo.readings);
}

}  // namespace cipherdesk::cryptoapi
