#!/usr/bin/env bash
# The figures people wait for, each beside its peer or limit, as one Markdown
# table (the README carries one): the window's start, first use, short
# commands, the large file in memory and on disk with the fraction of the
# cipher-only limit, the platform's keystream rule against ours, the age format
# against age, and the end-to-end fuzzer's inputs a second. Builds what it runs: a Release tree
# with the window and the benchmarks (build/bench), and the fuzz targets with
# clang (build/fuzz). Not a test: it asserts nothing, and nothing in the tests
# runs it.
#
# CIPHERDESK_BENCH_MIB sets the large file's size (default 256),
# CIPHERDESK_BENCH_RUNS its runs (default 7), CIPHERDESK_BENCH_SHORT_RUNS the
# short commands' (default 41), CIPHERDESK_BENCH_INIT_RUNS init's (default 21),
# CIPHERDESK_BENCH_WINDOW_RUNS the window's (default 21),
# CIPHERDESK_BENCH_AGE_MIB the age format's large file (default 1024) and
# CIPHERDESK_BENCH_FUZZ_SECONDS each fuzz target's time (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench
CIPHERDESK_WERROR=OFF cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_decrypt fuzz_hex_to_bytes

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load_before=$(cut -d' ' -f1 /proc/loadavg)

echo "| what | now | peer or limit | ratio | aim |"
echo "|---|---|---|---|---|"

# The window's start, on a virtual X server of its own.
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench/cipherdesk_window_bench build/bench/app/cipherdesk \
    build/bench/bench/cipherdesk_bare_window build/bench/bench/cipherdesk_text_window \
    "${CIPHERDESK_BENCH_WINDOW_RUNS:-21}" 2>/dev/null
else
  echo "| window mapped after start | (no xvfb-run) | | | keep ≤ 1.1 |"
fi

# First use, short commands, the large file, the platform's keystream rule
# for a whole process.
build/bench/bench/cipherdesk_bench build/bench/cli/cipherdesk-cli build/bench

# The age format against Debian's age: the large file, and scrypt.
build/bench/bench/cipherdesk_age_bench build/bench/bench/cipherdesk_age_driver

# The platform's keystream rule in the procedure's own calls: medians of
# interleaved repetitions.
build/bench/bench/cipherdesk_restart_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '
    $1 ~ /^"OurKeystream.*_median"$/ { ours = $4 }
    $1 ~ /^"PlatformKeystream.*_median"$/ { platform = $4 }
    END {
      printf "| 4 MB decrypted in 1000-byte `CryptDecrypt` calls, the keystream restarted at every chunk (made once, then XORed in) | %.2f ms | the same calls under our own keystream: %.2f ms | %.2f | ≤ 0.33 |\n",
        platform, ours, platform / ours
    }'

# The end-to-end fuzzer against the hex codec's, each from its seeds for the
# same time, in a home of its own (as scripts/fuzz.sh runs them).
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$XDG_DATA_HOME"
chmod -R 700 "$work/home"
exec_per_second() {
  local name=$1 corpus="$work/corpus-$1" seeds=()
  mkdir -p "$corpus"
  [[ -d "fuzz/corpus/${name#fuzz_}" ]] && seeds=("fuzz/corpus/${name#fuzz_}")
  mapfile -t options < <(scripts/fuzz-options.sh "$name")
  "build/fuzz/fuzz/$name" "${options[@]}" -max_total_time="${CIPHERDESK_BENCH_FUZZ_SECONDS:-30}" -max_len=4096 \
    -print_final_stats=1 "$corpus" "${seeds[@]}" 2>&1 | sed -n 's/^stat::average_exec_per_sec: *//p' | tail -n 1
}
decrypt_rate=$(exec_per_second fuzz_decrypt)
hex_rate=$(exec_per_second fuzz_hex_to_bytes)
echo "| end-to-end fuzzing of decryption (\`fuzz_decrypt\`) | $decrypt_rate exec/s | the hex codec's target: $hex_rate exec/s | — | ≥ 5,000 exec/s |"

echo
echo "Ratio: our time / the peer's (below 1 is faster); \"of the limit\": the limit's time / ours."
model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
memory=$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)
system=$(. /etc/os-release && echo "$PRETTY_NAME")
echo "Machine: $model, $(nproc) cores, $memory, $system, kernel $(uname -r), openssl $(openssl version | cut -d' ' -f2)."
echo "Load average: $load_before before, $(cut -d' ' -f1 /proc/loadavg) after (above about half the cores the figures are noisy)."
