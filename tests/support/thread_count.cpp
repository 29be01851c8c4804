#include "tests/support/thread_count.h"

#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>

namespace cipherdesk::testing {

int ThreadsOfThisProcess() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<int>(std::distance(begin(tasks), end(tasks)));
}

int ThreadsSettlingAt(int expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int count = ThreadsOfThisProcess();
  while (count != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    count = ThreadsOfThisProcess();
  }
  return count;
}

}  // namespace cipherdesk::testing
