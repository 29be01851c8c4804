// A private process: no core file, and not dumpable (so no ptrace attach or
// /proc/PID/mem read by other processes of the same user).

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/kernel/process_privacy.h"

namespace cipherdesk::kernel {
namespace {

// In a child, so that the test process itself stays as it was.
TEST(ProcessPrivacyTest, NoCoreFileAndNotDumpable) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok = KeepMemoryPrivate();
    rlimit core{};
    ok = ok && ::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur == 0 && core.rlim_max == 0;
    ok = ok && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace cipherdesk::kernel
