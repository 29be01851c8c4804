#include "file_engine/buffered_file_writer.h"

#include <sys/stat.h>

#include <cstring>

#include "file_engine/stream_faults_seam_state.h"

namespace cipherdesk::toolkit::detail {

BufferedFileWriter::BufferedFileWriter(UniqueFd fd, std::int64_t largestSize)
    : fd_(std::move(fd)),
      writeBehind_(fd_.Get()),
      buffer_(std::make_unique<char[]>(kWriteBehind)),
      largestSize_(largestSize),
      syncs_([this] {
        struct stat info {};
        return ::fstat(fd_.Get(), &info) != 0 || S_ISREG(info.st_mode);
      }()) {}

std::int32_t BufferedFileWriter::Size() const noexcept {
  return static_cast<std::int32_t>(stored_ + static_cast<std::int64_t>(buffered_));
}

std::int32_t BufferedFileWriter::Write(const void* buffer, std::int32_t count) noexcept {
  if (failed_ || buffer == nullptr || count <= 0) return 0;
  if (static_cast<std::int64_t>(Size()) + count > largestSize_) return 0;
  const auto* bytes = static_cast<const char*>(buffer);
  const auto length = static_cast<std::size_t>(count);
  if (buffered_ + length > kWriteBehind && !WriteOutBuffer()) return 0;
  if (length >= kWriteBehind) {
    if (!WriteThrough(bytes, length)) return 0;
  } else {
    std::memcpy(buffer_.get() + buffered_, bytes, length);
    buffered_ += length;
  }
  // An armed write fault must show in the Write that crosses its limit.
  if (WriteFaultArmed() && !WriteOutBuffer()) return 0;
  return count;
}

bool BufferedFileWriter::WriteOut() noexcept { return !failed_ && WriteOutBuffer(); }

bool BufferedFileWriter::Flush() noexcept {
  if (!WriteOut()) return false;
  if (!writeBehind_.Flush(syncs_)) failed_ = true;
  return !failed_;
}

bool BufferedFileWriter::WriteOutBuffer() noexcept {
  if (failed_) return false;
  const std::size_t pending = buffered_;
  buffered_ = 0;
  return WriteThrough(buffer_.get(), pending);
}

bool BufferedFileWriter::WriteThrough(const char* bytes, std::size_t count) noexcept {
  if (count == 0) return true;
  const std::size_t written = writeBehind_.Write(bytes, count);
  stored_ += static_cast<std::int64_t>(written);
  // What did not fit is lost: the file now ends short of what was accepted,
  // so no later write may pretend to follow on from it.
  if (written < count) failed_ = true;
  return !failed_;
}

}  // namespace cipherdesk::toolkit::detail
