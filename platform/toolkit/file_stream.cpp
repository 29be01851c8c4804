#include "platform/toolkit/file_stream.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include "file_engine/buffered_file_reader.h"
#include "file_engine/buffered_file_writer.h"
#include "file_engine/file_open.h"
#include "file_engine/replacement_file.h"
#include "platform/toolkit/errors.h"
#include "platform/toolkit/system_path.h"
#include "platform/toolkit/transfer_observer.h"

namespace detail = cipherdesk::toolkit::detail;

namespace {

thread_local int lastOutputFailure = 0;

// Keeps the first reason a writer gives: what comes after follows from it.
bool Noted(bool succeeded, int failure) noexcept {
  if (!succeeded && lastOutputFailure == 0) lastOutputFailure = failure;
  return succeeded;
}

}  // namespace

int cipherdesk::toolkit::LastOutputFailure() noexcept { return lastOutputFailure; }

// A stream is either a reader (fmOpenRead) or a writer (fmCreate); the other
// direction's calls do nothing and return 0. The writer is declared after
// the replacement, so it goes first: its descriptor is closed before the
// replacement removes an uncommitted temporary file.
struct TFileStream::Impl {
  std::optional<detail::BufferedFileReader> reader;
  std::optional<detail::SourceRegistration> readerRegistration;
  // A shared source, looked at again once read to its end.
  cipherdesk::kernel::UniqueFd watched;
  struct stat atOpen {};
  // Absent for standard output, which is written straight through.
  std::optional<detail::ReplacementFile> replacement;
  std::optional<detail::BufferedFileWriter> writer;
  // Told of every read of a reader; taken when the stream is made.
  cipherdesk::toolkit::TransferObserver* observer = nullptr;
  // The path as given, for what a reader raises.
  ByteString path;
};

TFileStream::TFileStream(const ByteString& path, std::uint16_t mode) : impl_(std::make_unique<Impl>()) {
  if (mode == fmOpenRead) {
    detail::FileForReading file = detail::OpenForReading(path);
    impl_->readerRegistration.emplace(std::move(file.registration));
    impl_->watched = std::move(file.watched);
    impl_->atOpen = file.atOpen;
    impl_->path = path;
    impl_->reader.emplace(std::move(file.fd), file.kind, file.size, detail::kLargestSource);
    impl_->observer = cipherdesk::toolkit::CurrentTransferObserver();
    if (impl_->observer != nullptr) {
      impl_->observer->SourceOpened(path, file.kind == detail::FileKind::kRegular ? file.size : -1);
    }
  } else if (mode == fmCreate) {
    lastOutputFailure = 0;
    if (std::optional<detail::FileForWriting> standardOutput = detail::StandardOutputFor(path)) {
      impl_->writer.emplace(std::move(standardOutput->fd), standardOutput->kind);
      return;
    }
    const ByteString failure = "Cannot create file " + path;
    if (path.find('\0') != ByteString::npos) throw EFCreateError(failure, EINVAL);
    int error = 0;
    const std::optional<std::string> systemPath = cipherdesk::toolkit::SystemPath(path, &error);
    if (!systemPath) throw EFCreateError(failure, error);
    impl_->replacement.emplace(*systemPath, failure);
    // The replacement is a regular file of its own making.
    impl_->writer.emplace(impl_->replacement->TakeDescriptor(), detail::FileKind::kRegular);
  } else {
    // The program opens files in these two ways only; any other mode is
    // refused before the file is touched.
    throw EFOpenError("Cannot open file " + path, EINVAL);
  }
}

TFileStream::~TFileStream() = default;

std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
  if (!impl_->reader) return 0;
  const std::int32_t got = impl_->reader->Read(buffer, count);
  if (impl_->observer != nullptr) impl_->observer->BytesRead(impl_->reader->Position());
  // A pipe, or a file growing while read, that goes on past the largest
  // source is refused as a file of that length is at its opening: the run
  // ends there, rather than as if nothing could be read.
  if (got < count && impl_->reader->Position() == detail::kLargestSource &&
      impl_->reader->Size() > detail::kLargestSource) {
    detail::RaiseSourceTooLarge(impl_->path);
  }
  // Read to its end: a shared source must be as it was when opened, or what
  // was read may be half of one version and half of another.
  if (impl_->watched.Valid() && (got < count || impl_->reader->Position() >= impl_->reader->Size())) {
    detail::RefuseIfChanged(impl_->path, impl_->watched.Get(), impl_->atOpen);
  }
  return got;
}

std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
  if (!impl_->writer) return 0;
  const std::int32_t written = impl_->writer->Write(buffer, count);
  if (written != count && count > 0) (void)Noted(false, impl_->writer->Failure());
  return written;
}

std::int32_t TFileStream::Position() const {
  // A writer only appends, so its position is its end.
  return impl_->reader ? impl_->reader->Position() : impl_->writer->Size();
}

std::int32_t TFileStream::Size() const { return impl_->reader ? impl_->reader->Size() : impl_->writer->Size(); }

bool TFileStream::WriteOut() {
  if (!impl_->writer) return true;
  const bool written = impl_->writer->WriteOut();
  return Noted(written, impl_->writer->Failure());
}

bool TFileStream::Flush() {
  if (!impl_->writer) return true;
  const bool flushed = impl_->writer->Flush();
  return Noted(flushed, impl_->writer->Failure());
}

bool TFileStream::Commit() {
  if (!impl_->writer || !Flush()) return false;
  if (!impl_->replacement) return true;
  const bool committed = impl_->replacement->Commit();
  return Noted(committed, impl_->replacement->Error());
}
