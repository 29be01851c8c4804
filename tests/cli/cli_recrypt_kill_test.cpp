// A recrypt killed at any moment: SIGKILL at 20 moments spread over the
// recrypt of a 200 MiB file leaves no byte of its plaintext in any file of
// that file system (every file is searched for a 64-byte marker the
// plaintext holds every MiB), and the file is the old one or the new one,
// whole. The file system is a tmpfs of the test's own where it runs as
// root, else /dev/shm, searched whole.

#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "cli/support/plaintext_watch.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/address_sanitizer.h"
#include "tests/support/quoted.h"
#include "tests/support/shell_output.h"
#include "tests/support/small_file_system.h"

namespace cipherdesk::testing {
namespace {

namespace fs = std::filesystem;

#if CIPHERDESK_ADDRESS_SANITIZER
// The sanitizers make every run several times slower: a smaller file, the
// same moments.
constexpr std::size_t kMiB = 40;
#else
constexpr std::size_t kMiB = 200;
#endif
constexpr int kMoments = 20;

// 64 bytes that appear nowhere but in this run's plaintext.
std::string Marker() {
  std::random_device device;
  std::string marker = "cipherdesk-recrypt-marker-";
  while (marker.size() < 64) marker += "0123456789abcdef"[device() % 16];
  return marker;
}

// Text, every MiB beginning with the marker: a plaintext that shows sense,
// so that the recrypt goes all the way when left alone.
std::string Plaintext(const std::string& marker) {
  std::string mib = marker + "\n";
  while (mib.size() < (1u << 20)) mib += "line " + std::to_string(mib.size()) + " of a long report\n";
  mib.resize(1u << 20);
  std::string text;
  text.reserve(kMiB << 20);
  for (std::size_t i = 0; i < kMiB; ++i) text += mib;
  return text;
}

class RecryptKillTest : public CliTest {
 protected:
  void SetUp() override {
    PlantKeyContainer();
    WriteFile(PathOf("pw"), "secret\n");
    tmpfs_.emplace(home_.Root() / "fs", "1g");
    if (tmpfs_->Mounted()) {
      searched_ = home_.Root() / "fs";
      folder_ = searched_;
    } else {
      std::string pattern = "/dev/shm/cipherdesk-kill-XXXXXX";
      ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << "no tmpfs to mount and no /dev/shm";
      searched_ = "/dev/shm";
      folder_ = pattern;
    }
  }
  void TearDown() override {
    if (!tmpfs_->Mounted()) fs::remove_all(folder_);
    tmpfs_.reset();
  }

  // The names of the files that hold `marker`, anywhere on the file system
  // but `known`, a file already shown to hold the searched copy's bytes.
  // Only a file written since the test began can hold this run's marker.
  [[nodiscard]] std::string FilesHolding(const std::string& marker, const std::string& known = "") const {
    const std::string passed = known.empty() ? "" : " ! -path " + Quoted(known);
    return ShellOutput("find " + Quoted(searched_) + " -xdev -type f -newer " + Quoted(PathOf("began")) + passed +
                       " -print0 2>/dev/null | LC_ALL=C xargs -0 -r grep -lsF " + marker + " -- || true");
  }
  // The SHA-256 of what a decryption gives on its standard output: no
  // plaintext rests anywhere.
  [[nodiscard]] std::optional<cli::PlaintextDigest::Value> DecryptedDigest(std::vector<std::string> args) const {
    args.insert(args.begin(), {"decrypt", "-q"});
    args.push_back("-");
    CliResult decrypted = Run(args);
    if (decrypted.exitCode != 0) return std::nullopt;
    return DigestOf(decrypted.out);
  }
  static std::optional<cli::PlaintextDigest::Value> DigestOf(std::string& plaintext) {
    cli::PlaintextDigest digest;
    digest.Add(plaintext.data(), plaintext.size());
    std::string().swap(plaintext);
    return digest.Finish();
  }

  std::optional<SmallFileSystem> tmpfs_;
  fs::path searched_;
  fs::path folder_;
};

TEST_F(RecryptKillTest, AKillLeavesNoPlaintextAnywhereAndTheFileOldOrNewWhole) {
  WriteFile(PathOf("began"), "");
  const std::string marker = Marker();
  const std::string pristine = (folder_ / "pristine.penc").string();
  const std::string file = (folder_ / "report.penc").string();
  std::string plaintext = Plaintext(marker);
  const CliResult encrypted = Run({"encrypt", "-q", "--password-file", PathOf("pw"), "-", pristine}, plaintext);
  ASSERT_EQ(encrypted.exitCode, 0) << encrypted.err;
  const std::optional<cli::PlaintextDigest::Value> plainDigest = DigestOf(plaintext);
  ASSERT_TRUE(plainDigest);
  ASSERT_EQ(FilesHolding(marker), "");
  // The kept copy is not written again; from here on only what the runs
  // write is searched.
  WriteFile(PathOf("began"), "");

  // One recrypt left alone, for how long one takes here; the moments are
  // spread over that.
  fs::copy_file(pristine, file);
  const auto started = std::chrono::steady_clock::now();
  const CliResult whole = Run({"recrypt", "-q", "--password-file", PathOf("pw"), file});
  const auto duration = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  ASSERT_EQ(DecryptedDigest({file}), plainDigest);

  std::mt19937 moments(29);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  int old = 0;
  int recrypted = 0;
  bool stillOld = false;
  for (int i = 0; i < kMoments; ++i) {
    const auto moment =
        std::chrono::duration_cast<std::chrono::microseconds>(duration * (i + within(moments)) / kMoments);
    SCOPED_TRACE("killed after " + std::to_string(moment.count()) + " us");
    if (!stillOld) fs::copy_file(pristine, file, fs::copy_options::overwrite_existing);
    CliProcess run(home_.Root(), {"recrypt", "-q", "--password-file", PathOf("pw"), file}, "");
    std::this_thread::sleep_for(moment);
    ::kill(run.Pid(), SIGKILL);
    (void)run.Wait();

    for (const auto& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "pristine.penc" || name == "report.penc") << "left beside it: " << name;
    }
    stillOld = ShellOutput("cmp -s " + Quoted(file) + " " + Quoted(pristine) + " && echo same || true") == "same\n";
    EXPECT_EQ(FilesHolding(marker, stillOld ? file : ""), "") << "plaintext on the file system";
    if (stillOld) {
      ++old;
    } else {
      EXPECT_EQ(DecryptedDigest({file}), plainDigest) << "neither the old file nor the new one, whole";
      ++recrypted;
    }
  }
  RecordProperty("old", old);
  RecordProperty("recrypted", recrypted);
}

}  // namespace
}  // namespace cipherdesk::testing
