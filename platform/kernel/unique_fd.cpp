#include "platform/kernel/unique_fd.h"

#include <unistd.h>

#include <utility>

namespace cipherdesk::kernel {

UniqueFd::~UniqueFd() {
  // Not retried on EINTR: on Linux the descriptor is gone either way, and a
  // second close could hit a descriptor that another thread has just opened.
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

int UniqueFd::Release() noexcept { return std::exchange(fd_, -1); }

}  // namespace cipherdesk::kernel
