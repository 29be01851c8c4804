/*
 * Times child processes from fork to reaping and turns the seconds into rows of a Markdown table.
 * Callers wrap Run in callbacks for Alternate, which reduces the paired timings with Median; the
 * results then pass through Milliseconds and Ratio into PrintRow. Runs go strictly one after
 * another, and a failed command ends the whole benchmark, so no failed run's time reaches a
 * median.
 */
#include "bench/process_runs.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

namespace cipherdesk::bench {

double Run(const std::vector<std::string>& argv, const char* input) {
  std::vector<char*> args;
  // The pointers borrow the strings in argv, which must stay unchanged until the exec; execvp also
  // needs the closing null.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(input, O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A failed exec arrives here as exit code 127, and death by a signal counts as failure too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string command;
    for (const std::string& arg : argv) command += (command.empty() ? "" : " ") + arg;
    std::fprintf(stderr, "cipherdesk_bench: '%s' failed\n", command.c_str());
    std::exit(1);
  }
  return seconds;
}

int FromEnvironment(const char* name, int fallback, int least) {
  const char* text = std::getenv(name);
  // Text that is not a number reads as 0 and so yields `least`; the fallback is raised to it as
  // well.
  return std::max(least, text != nullptr ? std::atoi(text) : fallback);
}

void WriteRandomFile(const std::filesystem::path& path, std::int64_t bytes, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  // 65,536 words make 512 KiB a block; the last write is cut to the bytes still due.
  std::vector<std::uint64_t> block(1 << 16);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::int64_t written = 0; written < bytes;) {
    for (auto& word : block) word = random();
    const auto chunk = std::min<std::int64_t>(bytes - written, static_cast<std::int64_t>(block.size() * 8));
    out.write(reinterpret_cast<const char*>(block.data()), chunk);
    written += chunk;
  }
}

double Median(std::vector<double> values) {
  // Sorting works on the by-value copy, so the caller's order survives.
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Load() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

Paired Alternate(int runs, const std::function<double()>& ours, const std::function<double()>& peer) {
  std::vector<double> a, b, ratio;
  for (int r = 0; r < runs; ++r) {
    double oursSeconds = 0;
    double peerSeconds = 0;
    if (r % 2 == 0) {
      oursSeconds = ours();
      peerSeconds = peer();
    } else {
      peerSeconds = peer();
      oursSeconds = ours();
    }
    a.push_back(oursSeconds);
    b.push_back(peerSeconds);
    // The median of these can differ from the quotient of the medians: ours 1, 4, 3 against peer
    // 2, 4, 1 gives 1, not 3 / 2.
    ratio.push_back(oursSeconds / peerSeconds);
  }
  return {Median(a), Median(b), Median(ratio)};
}

void PrintRow(const std::string& what, const std::string& ours, const std::string& peer, const std::string& ratio,
              const std::string& aim) {
  std::printf("| %s | %s | %s | %s | %s |\n", what.c_str(), ours.c_str(), peer.c_str(), ratio.c_str(), aim.c_str());
  std::fflush(stdout);
}

std::string Milliseconds(double seconds) {
  const double ms = seconds * 1000;
  char text[32];
  if (ms >= 1000) {
    // Rounded before the split so that a carry reaches the thousands: 1999.6 becomes 2000, printed
    // "2,000 ms" with its zeros padded.
    const long whole = static_cast<long>(ms + 0.5);
    std::snprintf(text, sizeof text, "%ld,%03ld ms", whole / 1000, whole % 1000);
  } else if (ms >= 100) {
    std::snprintf(text, sizeof text, "%.0f ms", ms);
  } else {
    std::snprintf(text, sizeof text, "%.1f ms", ms);
  }
  return text;
}

std::string Ratio(double value) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace cipherdesk::bench
