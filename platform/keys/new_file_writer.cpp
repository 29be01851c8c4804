#include "platform/keys/new_file_writer.h"

#include <fcntl.h>

#include <cerrno>
#include <optional>

#include "platform/kernel/atomic_file.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/path_walk.h"
#include "platform/kernel/unique_fd.h"
#include "platform/kernel/unsynced_notes.h"

namespace cipherdesk::cryptoapi {
namespace {

// 0 when all of it was written, else why not. The key store's writes go past
// the file streams' test faults: a pair file is not a stream's output.
int WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  return kernel::WriteAll(fd, data, size) == size ? 0 : errno;
}

void Reach(PairWriteHook reach, PairWriteStage stage) {
  if (reach != nullptr) reach(stage);
}

}  // namespace

int WriteNewFile(int folder, const std::string& name, const std::string& path, std::span<const std::uint8_t> content,
                 PairWriteHook reach) {
  kernel::AtomicFile file;
  if (const int error = file.Open(folder, name, std::nullopt); error != 0) return error;
  Reach(reach, PairWriteStage::TemporaryCreated);

  const std::size_t half = content.size() / 2;
  int error = WriteAll(file.Descriptor(), content.data(), half);
  if (error == 0) Reach(reach, PairWriteStage::TemporaryHalfWritten);
  if (error == 0) error = WriteAll(file.Descriptor(), content.data() + half, content.size() - half);
  if (error == 0 && !kernel::SyncToDisk(file.Descriptor())) error = errno;
  if (error != 0) return error;
  Reach(reach, PairWriteStage::TemporarySynced);

  switch (file.Commit()) {
    case kernel::CommitResult::kDone:
      Reach(reach, PairWriteStage::Linked);
      return 0;
    case kernel::CommitResult::kNameTaken:
      return EEXIST;
    case kernel::CommitResult::kPlacedNotSynced:
      Reach(reach, PairWriteStage::Linked);
      kernel::NoteUnsynced(kernel::Unsynced::Kind::kFile, path, file.Error());
      return 0;
    case kernel::CommitResult::kChanged:
    case kernel::CommitResult::kFailed:
      break;
  }
  return file.Error() != 0 ? file.Error() : EIO;
}

int WriteNewFile(const std::string& path, std::span<const std::uint8_t> content) {
  // Its folder walked to as every output's is: a link the rule refuses on
  // the way gives EACCES; a link as the name itself is a name taken.
  const kernel::WalkedPath walked = kernel::WalkPath(path, kernel::LastName::kKeep);
  if (walked.error != 0) return walked.error;
  if (walked.name.empty() || walked.name == "." || walked.name == "..") return EISDIR;
  return WriteNewFile(walked.folder.Get(), walked.name, path, content);
}

}  // namespace cipherdesk::cryptoapi
