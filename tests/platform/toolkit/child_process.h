#pragma once
// Runs a piece of a test in a forked child, for what must happen in another
// process (a second opener) or must not leak into the test process (resource
// limits, ignored signals).

#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>

namespace cipherdesk::testing {

// The child's exit code: what `body` returned, or 255 when it threw or the
// child died.
inline int RunInChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 255;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 255;
  return WEXITSTATUS(status);
}

}  // namespace cipherdesk::testing
