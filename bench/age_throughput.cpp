// The age format against Debian's age, whole processes on the same files in
// the same run: a large file (1 GiB by default) in memory (/dev/shm)
// encrypted to an X25519 recipient and decrypted with its identity, and a
// passphrase file's scrypt at age's own work factor (18). Our side is the
// tests' age driver (tests/format/age/age_driver.cpp), which runs the
// layer's file helpers; age asks for a passphrase on a terminal, so its
// runs go through script(1), which types it from a file.
//
// Usage: cipherdesk_age_bench DRIVER. CIPHERDESK_BENCH_AGE_MIB sets the
// large file's size (default 1024), CIPHERDESK_BENCH_RUNS the runs of each
// figure (default 7, at least 5). Not a test: it asserts nothing.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/process_runs.h"

namespace {

namespace fs = std::filesystem;
using cipherdesk::bench::Alternate;
using cipherdesk::bench::FromEnvironment;
using cipherdesk::bench::Milliseconds;
using cipherdesk::bench::Paired;
using cipherdesk::bench::PrintRow;
using cipherdesk::bench::Ratio;
using cipherdesk::bench::Run;
using cipherdesk::bench::WriteRandomFile;

std::string Recipient(const fs::path& identity) {
  const std::string command = "age-keygen -y '" + identity.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  char line[256] = {};
  if (pipe == nullptr || std::fgets(line, sizeof line, pipe) == nullptr || ::pclose(pipe) != 0) {
    std::fprintf(stderr, "cipherdesk_age_bench: age-keygen -y failed\n");
    std::exit(1);
  }
  std::string recipient = line;
  recipient.erase(recipient.find_last_not_of('\n') + 1);
  return recipient;
}

// Runs `command` with `output` removed first, so that every run writes a
// new file.
double Fresh(const fs::path& output, const std::vector<std::string>& command, const char* input = "/dev/null") {
  std::error_code ignored;
  fs::remove(output, ignored);
  return Run(command, input);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: cipherdesk_age_bench DRIVER\n");
    return 2;
  }
  const std::string driver = fs::absolute(argv[1]).string();
  const std::int64_t bytes = std::int64_t{FromEnvironment("CIPHERDESK_BENCH_AGE_MIB", 1024, 1)} << 20;
  const int runs = FromEnvironment("CIPHERDESK_BENCH_RUNS", 7, 5);
  const fs::path folder = fs::path("/dev/shm") / ("cipherdesk-age-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all);
  ::setenv("HOME", folder.c_str(), 1);

  const fs::path identity = folder / "identity.txt";
  Run({"age-keygen", "-o", identity.string()});
  const std::string recipient = Recipient(identity);
  const fs::path plain = folder / "plain";
  const fs::path sealed = folder / "sealed.age";
  const fs::path ours = folder / "ours";
  const fs::path theirs = folder / "theirs";
  WriteRandomFile(plain, bytes, 7);
  Run({"age", "-r", recipient, "-o", sealed.string(), plain.string()});

  const Paired encrypting = Alternate(
      runs,
      [&] {
        return Fresh(ours, {driver, "encrypt", "-r", recipient, plain.string(), ours.string()});
      },
      [&] {
        return Fresh(theirs, {"age", "-r", recipient, "-o", theirs.string(), plain.string()});
      });
  const Paired decrypting = Alternate(
      runs,
      [&] {
        return Fresh(ours, {driver, "decrypt", "-i", identity.string(), sealed.string(), ours.string()});
      },
      [&] {
        return Fresh(theirs, {"age", "-d", "-i", identity.string(), "-o", theirs.string(), sealed.string()});
      });
  const std::string size = std::to_string(bytes >> 20) + " MiB";
  PrintRow(size + " in memory, age format to an X25519 recipient, encrypt / decrypt",
           Milliseconds(encrypting.ours) + " / " + Milliseconds(decrypting.ours),
           "Debian's `age` 1.1.1: " + Milliseconds(encrypting.peer) + " / " + Milliseconds(decrypting.peer),
           Ratio(encrypting.ratio) + " / " + Ratio(decrypting.ratio), "≤ 0.33");

  // scrypt at age's own work factor, on a passphrase file of one byte: what
  // is left is the key derivation.
  const fs::path passphrase = folder / "passphrase";
  std::ofstream(passphrase) << "bench passphrase\n";
  const fs::path one = folder / "one";
  std::ofstream(one) << 'x';
  const fs::path locked = folder / "locked.age";
  Run({driver, "encrypt", "-p", passphrase.string(), "-w", "18", one.string(), locked.string()});
  const Paired scrypt = Alternate(
      runs,
      [&] {
        return Fresh(ours, {driver, "decrypt", "-p", passphrase.string(), locked.string(), ours.string()});
      },
      [&] {
        const std::string age = "age -d -o '" + theirs.string() + "' '" + locked.string() + "'";
        return Fresh(theirs, {"script", "-qec", age, "/dev/null"}, passphrase.c_str());
      });
  PrintRow("age passphrase file, scrypt at work factor 18, decrypt", Milliseconds(scrypt.ours),
           "Debian's `age` 1.1.1 (typed through `script`): " + Milliseconds(scrypt.peer), Ratio(scrypt.ratio), "≤ 1.1");

  fs::remove_all(folder);
  return 0;
}
