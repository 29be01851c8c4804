// Throughput of FileEncrypt and FileDecrypt on a large file in memory-backed
// storage, measured side by side with `openssl enc -rc4` on the same file in
// the same run, and reported as ratios to that peer (above 1: faster than it).
//
// Runs in a key store of its own; never touches the user's.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "crypto/cipher_procedures.h"

namespace {

namespace fs = std::filesystem;

class SilentMessageBox final : public MessageBox {
 public:
  void Show(const ByteString&) override {}
};

struct Workspace {
  fs::path root;
  fs::path plain;
  fs::path encrypted;
  fs::path decrypted;
  fs::path peerOutput;
  std::int64_t bytes = 0;
};

Workspace workspace;
SilentMessageBox silent;
cipherdesk::CipherProcedures procedures(silent);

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

void BM_FileEncrypt(benchmark::State& state) {
  for (auto _ : state) {
    if (!procedures.FileEncrypt(workspace.plain.c_str(), workspace.encrypted.c_str(), nullptr)) {
      state.SkipWithError("FileEncrypt failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * workspace.bytes);
}

void BM_FileDecrypt(benchmark::State& state) {
  (void)procedures.FileEncrypt(workspace.plain.c_str(), workspace.encrypted.c_str(), nullptr);
  for (auto _ : state) {
    if (!procedures.FileDecrypt(workspace.encrypted.c_str(), workspace.decrypted.c_str(), nullptr)) {
      state.SkipWithError("FileDecrypt failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * workspace.bytes);
}

// The peer: OpenSSL's own command with the legacy provider's RC4.
void BM_OpensslEncRc4(benchmark::State& state) {
  const std::string command = "openssl enc -rc4 -provider legacy -provider default -nosalt -K "
                              "000102030405060708090a0b0c0d0e0f -in '" +
                              workspace.plain.string() + "' -out '" + workspace.peerOutput.string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("openssl enc failed");
  }
  state.SetBytesProcessed(state.iterations() * workspace.bytes);
}

BENCHMARK(BM_FileEncrypt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FileDecrypt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_OpensslEncRc4)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Keeps each run's time per iteration so the ratios can be printed at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  workspace.root = base / ("cipherdesk-bench-" + std::to_string(::getpid()));
  fs::create_directories(workspace.root / "data");
  ::setenv("HOME", workspace.root.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (workspace.root / "data").c_str(), 1);
  workspace.plain = workspace.root / "plain";
  workspace.encrypted = workspace.root / "encrypted";
  workspace.decrypted = workspace.root / "decrypted";
  workspace.peerOutput = workspace.root / "peer";
  const char* mebibytes = std::getenv("CIPHERDESK_BENCH_MIB");
  workspace.bytes = std::int64_t{mebibytes != nullptr ? std::atoi(mebibytes) : 256} << 20;
  WriteRandomFile(workspace.plain, workspace.bytes);
  procedures.InitUser();

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double peer = reporter.seconds["BM_OpensslEncRc4/min_time:2.000/real_time"];
  if (peer > 0) {
    for (const char* name : {"BM_FileEncrypt", "BM_FileDecrypt"}) {
      const double ours = reporter.seconds[std::string(name) + "/min_time:2.000/real_time"];
      if (ours > 0) std::printf("%s throughput / openssl enc -rc4: %.2f\n", name, peer / ours);
    }
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory: %ld KiB (file: %lld MiB)\n", usage.ru_maxrss,
              static_cast<long long>(workspace.bytes >> 20));
  fs::remove_all(workspace.root);
  return 0;
}
