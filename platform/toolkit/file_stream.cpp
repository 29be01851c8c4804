#include "platform/toolkit/file_stream.h"

#include <optional>

#include "platform/toolkit/buffered_file_reader.h"
#include "platform/toolkit/buffered_file_writer.h"
#include "platform/toolkit/errors.h"
#include "platform/toolkit/file_open.h"
#include "platform/toolkit/transfer_observer.h"

using cipherdesk::toolkit::detail::BufferedFileReader;
using cipherdesk::toolkit::detail::BufferedFileWriter;

// A stream is either a reader (fmOpenRead) or a writer (fmCreate); the other
// direction's calls do nothing and return 0.
struct TFileStream::Impl {
  std::optional<BufferedFileReader> reader;
  std::optional<BufferedFileWriter> writer;
  // Told of every read of a reader; taken when the stream is made.
  cipherdesk::toolkit::TransferObserver* observer = nullptr;
};

TFileStream::TFileStream(const ByteString& path, std::uint16_t mode) : impl_(std::make_unique<Impl>()) {
  namespace detail = cipherdesk::toolkit::detail;
  if (mode == fmOpenRead) {
    auto file = detail::OpenForReading(path);
    impl_->reader.emplace(std::move(file.fd), file.size);
    impl_->observer = cipherdesk::toolkit::CurrentTransferObserver();
    if (impl_->observer != nullptr) impl_->observer->SourceOpened(path, file.size);
  } else if (mode == fmCreate) {
    impl_->writer.emplace(detail::CreateForWriting(path));
  } else {
    // The program opens files in these two ways only; any other mode is
    // refused before the file is touched.
    throw EFOpenError("Cannot open file " + path);
  }
}

TFileStream::~TFileStream() = default;

std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
  if (!impl_->reader) return 0;
  const std::int32_t got = impl_->reader->Read(buffer, count);
  if (impl_->observer != nullptr) impl_->observer->BytesRead(impl_->reader->Position());
  return got;
}

std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
  return impl_->writer ? impl_->writer->Write(buffer, count) : 0;
}

std::int32_t TFileStream::Position() const {
  // A writer only appends, so its position is its end.
  return impl_->reader ? impl_->reader->Position() : impl_->writer->Size();
}

std::int32_t TFileStream::Size() const {
  return impl_->reader ? impl_->reader->Size() : impl_->writer->Size();
}

bool TFileStream::Flush() { return impl_->writer ? impl_->writer->Flush() : true; }
