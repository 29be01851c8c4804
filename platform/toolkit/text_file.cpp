#include "platform/toolkit/text_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "file_engine/stream_io.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/toolkit/errors.h"
#include "platform/toolkit/file_stream.h"
#include "platform/toolkit/system_path.h"

namespace cipherdesk::toolkit {
namespace {

using detail::UniqueFd;

// O_NONBLOCK keeps open(2) from waiting on a FIFO for its other end; such a
// file is then refused as not regular.
[[nodiscard]] UniqueFd OpenForSharedReading(const ByteString& path) {
  if (path.find('\0') != ByteString::npos) return UniqueFd();
  // The same name the file streams would open, so a box loads the very file
  // that a procedure wrote.
  const std::optional<std::string> systemPath = SystemPath(path);
  if (!systemPath) return UniqueFd();
  return kernel::OpenFile(systemPath->c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
}

// A shared lock lets other readers in and keeps out the exclusive lock that
// every TFileStream takes, so nobody can write the file while it is read.
[[nodiscard]] bool LockShared(int fd) {
  return kernel::Lock(fd, kernel::LockKind::kShared, kernel::LockWait::kDontBlock);
}

}  // namespace

void SaveTextFile(const ByteString& path, const ByteString& bytes) {
  TFileStream file(path, fmCreate);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto chunk = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size() - done, INT32_MAX));
    const std::int32_t written = file.Write(bytes.data() + done, chunk);
    if (written != chunk) throw EWriteError();
    done += static_cast<std::size_t>(written);
  }
  // Only a file written whole and on disk takes the old one's place.
  if (!file.Commit()) throw EWriteError();
}

ByteString LoadTextFile(const ByteString& path) {
  const ByteString failure = "Cannot open file " + path;
  const UniqueFd fd = OpenForSharedReading(path);
  if (!fd.Valid() || !kernel::IsRegularFile(fd.Get()) || !LockShared(fd.Get()) || !kernel::ClearNonBlocking(fd.Get())) {
    throw EFOpenError(failure);
  }
  ByteString content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = detail::ReadSome(fd.Get(), buffer, sizeof buffer);
    if (got < 0) throw EFOpenError(failure);
    if (got == 0) return content;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

ByteString TextBoxForm(const ByteString& bytes) {
  const std::size_t end = std::min(bytes.find('\0'), bytes.size());
  ByteString text;
  text.reserve(end + end / 8);
  for (std::size_t i = 0; i < end; ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      text += "\r\n";
      if (i + 1 < end && bytes[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      text += "\r\n";
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace cipherdesk::toolkit
