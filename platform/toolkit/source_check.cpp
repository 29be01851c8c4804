#include "platform/toolkit/source_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "file_engine/file_open.h"
#include "platform/toolkit/standard_streams.h"
#include "platform/toolkit/system_path.h"

namespace cipherdesk::toolkit {
namespace {

std::atomic<SourceSharing> sharing{SourceSharing::kExclusive};

struct Entry {
  std::string systemPath;
  kernel::UniqueFd fd;
  int error = 0;
  StreamRefusal refusal = StreamRefusal::kNone;
  struct stat looked {};
};

std::mutex registryLock;
std::map<int, Entry> liveChecks;
int lastId = 0;

}  // namespace

void SetSourceSharing(SourceSharing chosen) noexcept { sharing.store(chosen); }

SourceSharing CurrentSourceSharing() noexcept { return sharing.load(); }

namespace detail {

std::optional<HeldSource> HeldSourceFor(const std::string& systemPath) {
  const std::lock_guard<std::mutex> guard(registryLock);
  // The newest live check of the path.
  for (auto it = liveChecks.rbegin(); it != liveChecks.rend(); ++it) {
    const Entry& entry = it->second;
    if (entry.systemPath != systemPath) continue;
    HeldSource held;
    held.error = entry.error;
    held.refusal = entry.refusal;
    held.looked = entry.looked;
    if (entry.fd.Valid()) {
      held.fd = kernel::UniqueFd(::fcntl(entry.fd.Get(), F_DUPFD_CLOEXEC, 0));
      if (!held.fd.Valid()) held.error = errno;
    }
    return held;
  }
  return std::nullopt;
}

}  // namespace detail

SourceCheck::SourceCheck(const ByteString& path, std::optional<kernel::FileIdentity> expected) {
  if (path.find('\0') != ByteString::npos || (path == "-" && DashNamesStandardStreams())) return;
  const std::optional<std::string> systemPath = SystemPath(path);
  if (!systemPath) return;  // the stream says why
  Entry entry{*systemPath, {}, 0, StreamRefusal::kNone, {}};
  entry.fd = detail::OpenSourceFile(*systemPath, entry.error, entry.refusal);
  struct stat& status = entry.looked;
  if (entry.fd.Valid() && ::fstat(entry.fd.Get(), &status) == 0) {
    if (expected && kernel::FileIdentity{status.st_dev, status.st_ino} != *expected) {
      // Not the file the walk found: the run reads nothing of it.
      entry.fd = kernel::UniqueFd();
      entry.refusal = StreamRefusal::kChangedSinceChecked;
    } else if (S_ISREG(status.st_mode)) {
      size_ = status.st_size;
    }
  }
  fd_ = entry.fd.Get();
  const std::lock_guard<std::mutex> guard(registryLock);
  id_ = ++lastId;
  liveChecks.emplace(id_, std::move(entry));
}

SourceCheck::~SourceCheck() {
  if (id_ == 0) return;
  const std::lock_guard<std::mutex> guard(registryLock);
  liveChecks.erase(id_);
}

}  // namespace cipherdesk::toolkit
