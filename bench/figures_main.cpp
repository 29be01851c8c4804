// The figures people wait for, each beside its peer or limit, as rows of a
// Markdown table: scripts/bench.sh prints the table's head and the rows of
// the window and the fuzzer around these. Each figure is a median over runs
// that alternate with the peer's; each run is a whole process, start-up
// included. Not a test: it asserts nothing.
//
// Runs in a key store of its own under /dev/shm; never touches the user's.
//
// Usage: cipherdesk_bench CLI [DISK_FOLDER]. CIPHERDESK_BENCH_MIB sets the
// large file's size (default 256), CIPHERDESK_BENCH_RUNS its runs (default
// 7, at least 5); CIPHERDESK_BENCH_SHORT_RUNS the short commands' (default
// 41) and CIPHERDESK_BENCH_INIT_RUNS init's (default 21).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/figures.h"
#include "bench/process_runs.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace cipherdesk::bench;
  if (argc < 2) {
    std::fprintf(stderr, "usage: cipherdesk_bench CLI [DISK_FOLDER]\n");
    return 2;
  }
  const std::string tag = "cipherdesk-bench-" + std::to_string(::getpid());
  Setup setup;
  setup.cli = fs::absolute(argv[1]).string();
  setup.memory = fs::path("/dev/shm") / tag;
  setup.home = setup.memory / "home";
  setup.disk = (argc > 2 ? fs::absolute(argv[2]) : fs::current_path()) / tag;
  setup.bytes = std::int64_t{FromEnvironment("CIPHERDESK_BENCH_MIB", 256, 1)} << 20;
  setup.runs = FromEnvironment("CIPHERDESK_BENCH_RUNS", 7, 5);
  setup.shortRuns = FromEnvironment("CIPHERDESK_BENCH_SHORT_RUNS", 41, 5);
  setup.initRuns = FromEnvironment("CIPHERDESK_BENCH_INIT_RUNS", 21, 5);

  fs::create_directories(setup.home / "data");
  fs::create_directories(setup.disk);
  fs::permissions(setup.memory, fs::perms::owner_all);
  ::setenv("HOME", setup.home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (setup.home / "data").c_str(), 1);
  Run({setup.cli, "init", "-q"});

  PrintShortCommandRows(setup);
  PrintLargeFileRows(setup);

  fs::remove_all(setup.memory);
  fs::remove_all(setup.disk);
  return 0;
}
