// Two processes that set up one fresh key container at the same moment must
// end with one pair of each kind, which every later process uses.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/crypto/openssl_reference.h"

namespace cipherdesk::testing {
namespace {

using ::testing::IsSubsetOf;

std::set<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Starts one run per argument list, all released at the same moment.
std::vector<CliResult> RunAtOnce(const std::filesystem::path& home, const std::vector<std::vector<std::string>>& runs) {
  StartGate gate;
  std::vector<std::unique_ptr<CliProcess>> processes;
  for (const auto& args : runs) processes.push_back(std::make_unique<CliProcess>(home, args, "", &gate));
  gate.Open();
  std::vector<CliResult> results;
  for (auto& process : processes) results.push_back(process->Wait());
  return results;
}

class CliRaceTest : public CliTest {
 protected:
  void SetUp() override { WriteFile(PathOf("pw"), "the password\n"); }
};

TEST_F(CliRaceTest, TwoInitsAtOnceLeaveOnePairOfEachKind) {
  const std::vector<CliResult> racers = RunAtOnce(home_.Root(), {{"init"}, {"init"}});
  const std::vector<std::string> setupLines = {"cipherdesk-cli: created key container '" + LoginName() + "'",
                                               "cipherdesk-cli: creating the signature key pair",
                                               "cipherdesk-cli: creating the key-exchange key pair", BackupHint()};
  for (const CliResult& racer : racers) {
    EXPECT_EQ(racer.exitCode, 0) << racer.err;
    EXPECT_THAT(Lines(racer.err), IsSubsetOf(setupLines));
    EXPECT_EQ(Lines(racer.err).back(), BackupHint());
  }
  // Exactly the two pair files: nothing half-written, no second copy.
  EXPECT_EQ(FolderEntries(ContainerFolder()), (std::set<std::string>{"exchange.pem", "signature.pem"}));

  const CliResult third = Run({"init"});
  EXPECT_EQ(third.exitCode, 0);
  EXPECT_EQ(third.err, BackupHint() + "\n");
}

// Each process sets the container up on its way to encrypting; whatever
// pair either of them generated, both wrapped their key under the one that
// was kept, so a third process decrypts both files.
TEST_F(CliRaceTest, TwoFirstEncryptionsAtOnceUseTheStoredExchangePair) {
  WriteFile(PathOf("first"), std::string(2345, 'f'));
  WriteFile(PathOf("second"), std::string(1234, 's'));
  const std::vector<CliResult> racers = RunAtOnce(home_.Root(), {{"encrypt", PathOf("first"), PathOf("first.enc")},
                                                                 {"encrypt", PathOf("second"), PathOf("second.enc")}});
  for (const CliResult& racer : racers) {
    EXPECT_EQ(racer.exitCode, 0) << racer.err;
    const std::vector<std::string> lines = Lines(racer.err);
    // Both completed the container, so both say where it is, after the
    // completion line.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), BackupHint());
  }
  for (const auto& [racer, name] : {std::pair{&racers[0], "first"}, std::pair{&racers[1], "second"}}) {
    const std::vector<std::string> lines = Lines(racer->err);
    EXPECT_EQ(lines[lines.size() - 2],
              "cipherdesk-cli: encrypted " + PathOf(name) + " into " + PathOf(std::string(name) + ".enc"));
  }
  EXPECT_EQ(FolderEntries(ContainerFolder()), (std::set<std::string>{"exchange.pem", "signature.pem"}));

  for (const char* name : {"first", "second"}) {
    SCOPED_TRACE(name);
    const std::string encrypted = PathOf(name) + ".enc";
    const CliResult third = Run({"decrypt", encrypted, PathOf(name) + ".dec"});
    EXPECT_EQ(third.exitCode, 0);
    EXPECT_EQ(third.err, "cipherdesk-cli: decrypted " + encrypted + " into " + PathOf(name) + ".dec\n");
    EXPECT_EQ(ReadFile(PathOf(name) + ".dec"), ReadFile(PathOf(name)));
    EXPECT_EQ(openssl::DecryptKeyHeaderData(ReadFile(encrypted), ContainerFolder() / "exchange.pem"),
              ReadFile(PathOf(name)));
  }
}

// One source, two encryptions at the same moment, and a third reader holding
// a shared lock on it the whole time (a backup tool, an editor): both runs
// read it, both exit 0, and each output decrypts to the source.
TEST_F(CliRaceTest, TwoEncryptionsOfOneSourceAtOnceBothSucceed) {
  PlantKeyContainer();
  std::string source(8 << 20, '\0');
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 7919 >> 5);
  WriteFile(PathOf("source"), source);
  const int reader = ::open(PathOf("source").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::flock(reader, LOCK_SH), 0);
  const std::vector<CliResult> racers = RunAtOnce(
      home_.Root(), {{"encrypt", "-q", PathOf("source"), PathOf("first.enc")},
                     {"encrypt", "-q", "--password-file", PathOf("pw"), PathOf("source"), PathOf("second.enc")}});
  ::close(reader);
  for (const CliResult& racer : racers) EXPECT_EQ(racer.exitCode, 0) << racer.err;
  EXPECT_EQ(openssl::DecryptKeyHeaderData(ReadFile(PathOf("first.enc")), ContainerFolder() / "exchange.pem"), source);
  ASSERT_EQ(Run({"decrypt", "-q", "--password-file", PathOf("pw"), PathOf("second.enc"), PathOf("second")}).exitCode,
            0);
  EXPECT_EQ(ReadFile(PathOf("second")), source);
}

// A source that changes after the run opened it (here while it waits for
// its password) is refused with nothing written: what it would encrypt is
// not the file it looked at.
TEST_F(CliRaceTest, ASourceThatChangesWhileTheRunHasItIsRefused) {
  PlantKeyContainer();
  WriteFile(PathOf("source"), std::string(100000, 's'));
  CliProcess run(home_.Root(), {"encrypt", "-q", "--password-stdin", PathOf("source"), PathOf("out")}, "pw\n");
  ASSERT_TRUE(AwaitReadOfStandardInput(run.Pid()));
  {
    std::ofstream append(PathOf("source"), std::ios::app);
    append << "more";
  }
  const CliResult result = run.Wait();
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "cipherdesk-cli: Cannot open file " + PathOf("source") +
                            ": it changed after the run opened it; nothing was "
                            "written\n");
  EXPECT_FALSE(std::filesystem::exists(PathOf("out")));
}

}  // namespace
}  // namespace cipherdesk::testing
