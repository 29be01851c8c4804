#include "platform/cryptoapi/new_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/unique_fd.h"

namespace cipherdesk::cryptoapi {
namespace {

using kernel::UniqueFd;

// 0 when all of it was written, else why not. The key store's writes go past
// the file streams' test faults: a pair file is not a stream's output.
int WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  return kernel::WriteAll(fd, data, size) == size ? 0 : errno;
}

void Reach(PairWriteHook reach, PairWriteStage stage) {
  if (reach != nullptr) reach(stage);
}

}  // namespace

int WriteNewFile(int folder, const std::string& name, std::span<const std::uint8_t> content, PairWriteHook reach) {
  static std::atomic<unsigned> sequence{0};
  std::string temporaryName;
  UniqueFd temporary;
  for (int attempt = 0; attempt < 100 && !temporary.Valid(); ++attempt) {
    temporaryName = std::string(kTemporaryPrefix) + name + "-" + std::to_string(::getpid()) + "-" +
                    std::to_string(sequence.fetch_add(1));
    temporary = kernel::OpenAtWithoutFollowing(folder, temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (!temporary.Valid() && errno != EEXIST) return errno;
  }
  if (!temporary.Valid()) return EEXIST;
  Reach(reach, PairWriteStage::TemporaryCreated);

  const std::size_t half = content.size() / 2;
  int error = WriteAll(temporary.Get(), content.data(), half);
  if (error == 0) Reach(reach, PairWriteStage::TemporaryHalfWritten);
  if (error == 0) error = WriteAll(temporary.Get(), content.data() + half, content.size() - half);
  if (error == 0 && !kernel::SyncToDisk(temporary.Get())) error = errno;
  temporary = UniqueFd();
  if (error != 0) {
    (void)::unlinkat(folder, temporaryName.c_str(), 0);
    return error;
  }
  Reach(reach, PairWriteStage::TemporarySynced);

  const bool linked = ::linkat(folder, temporaryName.c_str(), folder, name.c_str(), 0) == 0;
  const int linkError = errno;
  if (linked) Reach(reach, PairWriteStage::Linked);
  (void)::unlinkat(folder, temporaryName.c_str(), 0);
  if (!linked) return linkError;
  return kernel::SyncToDisk(folder) ? 0 : errno;
}

int WriteNewFile(const std::string& path, std::span<const std::uint8_t> content) {
  const std::size_t slash = path.rfind('/');
  const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return EISDIR;
  const UniqueFd folder = kernel::OpenFile(folderPath.c_str(), O_RDONLY | O_DIRECTORY);
  if (!folder.Valid()) return errno;
  return WriteNewFile(folder.Get(), name, content);
}

}  // namespace cipherdesk::cryptoapi
