/*
 * Swaps descriptor 1 for a memory file and later puts the real output back. Hold keeps a duplicate
 * of the real output, and Release restores it before reading the memory file; the destructor
 * restores it when Release was not called. A valid original_ marks the swap as still in force, so
 * giving back twice does nothing.
 */
#include "cli/support/held_output.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/kernel/fd_io.h"

namespace cipherdesk::cli {

std::optional<HeldStandardOutput> HeldStandardOutput::Hold() {
  kernel::UniqueFd held(::memfd_create("cipherdesk-held-output", MFD_CLOEXEC));
  if (!held.Valid()) return std::nullopt;
  (void)std::fflush(stdout);
  // stdio's buffer is emptied before the swap, or earlier text would land in the memory file.
  kernel::UniqueFd original(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
  if (!original.Valid() || ::dup2(held.Get(), STDOUT_FILENO) < 0) return std::nullopt;
  return HeldStandardOutput(std::move(held), std::move(original));
}

HeldStandardOutput::HeldStandardOutput(kernel::UniqueFd held, kernel::UniqueFd original)
    : held_(std::move(held)), original_(std::move(original)) {}

HeldStandardOutput::HeldStandardOutput(HeldStandardOutput&& other) noexcept
    : held_(std::move(other.held_)), original_(std::move(other.original_)) {}

HeldStandardOutput::~HeldStandardOutput() { GiveBack(); }

void HeldStandardOutput::GiveBack() noexcept {
  if (!original_.Valid()) return;
  (void)std::fflush(stdout);
  (void)::dup2(original_.Get(), STDOUT_FILENO);
  original_ = kernel::UniqueFd();
}

std::optional<std::string> HeldStandardOutput::Release() {
  GiveBack();
  // Writes through descriptor 1 moved the offset it shares with held_, so reading has to start
  // with a rewind.
  if (::lseek(held_.Get(), 0, SEEK_SET) != 0) return std::nullopt;
  std::string content;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t got = kernel::ReadSome(held_.Get(), buffer.data(), buffer.size());
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    content.append(buffer.data(), static_cast<std::size_t>(got));
  }
  // The memory file's pages go back to the system with it; what was read
  // lives on only in the caller's hands.
  (void)!::ftruncate(held_.Get(), 0);
  held_ = kernel::UniqueFd();
  return content;
}

}  // namespace cipherdesk::cli
