// Throughput of `cipherdesk-cli encrypt` and `decrypt` on a large file, side
// by side with `openssl enc -rc4` (legacy provider) on the same file in the
// same run, in memory (/dev/shm) and on the disk of the build folder, with
// the cipher-only limit: the same data through RC4 in 1000-byte calls in
// memory, no I/O. Each figure is the median of alternating runs; each run is
// a whole process, start-up included, as a user would see it.
//
// Before each run the input's pages are dropped from the page cache (a
// no-op in /dev/shm, whose pages are the file) and the previous output is
// removed and synced, so that no run pays for another's write-back.
//
// Runs in a key store of its own; never touches the user's.
//
// Usage: cipherdesk_bench CLI [DISK_FOLDER]. CIPHERDESK_BENCH_MIB sets the
// file size (default 256), CIPHERDESK_BENCH_RUNS the runs (default 7, at
// least 5).

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/cryptoapi/rc4_stream.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct RunResult {
  double seconds = 0;
  long peakKiB = 0;
};

// Runs `argv` with stdin from `input` (or /dev/null) and stdout, stderr to
// /dev/null; its wall time and peak resident memory.
RunResult Run(const std::vector<std::string>& argv, const char* input = "/dev/null") {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const auto start = Clock::now();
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
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "cipherdesk_bench: %s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return {seconds, usage.ru_maxrss};
}

void WriteRandomFile(const fs::path& path, std::int64_t bytes) {
  std::mt19937_64 random(42);
  std::vector<std::uint64_t> block(1 << 16);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::int64_t written = 0; written < bytes;) {
    for (auto& word : block) word = random();
    const auto chunk = std::min<std::int64_t>(bytes - written, static_cast<std::int64_t>(block.size() * 8));
    out.write(reinterpret_cast<const char*>(block.data()), chunk);
    written += chunk;
  }
}

// The input's pages out of the page cache, the old output gone and every
// dirty page written: each run starts from the same state.
void Prepare(const fs::path& input, const fs::path& output) {
  std::error_code ignored;
  fs::remove(output, ignored);
  ::sync();
  const int fd = ::open(input.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// RC4 over the whole file in memory, 1000 bytes a call, as the procedures
// call it; the file is loaded before the clock starts. Measured in a child,
// so that this process stays small: the runs' children are forked from it,
// and a child's peak memory counts what it had before its exec.
double CipherOnlySeconds(const fs::path& file) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) std::exit(1);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    auto stream = cipherdesk::cryptoapi::Rc4Stream::Create(key);
    if (!stream) ::_exit(1);
    const auto start = Clock::now();
    for (std::size_t at = 0; at < data.size(); at += 1000) {
      const std::size_t n = std::min<std::size_t>(1000, data.size() - at);
      if (!stream->Apply(std::span(data.data() + at, n))) ::_exit(1);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (::write(pipeFds[1], &seconds, sizeof seconds) != sizeof seconds) ::_exit(1);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  double seconds = 0;
  const bool got = ::read(pipeFds[0], &seconds, sizeof seconds) == sizeof seconds;
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "cipherdesk_bench: the cipher-only run failed\n");
    std::exit(1);
  }
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Load() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

struct Direction {
  const char* name;
  std::vector<std::string> ours;
  std::vector<std::string> peer;
  fs::path oursInput, oursOutput, peerInput, peerOutput;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: cipherdesk_bench CLI [DISK_FOLDER]\n");
    return 2;
  }
  const std::string cli = fs::absolute(argv[1]).string();
  const fs::path diskFolder = argc > 2 ? fs::absolute(argv[2]) : fs::current_path();
  const char* mebibytes = std::getenv("CIPHERDESK_BENCH_MIB");
  const std::int64_t bytes = std::int64_t{mebibytes != nullptr ? std::atoi(mebibytes) : 256} << 20;
  const char* runsText = std::getenv("CIPHERDESK_BENCH_RUNS");
  const int runs = std::max(5, runsText != nullptr ? std::atoi(runsText) : 7);

  const std::string tag = "cipherdesk-bench-" + std::to_string(::getpid());
  const fs::path home = fs::path("/dev/shm") / (tag + "-home");
  fs::create_directories(home / "data");
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  Run({cli, "init"});

  const std::string peerKey = "000102030405060708090a0b0c0d0e0f";
  const auto peerCommand = [&](bool decrypt, const fs::path& in, const fs::path& out) {
    std::vector<std::string> command = {"openssl", "enc"};
    if (decrypt) command.push_back("-d");
    for (const char* arg : {"-rc4", "-provider", "legacy", "-provider", "default", "-nosalt", "-K"}) {
      command.push_back(arg);
    }
    command.insert(command.end(), {peerKey, "-in", in.string(), "-out", out.string()});
    return command;
  };

  const double loadBefore = Load();
  std::printf("%lld MiB, median of %d alternating runs; ratio = openssl time / our time (above 1: faster);\n"
              "limit = RC4 alone over the same bytes in memory, 1000 bytes a call; \"of limit\" = limit / our time\n\n",
              static_cast<long long>(bytes >> 20), runs);
  std::printf("%-7s %-8s %9s %11s %6s %10s %12s %9s %9s\n", "place", "", "ours ms", "openssl ms", "ratio", "ours RSS",
              "openssl RSS", "limit ms", "of limit");

  struct Place {
    const char* name;
    fs::path folder;
  };
  for (const Place& place : {Place{"memory", fs::path("/dev/shm") / tag}, Place{"disk", diskFolder / tag}}) {
    fs::create_directories(place.folder);
    const fs::path plain = place.folder / "plain";
    WriteRandomFile(plain, bytes);
    Run({cli, "encrypt", plain.string(), (place.folder / "encrypted").string()});
    Run(peerCommand(false, plain, place.folder / "peer-encrypted"));

    std::vector<Direction> directions = {
        {"encrypt", {cli, "encrypt", plain.string(), (place.folder / "out").string()},
         peerCommand(false, plain, place.folder / "peer-out"), plain, place.folder / "out", plain,
         place.folder / "peer-out"},
        {"decrypt", {cli, "decrypt", (place.folder / "encrypted").string(), (place.folder / "out").string()},
         peerCommand(true, place.folder / "peer-encrypted", place.folder / "peer-out"), place.folder / "encrypted",
         place.folder / "out", place.folder / "peer-encrypted", place.folder / "peer-out"},
    };
    for (Direction& d : directions) {
      std::vector<double> ours, peer, ratio, limit;
      long oursPeak = 0, peerPeak = 0;
      for (int r = 0; r < runs; ++r) {
        RunResult a, b;
        // Alternate which goes first, so that neither always meets the
        // other's aftermath.
        for (int turn = 0; turn < 2; ++turn) {
          if ((turn == 0) == (r % 2 == 0)) {
            Prepare(d.oursInput, d.oursOutput);
            a = Run(d.ours);
          } else {
            Prepare(d.peerInput, d.peerOutput);
            b = Run(d.peer);
          }
        }
        ours.push_back(a.seconds);
        peer.push_back(b.seconds);
        ratio.push_back(b.seconds / a.seconds);
        oursPeak = std::max(oursPeak, a.peakKiB);
        peerPeak = std::max(peerPeak, b.peakKiB);
        limit.push_back(CipherOnlySeconds(plain));
      }
      const double oursMedian = Median(ours);
      const double limitMedian = Median(limit);
      std::printf("%-7s %-8s %9.0f %11.0f %6.2f %7ld KiB %8ld KiB %9.0f %8.0f%%\n", place.name, d.name,
                  oursMedian * 1000, Median(peer) * 1000, Median(ratio), oursPeak, peerPeak, limitMedian * 1000,
                  100 * limitMedian / oursMedian);
      std::fflush(stdout);
    }
    fs::remove_all(place.folder);
  }

  // Start-up and a short text, the path no thread may slow down.
  const fs::path text = home / "text";
  std::ofstream(text) << "a short text";
  std::vector<double> textRuns;
  for (int r = 0; r < 21; ++r) textRuns.push_back(Run({cli, "encrypt-text"}, text.c_str()).seconds);
  std::printf("\nencrypt-text of a short text: %.1f ms from start to exit (median of 21)\n", Median(textRuns) * 1000);
  std::printf("load average: %.2f before, %.2f after (2 cores; above ~0.5 the figures are noisy)\n", loadBefore,
              Load());
  fs::remove_all(home);
  return 0;
}
