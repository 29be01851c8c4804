// What the run may replace is what it found when it looked, before it asked
// for a password: a destination that was free is made new and never takes
// the place of a file or link that appeared meanwhile; one that held a file
// replaces that very file or nothing. Of writers of one new file, one wins
// and the others say so.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/crypto/openssl_reference.h"
#include "tests/support/vectors.h"

namespace cipherdesk::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class CliOutputsTest : public CliTest {
 protected:
  void SetUp() override {
    PlantKeyContainer();
    WriteFile(PathOf("secret"), "the plaintext");
    ASSERT_EQ(Run({"encrypt", "-q", "--password-stdin", PathOf("secret"), PathOf("secret.penc")}, "pw\n").exitCode, 0);
    WriteFile(PathOf("notes.txt"), "the user's notes");
  }

  // Starts `decrypt --password-stdin secret.penc DESTINATION` and waits
  // until it is waiting for the password, after it looked at DESTINATION.
  std::unique_ptr<CliProcess> StartWaitingDecryption(const std::vector<std::string>& options) const {
    std::vector<std::string> args = {"decrypt", "--password-stdin"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(PathOf("secret.penc"));
    args.push_back(PathOf("plain.txt"));
    auto process = std::make_unique<CliProcess>(home_.Root(), args, "pw\n");
    EXPECT_TRUE(AwaitReadOfStandardInput(process->Pid())) << "the run should wait for its password";
    return process;
  }

  // A large source, so that a run is still writing when the test acts.
  void MakeLargeSource() const {
    WriteFile(PathOf("large"), "");
    fs::resize_file(PathOf("large"), std::uintmax_t{256} << 20);
  }
};

// The planted link of a user who makes one while the run waits for the
// password: nothing is written through it.
TEST_F(CliOutputsTest, AFileOrLinkThatAppearsWhileThePasswordIsAwaitedIsLeftAsItIs) {
  for (const std::string appearing : {"file", "link", "dangling link"}) {
    SCOPED_TRACE(appearing);
    fs::remove(PathOf("plain.txt"));
    const std::unique_ptr<CliProcess> run = StartWaitingDecryption({});
    if (appearing == "file") WriteFile(PathOf("plain.txt"), "someone's file");
    if (appearing == "link") fs::create_symlink(PathOf("notes.txt"), PathOf("plain.txt"));
    if (appearing == "dangling link") fs::create_symlink(PathOf("nowhere"), PathOf("plain.txt"));
    const CliResult result = run->Wait();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "cipherdesk-cli: Cannot create file " + PathOf("plain.txt") + ": File exists\n");
  }
  EXPECT_EQ(ReadFile(PathOf("notes.txt")), "the user's notes");
  EXPECT_FALSE(fs::exists(PathOf("nowhere")));
  EXPECT_THAT(NamesIn(home_.Root()), ::testing::ElementsAre("data", "notes.txt", "plain.txt", "secret", "secret.penc"));
}

// With --force the file replaced is the one that was there when the run
// looked; another put in its place meanwhile is not replaced.
TEST_F(CliOutputsTest, WithForceOnlyTheFileThatWasCheckedIsReplaced) {
  WriteFile(PathOf("plain.txt"), "checked");
  const std::unique_ptr<CliProcess> run = StartWaitingDecryption({"--force"});
  WriteFile(PathOf("other"), "put in its place");
  fs::rename(PathOf("other"), PathOf("plain.txt"));
  const CliResult result = run->Wait();
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "cipherdesk-cli: Cannot create file " + PathOf("plain.txt") +
                            ": another file took its place after it was checked\n");
  EXPECT_EQ(ReadFile(PathOf("plain.txt")), "put in its place");

  // Left alone, the checked file is replaced, as --force asks.
  const std::unique_ptr<CliProcess> again = StartWaitingDecryption({"--force"});
  EXPECT_EQ(again->Wait().exitCode, 0);
  EXPECT_EQ(ReadFile(PathOf("plain.txt")), "the plaintext");
}

// The same while the output is being written: the commit finds the name
// taken, or the checked file gone, and changes nothing.
TEST_F(CliOutputsTest, WhatChangesWhileTheOutputIsWrittenIsLeftAsItIs) {
  MakeLargeSource();
  {
    CliProcess run(home_.Root(), {"encrypt", PathOf("large"), PathOf("large.enc")}, "");
    ASSERT_TRUE(AwaitOutputInProgress(run.Pid(), home_.Root()));
    WriteFile(PathOf("large.enc"), "appeared");
    const CliResult result = run.Wait();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("cipherdesk-cli: " + PathOf("large.enc") +
                                      ": a file appeared there while this run was writing; it was left as it is"));
    EXPECT_EQ(ReadFile(PathOf("large.enc")), "appeared");
  }
  {
    CliProcess run(home_.Root(), {"encrypt", "--force", PathOf("large"), PathOf("large.enc")}, "");
    ASSERT_TRUE(AwaitOutputInProgress(run.Pid(), home_.Root()));
    WriteFile(PathOf("other"), "put in its place");
    fs::rename(PathOf("other"), PathOf("large.enc"));
    const CliResult result = run.Wait();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr("cipherdesk-cli: " + PathOf("large.enc") +
                                      ": another file took the place of the one checked while this run was writing; "
                                      "nothing was replaced"));
    EXPECT_EQ(ReadFile(PathOf("large.enc")), "put in its place");
  }
  EXPECT_THAT(NamesIn(home_.Root()),
              ::testing::ElementsAre("data", "large", "large.enc", "notes.txt", "secret", "secret.penc"));
}

// Two runs onto one new file, started at the same moment, again and again:
// one writes it, the other says the file exists; never both exit 0.
TEST_F(CliOutputsTest, OfTwoWritersOfOneNewFileOneWinsAndTheOtherSaysSo) {
  const std::string first(300 * 1024, 'a');
  const std::string second(200 * 1024 + 7, 'b');
  WriteFile(PathOf("first"), first);
  WriteFile(PathOf("second"), second);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const std::string out = PathOf("out" + std::to_string(round));
    StartGate gate;
    CliProcess one(home_.Root(), {"encrypt", "-q", PathOf("first"), out}, "", &gate);
    CliProcess two(home_.Root(), {"encrypt", "-q", PathOf("second"), out}, "", &gate);
    gate.Open();
    const CliResult results[] = {one.Wait(), two.Wait()};
    int winners = 0;
    for (const CliResult& result : results) {
      if (result.exitCode == 0) {
        ++winners;
        EXPECT_EQ(result.err, "");
      } else {
        EXPECT_EQ(result.exitCode, 1);
        // Refused when it made its file, or when it came to name it.
        const bool exists =
            result.err == "cipherdesk-cli: " + out +
                              ": the destination exists; give -f/--force to "
                              "replace it\n" ||
            result.err == "cipherdesk-cli: Cannot create file " + out + ": File exists\n" ||
            result.err.find(out + ": a file appeared there while this run was writing") != std::string::npos;
        EXPECT_TRUE(exists) << result.err;
      }
    }
    EXPECT_EQ(winners, 1);
    const std::string restored = openssl::DecryptKeyHeaderData(ReadFile(out), ContainerFolder() / "exchange.pem");
    EXPECT_TRUE(restored == first || restored == second);
  }
  EXPECT_EQ(NamesIn(home_.Root()).size(), 6u + 20u) << "the outputs and nothing else";
}

// An output that cannot be written says why, in the run's language: here a
// file size limit (as a full disk or a quota would, with its own reason).
TEST_F(CliOutputsTest, AnOutputThatCannotBeWrittenSaysWhy) {
  WriteFile(PathOf("large"), std::string(300000, 'x'));
  ChildLimits limits;
  limits.fileSize = 100000;
  const struct {
    std::vector<std::string> args;
    std::string said;
  } runs[] = {
      {{"encrypt", PathOf("large"), PathOf("large.enc")},
       "cipherdesk-cli: " + PathOf("large.enc") + ": cannot write the data: File too large\n"},
      {{"encrypt", "--password-stdin", "-q", PathOf("large"), PathOf("large.penc")},
       "cipherdesk-cli: " + PathOf("large.penc") + ": cannot write the data: File too large\n"},
  };
  for (const auto& run : runs) {
    const CliResult result = RunCli(home_.Root(), run.args, "pw\n", kEnglishLocale, limits);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, run.said);
  }
  EXPECT_EQ(RunCli(home_.Root(), runs[0].args, "", kChineseLocale, limits).err,
            "cipherdesk-cli: " + PathOf("large.enc") + "：無法寫入目的檔！：檔案過大\n");
  EXPECT_FALSE(fs::exists(PathOf("large.enc")));
  EXPECT_FALSE(fs::exists(PathOf("large.penc")));
}

// --- Outcomes that say what is true, under failures strace injects ---------

class CliOutcomeTest : public CliOutputsTest {
 protected:
  void SetUp() override {
    std::string why;
    if (!StraceWorks(why)) GTEST_SKIP() << why;
    CliOutputsTest::SetUp();
  }

  // Runs the program under strace with `faults` (its options).
  CliResult RunWithFaults(const std::vector<std::string>& faults, const std::vector<std::string>& args,
                          const std::string& input = "") const {
    ChildLimits limits;
    limits.wrapper = {"/usr/bin/env", "strace", "-f", "-qq", "-o", "/dev/null"};
    limits.wrapper.insert(limits.wrapper.end(), faults.begin(), faults.end());
    return CliProcess(home_.Root(), args, input, nullptr, locale_, limits).Wait();
  }

  // Only the sync of the folder that holds the outputs fails.
  [[nodiscard]] std::vector<std::string> FolderSyncFails() const { return SyncsFail({home_.Root()}); }

  // Only the syncs of these files or folders fail.
  [[nodiscard]] static std::vector<std::string> SyncsFail(const std::vector<fs::path>& paths) {
    std::vector<std::string> faults;
    for (const fs::path& path : paths) {
      faults.push_back("-P");
      faults.push_back(path.string());
    }
    for (const char* option : {"-e", "trace=fsync", "-e", "inject=fsync:error=EIO"}) faults.emplace_back(option);
    return faults;
  }
};

// Every line of `err` starts as one of `others` or is a warning, and every
// path of `unsynced` has a warning of its own, the only other warnings.
::testing::AssertionResult WarnsOfEach(const std::string& err, const std::vector<std::string>& unsynced,
                                       const std::vector<std::string>& others) {
  std::vector<std::string> warned;
  for (std::size_t start = 0; start < err.size();) {
    const std::size_t end = err.find('\n', start);
    const std::string line = err.substr(start, end - start);
    start = end + 1;
    if (std::any_of(others.begin(), others.end(), [&](const std::string& other) { return line.starts_with(other); })) {
      continue;
    }
    if (!line.starts_with("cipherdesk-cli: warning: ")) {
      return ::testing::AssertionFailure() << "a line that is neither a warning nor expected: " << line;
    }
    warned.push_back(line);
  }
  for (const std::string& path : unsynced) {
    const std::string file = "cipherdesk-cli: warning: " + path +
                             " is written whole, but its folder could not be "
                             "synced (Input/output error): after a crash the new file may be missing";
    const std::string folder = "cipherdesk-cli: warning: the folder " + path +
                               " is made, but the folder that holds "
                               "it could not be synced (Input/output error): after a crash it may be missing";
    if (std::count(warned.begin(), warned.end(), file) + std::count(warned.begin(), warned.end(), folder) != 1) {
      return ::testing::AssertionFailure() << "no one warning of " << path << " in:\n" << err;
    }
  }
  if (warned.size() != unsynced.size()) return ::testing::AssertionFailure() << "other warnings in:\n" << err;
  return ::testing::AssertionSuccess();
}

// The new file is in place; only its entry may not survive a crash: a
// success with a warning, the output whole.
TEST_F(CliOutcomeTest, AFolderSyncThatFailsAfterTheOutputIsInPlaceIsAWarning) {
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing" : "new");
    if (replacing) WriteFile(PathOf("plain.txt"), "old");
    const CliResult result =
        RunWithFaults(FolderSyncFails(),
                      {"decrypt", "--force", "--password-stdin", PathOf("secret.penc"), PathOf("plain.txt")}, "pw\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "cipherdesk-cli: warning: " + PathOf("plain.txt") +
                              " is written whole, but its folder could not be synced (Input/output error): after a "
                              "crash the new file may be missing\n");
    EXPECT_EQ(ReadFile(PathOf("plain.txt")), "the plaintext");
    fs::remove(PathOf("plain.txt"));
  }
}

// A backup in place whose folder could not be synced is a backup made: the
// run says so, with the warning, and exits 0, so nobody is led to retry
// into "exists".
TEST_F(CliOutcomeTest, ABackupWhoseFolderCouldNotBeSyncedIsMadeWithAWarning) {
  const CliResult result =
      RunWithFaults(FolderSyncFails(), {"key", "export", "--passphrase-stdin", "--out", PathOf("keys.backup")},
                    "a long passphrase\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.err, HasSubstr("cipherdesk-cli: warning: " + PathOf("keys.backup") +
                                    " is written whole, but its folder could not be synced"));
  EXPECT_THAT(result.err, HasSubstr("cipherdesk-cli: backed up both key pairs"));
  const CliResult imported = Run({"key", "import", "--passphrase-stdin", PathOf("keys.backup")}, "a long passphrase\n");
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
}

// One rule for everything a run makes: each file and folder whose folder
// could not be synced is in place and said with a warning, exit 0: the
// folders and pairs `init` makes, a public key export, and a platform key
// that `key import` keeps in a folder it makes.
TEST_F(CliOutcomeTest, EveryFileAndFolderWhoseSyncFailsIsWarnedOf) {
  const TempHome fresh;
  const fs::path app = fresh.DataHome() / "cipherdesk";
  const fs::path container = fresh.KeyStore() / LoginName();
  const std::vector<fs::path> folders = {fresh.DataHome(),           app,         fresh.KeyStore(), container,
                                         container / "decrypt-only", home_.Root()};
  const auto run = [&](const fs::path& home, const std::vector<std::string>& args) {
    ChildLimits limits;
    limits.wrapper = {"/usr/bin/env", "strace", "-f", "-qq", "-o", "/dev/null"};
    for (const std::string& fault : SyncsFail(folders)) limits.wrapper.push_back(fault);
    return CliProcess(home, args, "", nullptr, locale_, limits).Wait();
  };
  const CliResult init = run(fresh.Root(), {"init"});
  EXPECT_EQ(init.exitCode, 0);
  EXPECT_TRUE(WarnsOfEach(init.err,
                          {app.string(), fresh.KeyStore().string(), container.string(),
                           (container / "signature.pem").string(), (container / "exchange.pem").string()},
                          {"cipherdesk-cli: created key container", "cipherdesk-cli: creating the",
                           "cipherdesk-cli: your key container is"}));
  EXPECT_EQ(RunCli(fresh.Root(), {"init"}).err, "cipherdesk-cli: your key container is the folder '" +
                                                    container.string() +
                                                    "'; back it up with `cipherdesk-cli key export --out FILE`\n");

  const CliResult exported = run(fresh.Root(), {"key", "export", "--public", "--out", PathOf("own.pub")});
  EXPECT_EQ(exported.exitCode, 0);
  EXPECT_TRUE(WarnsOfEach(exported.err, {PathOf("own.pub")}, {"cipherdesk-cli: wrote the exchange public key"}));

  fs::copy_file(VectorsDir() / "legacy-platform" / "exchange.privblob", PathOf("platform.privblob"));
  const CliResult imported = run(fresh.Root(), {"key", "import", PathOf("platform.privblob")});
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
  const std::vector<fs::path> kept(fs::directory_iterator(container / "decrypt-only"), fs::directory_iterator());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(
      WarnsOfEach(imported.err, {(container / "decrypt-only").string(), kept[0].string()},
                  {"cipherdesk-cli: imported ", "  imported ", "cipherdesk-cli: warning: this key has only 512 bits"}));
}

// A lookup of a key pair that fails once during the key setup, before an
// encryption that then finds the pair and completes: the setup's line is a
// warning, not an error with exit 0.
TEST_F(CliOutcomeTest, ASetupFailureBeforeARunThatCompletesIsAWarning) {
  // The signature pair file is opened first by the check of the container
  // before the run, then by the setup.
  const CliResult result =
      RunWithFaults({"-P", "signature.pem", "-e", "trace=openat", "-e", "inject=openat:error=EMFILE:when=2"},
                    {"encrypt", PathOf("secret"), PathOf("secret.enc")});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_THAT(result.err, HasSubstr("cipherdesk-cli: warning: error "));
  for (std::size_t start = 0; start < result.err.size();) {
    const std::size_t end = result.err.find('\n', start);
    const std::string line = result.err.substr(start, end - start);
    EXPECT_TRUE(line.starts_with("cipherdesk-cli: warning: ") || line.starts_with("cipherdesk-cli: encrypted "))
        << line;
    start = end + 1;
  }
  EXPECT_EQ(openssl::DecryptKeyHeaderData(ReadFile(PathOf("secret.enc")), ContainerFolder() / "exchange.pem"),
            "the plaintext");
}

}  // namespace
}  // namespace cipherdesk::testing
