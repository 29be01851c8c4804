#pragma once
// The progress line of a long file command on standard error: percent,
// bytes, rate and time left, redrawn at most ten times a second and erased
// at the end. Fed by the file streams' reads (transfer_observer.h), so the
// procedures and their chunk loops know nothing of it.

#include <chrono>
#include <cstdint>
#include <string>

#include "cli/support/language.h"
#include "platform/toolkit/transfer_observer.h"

namespace cipherdesk::cli {

// "  42%  27.0 MiB of 64.0 MiB  180.5 MiB/s  0:03 left" in English, in the
// catalog's words otherwise; the rate and the time left are left out until
// some time has passed.
[[nodiscard]] std::string FormatProgress(std::int64_t position, std::int64_t size, double elapsedSeconds,
                                         Language language);

// Erases the progress line on screen, if any, so that a message can take
// its place; the console calls it before it writes.
void EraseProgressLine();

class ProgressLine final : public toolkit::TransferObserver {
 public:
  // Draws on `fd` (a terminal). One at a time.
  explicit ProgressLine(int fd);
  ~ProgressLine() override;
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void SourceOpened(const ByteString& path, std::int64_t size) override;
  void BytesRead(std::int64_t position) override;

 private:
  using Clock = std::chrono::steady_clock;
  void Draw(std::int64_t position, Clock::time_point now);
  friend void EraseProgressLine();
  void Erase();

  int fd_;
  bool sawSource_ = false;
  bool watching_ = false;  // the first source only, and only when it is large
  bool drawn_ = false;
  std::int64_t size_ = 0;
  Clock::time_point start_{};
  Clock::time_point lastDraw_{};
};

}  // namespace cipherdesk::cli
