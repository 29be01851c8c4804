#pragma once
// Standard output held in memory while a procedure writes to it, so that
// what it wrote can be judged before any of it reaches a terminal: a
// decrypted text is shown, binary plaintext is not. The bytes live in an
// unnamed memory file that never touches a disk and goes with the process.

#include <optional>
#include <string>

#include "platform/kernel/unique_fd.h"

namespace cipherdesk::cli {

class HeldStandardOutput {
 public:
  // Standard output now writes into memory; nullopt (with errno set) when
  // that cannot be arranged.
  static std::optional<HeldStandardOutput> Hold();

  HeldStandardOutput(HeldStandardOutput&& other) noexcept;
  HeldStandardOutput& operator=(HeldStandardOutput&&) = delete;
  HeldStandardOutput(const HeldStandardOutput&) = delete;
  ~HeldStandardOutput();

  // Gives standard output back and hands over what was written to it;
  // nullopt (with errno set) when it cannot be read back.
  [[nodiscard]] std::optional<std::string> Release();

 private:
  HeldStandardOutput(kernel::UniqueFd held, kernel::UniqueFd original);
  void GiveBack() noexcept;

  kernel::UniqueFd held_;
  kernel::UniqueFd original_;
};

}  // namespace cipherdesk::cli
