// The large file: `cipherdesk-cli encrypt` and `decrypt` in memory (/dev/shm)
// and on the disk of the build folder, against the cipher-only limit (the
// file's bytes at `openssl speed`'s rate for RC4 in 1000-byte calls, plus our
// own start-up) and against `openssl enc -rc4` on the same file (on disk
// followed by a sync of its output: the same durability as ours, which syncs
// before it renames); and decryption under the platform's keystream rule
// against ours.
//
// Before each run the input's pages are dropped from the page cache (a no-op
// in /dev/shm, whose pages are the file) and the previous output is removed
// and synced, so that no run pays for another's write-back.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "bench/figures.h"
#include "bench/process_runs.h"

namespace cipherdesk::bench {
namespace {

namespace fs = std::filesystem;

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

// RC4 alone in the procedures' 1000-byte calls, as `openssl speed` measures
// it: bytes a second, from its machine-readable line "+F:n:RC4:rate".
double Rc4BytesPerSecond() {
  FILE* speed =
      ::popen("openssl speed -provider legacy -provider default -evp rc4 -bytes 1000 -seconds 3 -mr 2>/dev/null", "r");
  double rate = 0;
  char line[256];
  while (speed != nullptr && std::fgets(line, sizeof line, speed) != nullptr) {
    const char* field = std::strrchr(line, ':');
    if (std::strncmp(line, "+F:", 3) == 0 && field != nullptr) rate = std::strtod(field + 1, nullptr);
  }
  if (speed == nullptr || ::pclose(speed) != 0 || rate <= 0) {
    std::fprintf(stderr, "cipherdesk_bench: openssl speed gave no RC4 rate\n");
    std::exit(1);
  }
  return rate;
}

std::vector<std::string> OpensslEnc(bool decrypt, const fs::path& in, const fs::path& out) {
  std::vector<std::string> command = {"openssl", "enc"};
  if (decrypt) command.push_back("-d");
  for (const char* arg :
       {"-rc4", "-provider", "legacy", "-provider", "default", "-nosalt", "-K", "000102030405060708090a0b0c0d0e0f"}) {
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
    WriteRandomFile(plain, s.bytes, 42);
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
      // The limit: the cipher alone over the file's bytes, plus our own
      // start-up and finish, as an encryption of one byte takes them.
      const fs::path oneByte = folder / "one-byte";
      std::ofstream(oneByte) << 'x';
      std::vector<double> startUps;
      for (int r = 0; r < s.runs; ++r) {
        startUps.push_back(Prepared(oneByte, out, {s.cli, "encrypt", "-q", oneByte.string(), out.string()}));
      }
      const double startUp = Median(startUps);
      const double limit = static_cast<double>(s.bytes) / Rc4BytesPerSecond() + startUp;
      PrintRow(place + ", encrypt / decrypt", Milliseconds(encrypting.ours) + " / " + Milliseconds(decrypting.ours),
               "RC4 alone in 1000-byte calls (`openssl speed`) plus our start-up (" + Milliseconds(startUp) +
                   "): " + Milliseconds(limit),
               Ratio(limit / encrypting.ours) + " / " + Ratio(limit / decrypting.ours) + " of the limit", "≥ 0.95");
      PrintRow(place + ", encrypt / decrypt", Milliseconds(encrypting.ours) + " / " + Milliseconds(decrypting.ours),
               "`openssl enc -rc4`: " + Milliseconds(encrypting.peer) + " / " + Milliseconds(decrypting.peer),
               Ratio(encrypting.ratio) + " / " + Ratio(decrypting.ratio), "—");

      // The platform's keystream rule: the same password data decrypted
      // with --compat windows (restarted at every chunk) and without.
      Run({s.cli, "encrypt", "-q", "--password-file", password.string(), plain.string(), passwordData.string()});
      const Paired restart = Alternate(
          s.runs,
          ours(passwordData, {s.cli, "decrypt", "-q", "--compat", "windows", "--password-file", password.string(),
                              passwordData.string(), out.string()}),
          ours(passwordData,
               {s.cli, "decrypt", "-q", "--password-file", password.string(), passwordData.string(), out.string()}));
      PrintRow(place + ", decrypt password data under the platform's keystream rule (`--compat windows`)",
               Milliseconds(restart.ours), "the same data under our own keystream: " + Milliseconds(restart.peer),
               Ratio(restart.ratio), "≤ 0.33");
    } else {
      PrintRow(place + ", encrypt / decrypt", Milliseconds(encrypting.ours) + " / " + Milliseconds(decrypting.ours),
               "`openssl enc -rc4` followed by `sync` of its output: " + Milliseconds(encrypting.peer) + " / " +
                   Milliseconds(decrypting.peer),
               Ratio(encrypting.ratio) + " / " + Ratio(decrypting.ratio), "< 0.95");
    }
    fs::remove_all(folder);
  }
}

}  // namespace cipherdesk::bench
