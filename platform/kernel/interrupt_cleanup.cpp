#include "platform/kernel/interrupt_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace cipherdesk::kernel {
namespace {

// A slot's life: free -> filling (its owner writes it) -> armed -> free
// again, or -> taken by the handler, for good.
enum State : int { kFree, kFilling, kArmed, kTaken };
enum class Kind { kTemporaryFile, kTemporaryFolder, kTerminal };

struct Slot {
  std::atomic<int> state{kFree};
  Kind kind = Kind::kTemporaryFile;
  int fd = -1;
  char name[NAME_MAX + 1] = {};
  termios saved{};
};

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free slots");

// Outputs in progress at once: two in the window's round trip, one on the
// command line; the rest is room.
constexpr int kSlots = 64;
Slot slots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

int Claim() noexcept {
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) return i;
  }
  return -1;
}

void Arm(int slot) noexcept { slots[slot].state.store(kArmed, std::memory_order_release); }

// Runs on whatever thread the signal reached: async-signal-safe calls only.
void PutRightAndExit(int signal) {
  for (Slot& slot : slots) {
    int expected = kArmed;
    if (!slot.state.compare_exchange_strong(expected, kTaken, std::memory_order_acquire)) continue;
    if (slot.kind == Kind::kTemporaryFile) (void)::unlinkat(slot.fd, slot.name, 0);
  }
  // Folders once the files in them are gone.
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) != kTaken || slot.kind != Kind::kTemporaryFolder) continue;
    (void)::unlinkat(slot.fd, slot.name, AT_REMOVEDIR);
  }
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) != kTaken || slot.kind != Kind::kTerminal) continue;
    (void)::tcsetattr(slot.fd, TCSANOW, &slot.saved);
    // The line typed so far got no line feed; the shell's prompt should
    // not follow it.
    (void)!::write(slot.fd, "\n", 1);
  }
  ::_exit(128 + signal);
}

}  // namespace

void InstallInterruptCleanup() noexcept {
  for (const int signal : kSignals) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = PutRightAndExit;
    // A second signal waits for the first one's clean-up, which ends the
    // process.
    ::sigfillset(&action.sa_mask);
    (void)::sigaction(signal, &action, nullptr);
  }
}

void IgnoreBrokenPipes() noexcept {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  ::sigemptyset(&action.sa_mask);
  (void)::sigaction(SIGPIPE, &action, nullptr);
}

namespace {

int RegisterName(Kind kind, int folder, const char* name) noexcept {
  const std::size_t length = std::strlen(name);
  if (length > NAME_MAX) return -1;
  const int slot = Claim();
  if (slot < 0) return -1;
  slots[slot].kind = kind;
  slots[slot].fd = folder;
  std::memcpy(slots[slot].name, name, length + 1);
  Arm(slot);
  return slot;
}

}  // namespace

int RegisterTemporaryFile(int folder, const char* name) noexcept {
  return RegisterName(Kind::kTemporaryFile, folder, name);
}

int RegisterTemporaryFolder(int parent, const char* name) noexcept {
  return RegisterName(Kind::kTemporaryFolder, parent, name);
}

int RegisterTerminalSettings(int fd, const termios& saved) noexcept {
  const int slot = Claim();
  if (slot < 0) return -1;
  slots[slot].kind = Kind::kTerminal;
  slots[slot].fd = fd;
  slots[slot].saved = saved;
  Arm(slot);
  return slot;
}

void ForgetRegistration(int slot) noexcept {
  if (slot < 0 || slot >= kSlots) return;
  int expected = kArmed;
  if (slots[slot].state.compare_exchange_strong(expected, kFree, std::memory_order_release)) return;
  // The handler has taken it, on another thread, and ends the process: the
  // folder it uses must stay open until then.
  while (slots[slot].state.load(std::memory_order_acquire) == kTaken) ::sched_yield();
}

}  // namespace cipherdesk::kernel
