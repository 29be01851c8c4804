/*
 * Presents an already open descriptor as a one-way stream over a buffered file reader or writer.
 * The reader's constructor checks and rewinds the file before the buffer takes the descriptor
 * over, and later reads report their progress to an observer. The writer passes writes, WriteOut
 * and Flush straight to its buffer and returns the results.
 */
#include "platform/toolkit/descriptor_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "file_engine/buffered_file_reader.h"
#include "file_engine/buffered_file_writer.h"
#include "file_engine/file_open.h"
#include "platform/toolkit/errors.h"
#include "platform/toolkit/transfer_observer.h"

namespace detail = cipherdesk::toolkit::detail;

struct TDescriptorReader::Impl {
  // Empty until the constructor's checks have passed, since the reader takes the descriptor over
  // when it is built.
  std::optional<detail::BufferedFileReader> reader;
  cipherdesk::toolkit::TransferObserver* observer = nullptr;
};

TDescriptorReader::TDescriptorReader(cipherdesk::kernel::UniqueFd fd, const ByteString& name)
    : impl_(std::make_unique<Impl>()) {
  struct stat status {};
  if (!fd.Valid() || ::fstat(fd.Get(), &status) != 0) throw EFOpenError("Cannot open file " + name, errno);
  if (!S_ISREG(status.st_mode))
    throw EFOpenError("Cannot open file " + name, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
  // Comes before the narrowing to int32 below, which relies on the size being within
  // kLargestSource.
  if (status.st_size > detail::kLargestSource) detail::RaiseSourceTooLarge(name);
  // The descriptor may arrive with its offset moved; the stream starts at byte 0 regardless.
  if (::lseek(fd.Get(), 0, SEEK_SET) != 0) throw EFOpenError("Cannot open file " + name, errno);
  const auto size = static_cast<std::int32_t>(status.st_size);
  impl_->reader.emplace(std::move(fd), detail::FileKind::kRegular, size, detail::kLargestSource);
  // Looked up once, at the open, and not owned: it has to outlive this reader.
  impl_->observer = cipherdesk::toolkit::CurrentTransferObserver();
  if (impl_->observer != nullptr) impl_->observer->SourceOpened(name, size);
}

TDescriptorReader::~TDescriptorReader() = default;

std::int32_t TDescriptorReader::Read(void* buffer, std::int32_t count) {
  const std::int32_t got = impl_->reader->Read(buffer, count);
  // Told after each read, including one that got nothing.
  if (impl_->observer != nullptr) impl_->observer->BytesRead(impl_->reader->Position());
  return got;
}

std::int32_t TDescriptorReader::Write(const void* /*buffer*/, std::int32_t /*count*/) { return 0; }

std::int32_t TDescriptorReader::Position() const { return impl_->reader->Position(); }

std::int32_t TDescriptorReader::Size() const { return impl_->reader->Size(); }

struct TDescriptorWriter::Impl {
  explicit Impl(cipherdesk::kernel::UniqueFd fd) : writer(std::move(fd), detail::FileKind::kRegular) {}
  detail::BufferedFileWriter writer;
};

TDescriptorWriter::TDescriptorWriter(cipherdesk::kernel::UniqueFd fd) : impl_(std::make_unique<Impl>(std::move(fd))) {}

TDescriptorWriter::~TDescriptorWriter() = default;

std::int32_t TDescriptorWriter::Read(void* /*buffer*/, std::int32_t /*count*/) { return 0; }

std::int32_t TDescriptorWriter::Write(const void* buffer, std::int32_t count) {
  return impl_->writer.Write(buffer, count);
}

// The position is the end of what was written: both answers are the writer's size.
std::int32_t TDescriptorWriter::Position() const { return impl_->writer.Size(); }

std::int32_t TDescriptorWriter::Size() const { return impl_->writer.Size(); }

bool TDescriptorWriter::WriteOut() { return impl_->writer.WriteOut(); }

bool TDescriptorWriter::Flush() { return impl_->writer.Flush(); }
