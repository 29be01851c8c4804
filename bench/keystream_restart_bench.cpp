// The platform's keystream rule against ours: the decryption procedure's own
// calls (CryptDecrypt, 1000 bytes a call, each with the final flag) under a
// key of ours, whose keystream runs on (RC4 at every call), and under a key of
// the platform's, whose keystream goes back to its start after every final
// call (its first 1000 bytes made once, then XORed into every call). Same
// bytes, same calls; only the rule differs.
//
// Runs in a key store of its own under /dev/shm; never touches the user's.
// scripts/bench.sh runs it and prints the ratio.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cryptoapi/cryptoapi.h"
#include "platform/cryptoapi/provider_names.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kChunk = 1000;
constexpr std::size_t kBytes = 4'000'000;  // 4000 chunks

// A password key of the provider named `provider` (null: ours).
HCRYPTKEY PasswordKey(const char* provider, HCRYPTPROV& context) {
  HCRYPTHASH hash = 0;
  HCRYPTKEY key = 0;
  static const char kPassword[] = "benchmark";
  if (!CryptAcquireContextA(&context, nullptr, provider, PROV_RSA_FULL, 0) ||
      !CryptCreateHash(context, CALG_MD5, 0, 0, &hash) ||
      !CryptHashData(hash, reinterpret_cast<const BYTE*>(kPassword), sizeof kPassword - 1, 0) ||
      !CryptDeriveKey(context, CALG_RC4, hash, 0, &key)) {
    std::fprintf(stderr, "keystream_restart_bench: no key (error %x)\n", static_cast<unsigned>(GetLastError()));
    std::exit(1);
  }
  CryptDestroyHash(hash);
  return key;
}

void Decrypt(benchmark::State& state, const char* provider) {
  HCRYPTPROV context = 0;
  const HCRYPTKEY key = PasswordKey(provider, context);
  std::vector<BYTE> data(kBytes, 0x5A);
  for (auto _ : state) {
    for (std::size_t at = 0; at < data.size(); at += kChunk) {
      DWORD n = kChunk;
      if (!CryptDecrypt(key, 0, TRUE, 0, data.data() + at, &n)) state.SkipWithError("CryptDecrypt failed");
    }
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kBytes));
  CryptDestroyKey(key);
  CryptReleaseContext(context, 0);
}

void OurKeystream(benchmark::State& state) { Decrypt(state, nullptr); }
void PlatformKeystream(benchmark::State& state) { Decrypt(state, cipherdesk::cryptoapi::kPlatformDefaultProvider); }

BENCHMARK(OurKeystream)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(PlatformKeystream)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

// A home of the run's own in memory, gone on every way out of main.
class ScratchHome {
 public:
  ScratchHome() : path_(fs::path("/dev/shm") / ("cipherdesk-bench-restart-" + std::to_string(::getpid()))) {
    fs::create_directories(path_ / "data");
    fs::permissions(path_, fs::perms::owner_all);
    ::setenv("HOME", path_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (path_ / "data").c_str(), 1);
  }
  ~ScratchHome() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

 private:
  fs::path path_;
};

int main(int argc, char** argv) {
  const ScratchHome home;
  // A container for the contexts; its pairs are never made.
  HCRYPTPROV made = 0;
  if (!CryptAcquireContextA(&made, nullptr, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET)) {
    std::fprintf(stderr, "keystream_restart_bench: no key container (error %x)\n",
                 static_cast<unsigned>(GetLastError()));
    return 1;
  }
  CryptReleaseContext(made, 0);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
