#include "cli/support/terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/support/catalog.h"
#include "cli/support/language.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/interrupt_cleanup.h"
#include "platform/kernel/unique_fd.h"

namespace cipherdesk::cli {
namespace {

void WriteText(int fd, std::string_view text) { (void)kernel::WriteAll(fd, text.data(), text.size()); }

// Echo off for as long as it lives; the terminal's settings come back on
// every way out, an interrupt's included (kernel/interrupt_cleanup.h).
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    // Registered first: an interrupt may come at any moment after the switch.
    slot_ = kernel::RegisterTerminalSettings(fd_, saved_);
    active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
    kernel::ForgetRegistration(slot_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  [[nodiscard]] bool Active() const { return active_; }

 private:
  int fd_;
  termios saved_{};
  int slot_ = -1;
  bool active_ = false;
};

class ControllingTty final : public Terminal {
 public:
  std::optional<Secret> AskSecret(std::string_view prompt, SecretKind kind, std::string& error) override {
    const kernel::UniqueFd tty = kernel::OpenFile("/dev/tty", O_RDWR | O_NOCTTY);
    if (!tty.Valid()) {
      error = Text(CatalogId::kNoTerminal, RunLanguage(), {SystemReason(errno)});
      return std::nullopt;
    }
    // Echo goes off before the prompt shows, so that nothing typed after
    // the prompt appears is ever echoed (or flushed away by the switch).
    const EchoOff echoOff(tty.Get());
    if (!echoOff.Active()) {
      error = Text(CatalogId::kCannotTurnOffEcho, RunLanguage());
      return std::nullopt;
    }
    WriteText(tty.Get(), prompt);
    return ReadSecretLine(tty.Get(), Text(CatalogId::kTheTerminal, RunLanguage()), error, kind);
  }
};

}  // namespace

Terminal& ControllingTerminal() {
  static ControllingTty terminal;
  return terminal;
}

}  // namespace cipherdesk::cli
