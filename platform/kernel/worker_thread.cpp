#include "platform/kernel/worker_thread.h"

#include <pthread.h>
#include <signal.h>

namespace cipherdesk::kernel {

std::optional<std::thread> StartWorkerThread(std::function<void()> body) noexcept {
  // A new thread inherits the signal mask of its maker: block everything but
  // the signals a fault raises (blocking those would leave a crash undefined)
  // around the start, then restore the caller's mask.
  sigset_t blocked;
  ::sigfillset(&blocked);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) {
    ::sigdelset(&blocked, fault);
  }
  sigset_t previous;
  if (::pthread_sigmask(SIG_BLOCK, &blocked, &previous) != 0) return std::nullopt;
  std::optional<std::thread> thread;
  try {
    thread.emplace(std::move(body));
  } catch (...) {  // no thread (EAGAIN) or no memory for its start
    thread.reset();
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}

}  // namespace cipherdesk::kernel
