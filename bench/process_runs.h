#pragma once
// Whole processes timed from outside, as a user waits for them: each run is
// forked and executed, start-up included, and timed from the fork to the
// reaping. Two commands are compared in alternating runs, and their ratio is
// taken run by run, so that a machine whose speed drifts during the call
// still gives a meaningful ratio.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace cipherdesk::bench {

// Runs `argv` with stdin from `input` and stdout, stderr to /dev/null; its
// wall seconds. Exits the benchmark when the command fails.
double Run(const std::vector<std::string>& argv, const char* input = "/dev/null");

double Median(std::vector<double> values);

// The number in the environment variable `name`, `fallback` when it is not
// set, and never below `least`.
int FromEnvironment(const char* name, int fallback, int least);

// A file of `bytes` pseudo-random bytes, the same for one `seed`.
void WriteRandomFile(const std::filesystem::path& path, std::int64_t bytes, std::uint64_t seed);

// The load average over the last minute.
double Load();

struct Paired {
  double ours = 0;   // median seconds
  double peer = 0;   // median seconds
  double ratio = 0;  // median of ours / peer, run by run
};

// `runs` alternating runs of each (which one goes first alternates too).
// Each function prepares what it needs and returns the seconds of its run.
Paired Alternate(int runs, const std::function<double()>& ours, const std::function<double()>& peer);

// One row of the figures' table, in Markdown: what, ours, peer or limit,
// ratio, aim.
void PrintRow(const std::string& what, const std::string& ours, const std::string& peer, const std::string& ratio,
              const std::string& aim);

// "1,201 ms", "5.2 ms": milliseconds with the precision a figure deserves.
std::string Milliseconds(double seconds);
std::string Ratio(double value);

}  // namespace cipherdesk::bench
