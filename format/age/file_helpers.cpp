#include "format/age/file_helpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/kernel/atomic_file.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/unique_fd.h"
#include "platform/kernel/wipe.h"

namespace cipherdesk::age {
namespace {

// Reads are this large, so that a read, like a write, is one call for many
// chunks.
constexpr std::size_t kReadSize = std::size_t{1} << 20;

Failure InputFailure(FailureDetail detail) { return Failure{FailureClass::kInput, detail, errno}; }
Failure OutputFailure(FailureDetail detail, int error) { return Failure{FailureClass::kOutput, detail, error}; }

Sink DescriptorSink(int destination) {
  return [destination](std::span<const std::uint8_t> bytes) -> std::optional<Failure> {
    if (kernel::WriteAll(destination, bytes.data(), bytes.size()) != bytes.size())
      return OutputFailure(FailureDetail::kWrite, errno);
    return std::nullopt;
  };
}

// Feeds everything `source` holds to `take`, then calls `finish`. The
// buffer, which may hold plaintext, is wiped.
std::optional<Failure> Pump(int source,
                            const std::function<std::optional<Failure>(std::span<const std::uint8_t>)>& take,
                            const std::function<std::optional<Failure>()>& finish) {
  std::vector<std::uint8_t> buffer(kReadSize);
  std::optional<Failure> failure;
  while (!failure) {
    const ssize_t got = kernel::ReadSome(source, buffer.data(), buffer.size());
    if (got < 0) {
      failure = InputFailure(FailureDetail::kRead);
    } else if (got == 0) {
      failure = finish();
      break;
    } else {
      failure = take({buffer.data(), static_cast<std::size_t>(got)});
    }
  }
  kernel::WipeMemory(buffer.data(), buffer.size());
  return failure;
}

// Opens `source`, makes the new file for `destination`, runs `work` from one
// to the other, and names the new file only when the work succeeded.
std::optional<Failure> FileToFile(const std::string& source, const std::string& destination,
                                  const std::function<std::optional<Failure>(int, int)>& work) {
  const kernel::UniqueFd input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!input.Valid()) return InputFailure(FailureDetail::kOpen);
  const std::filesystem::path path(destination);
  const std::string folderName = path.has_parent_path() ? path.parent_path().string() : ".";
  const kernel::UniqueFd folder(::open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid()) return OutputFailure(FailureDetail::kOpen, errno);
  const std::string name = path.filename().string();
  if (kernel::IdentityAt(folder.Get(), name.c_str())) return OutputFailure(FailureDetail::kOpen, EEXIST);
  kernel::AtomicFile output;
  if (const int error = output.Open(folder.Get(), name, std::nullopt); error != 0)
    return OutputFailure(FailureDetail::kOpen, error);
  if (std::optional<Failure> failure = work(input.Get(), output.Descriptor())) return failure;
  if (!kernel::SyncToDisk(output.Descriptor())) return OutputFailure(FailureDetail::kWrite, errno);
  switch (output.Commit()) {
    case kernel::CommitResult::kDone:
    case kernel::CommitResult::kPlacedNotSynced:
      return std::nullopt;
    case kernel::CommitResult::kNameTaken:
      return OutputFailure(FailureDetail::kCommit, EEXIST);
    case kernel::CommitResult::kChanged:
    case kernel::CommitResult::kFailed:
      break;
  }
  return OutputFailure(FailureDetail::kCommit, output.Error());
}

}  // namespace

std::optional<Failure> EncryptStream(int source, int destination, std::span<const Recipient* const> recipients,
                                     WriterOptions options) {
  Writer writer(DescriptorSink(destination), options);
  if (std::optional<Failure> failure = writer.Begin(recipients)) return failure;
  return Pump(
      source, [&writer](std::span<const std::uint8_t> bytes) { return writer.Write(bytes); },
      [&writer] { return writer.Finish(); });
}

std::optional<Failure> DecryptStream(int source, int destination, std::vector<const Identity*> identities,
                                     ReaderOptions options) {
  Reader reader(std::move(identities), DescriptorSink(destination), options);
  return Pump(
      source, [&reader](std::span<const std::uint8_t> bytes) { return reader.Write(bytes); },
      [&reader] { return reader.Finish(); });
}

std::optional<Failure> EncryptFile(const std::string& source, const std::string& destination,
                                   std::span<const Recipient* const> recipients, WriterOptions options) {
  return FileToFile(source, destination,
                    [&](int input, int output) { return EncryptStream(input, output, recipients, options); });
}

std::optional<Failure> DecryptFile(const std::string& source, const std::string& destination,
                                   std::vector<const Identity*> identities, ReaderOptions options) {
  return FileToFile(source, destination, [&](int input, int output) {
    return DecryptStream(input, output, std::move(identities), options);
  });
}

}  // namespace cipherdesk::age
