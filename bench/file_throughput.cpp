// The large file: `cipherdesk-cli encrypt` and `decrypt` in memory (/dev/shm)
// and on the disk of the build folder, against the cipher-only limit (the
// same bytes through RC4 in 1000-byte calls, in memory, no I/O) and against
// `openssl enc -rc4` on the same file (on disk followed by a sync of its
// output: the same durability as ours, which syncs before it renames); and
// decryption under the platform's keystream rule against ours.
//
// Before each run the input's pages are dropped from the page cache (a no-op
// in /dev/shm, whose pages are the file) and the previous output is removed
// and synced, so that no run pays for another's write-back.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <span>
#include <vector>

#include "bench/figures.h"
#include "bench/process_runs.h"
#include "platform/cryptoapi/rc4_stream.h"

namespace cipherdesk::bench {
namespace {

namespace fs = std::filesystem;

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

double Prepared(const fs::path& input, const fs::path& output, const std::vector<std::string>& command) {
  Prepare(input, output);
  return Run(command);
}

// RC4 over the whole file in memory, 1000 bytes a call, as the procedures
// call it; the file is loaded before the clock starts. Measured in a child,
// so that this process stays small for the children forked from it.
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
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < data.size(); at += 1000) {
      const std::size_t n = std::min<std::size_t>(1000, data.size() - at);
      if (!stream->Apply(std::span(data.data() + at, n))) ::_exit(1);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

std::vector<std::string> OpensslEnc(bool decrypt, const fs::path& in, const fs::path& out) {
  std::vector<std::string> command = {"openssl", "enc"};
  if (decrypt) command.push_back("-d");
  for (const char* arg : {"-rc4", "-provider", "legacy", "-provider", "default", "-nosalt", "-K",
                          "000102030405060708090a0b0c0d0e0f"}) {
    command.push_back(arg);
  }
  command.insert(command.end(), {"-in", in.string(), "-out", out.string()});
  return command;
}

// openssl enc, then its output synced: `sync FILE` fsyncs that file.
std::vector<std::string> OpensslEncSynced(bool decrypt, const fs::path& in, const fs::path& out) {
  std::string line;
  for (const std::string& word : OpensslEnc(decrypt, in, out)) line += "'" + word + "' ";
  return {"sh", "-c", line + "&& sync '" + out.string() + "'"};
}

std::string Size(std::int64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

void PrintLargeFileRows(const Setup& s) {
  const fs::path password = s.home / "password";
  std::ofstream(password) << "benchmark\n";

  for (const bool inMemory : {true, false}) {
    const fs::path folder = inMemory ? s.memory / "large" : s.disk / "large";
    fs::create_directories(folder);
    const fs::path plain = folder / "plain";
    const fs::path encrypted = folder / "encrypted";
    const fs::path passwordData = folder / "password-data";
    const fs::path out = folder / "out";
    const fs::path peerEncrypted = folder / "peer-encrypted";
    const fs::path peerOut = folder / "peer-out";
    WriteRandomFile(plain, s.bytes);
    Run({s.cli, "encrypt", "-q", plain.string(), encrypted.string()});
    Run(OpensslEnc(false, plain, peerEncrypted));

    const std::vector<std::string> encrypt = {s.cli, "encrypt", "-q", plain.string(), out.string()};
    const std::vector<std::string> decrypt = {s.cli, "decrypt", "-q", encrypted.string(), out.string()};
    const auto ours = [out](fs::path input, std::vector<std::string> command) {
      return [out, input, command] { return Prepared(input, out, command); };
    };
    const auto peer = [peerOut](fs::path input, std::vector<std::string> command) {
      return [peerOut, input, command] { return Prepared(input, peerOut, command); };
    };
    const auto sync = inMemory ? OpensslEnc : OpensslEncSynced;
    const Paired encrypting = Alternate(s.runs, ours(plain, encrypt), peer(plain, sync(false, plain, peerOut)));
    const Paired decrypting =
        Alternate(s.runs, ours(encrypted, decrypt), peer(peerEncrypted, sync(true, peerEncrypted, peerOut)));
    const std::string place = Size(s.bytes) + (inMemory ? " in memory" : " on disk");

    if (inMemory) {
      std::vector<double> limits;
      for (int r = 0; r < s.runs; ++r) limits.push_back(CipherOnlySeconds(plain));
      const double limit = Median(limits);
      PrintRow(place + ", encrypt / decrypt",
               Milliseconds(encrypting.ours) + " / " + Milliseconds(decrypting.ours),
               "RC4 alone in 1000-byte calls, in this process: " + Milliseconds(limit),
               Ratio(limit / encrypting.ours) + " / " + Ratio(limit / decrypting.ours) + " of the limit", "≥ 0.95");
      PrintRow(place + ", encrypt / decrypt",
               Milliseconds(encrypting.ours) + " / " + Milliseconds(decrypting.ours),
               "`openssl enc -rc4`: " + Milliseconds(encrypting.peer) + " / " + Milliseconds(decrypting.peer),
               Ratio(encrypting.ratio) + " / " + Ratio(decrypting.ratio), "—");

      // The platform's keystream rule: the same password data decrypted
      // with --compat windows (restarted at every chunk) and without.
      Run({s.cli, "encrypt", "-q", "--password-file", password.string(), plain.string(), passwordData.string()});
      const Paired restart =
          Alternate(s.runs,
                    ours(passwordData, {s.cli, "decrypt", "-q", "--compat", "windows", "--password-file",
                                        password.string(), passwordData.string(), out.string()}),
                    ours(passwordData, {s.cli, "decrypt", "-q", "--password-file", password.string(),
                                        passwordData.string(), out.string()}));
      PrintRow(place + ", decrypt password data under the platform's keystream rule (`--compat windows`)",
               Milliseconds(restart.ours), "the same data under our own keystream: " + Milliseconds(restart.peer),
               Ratio(restart.ratio), "≤ 1.2");
    } else {
      PrintRow(place + ", encrypt / decrypt",
               Milliseconds(encrypting.ours) + " / " + Milliseconds(decrypting.ours),
               "`openssl enc -rc4` followed by `sync` of its output: " + Milliseconds(encrypting.peer) + " / " +
                   Milliseconds(decrypting.peer),
               Ratio(encrypting.ratio) + " / " + Ratio(decrypting.ratio), "< 0.95");
    }
    fs::remove_all(folder);
  }
}

}  // namespace cipherdesk::bench
