#pragma once
// The benchmark's sections, each printing its rows of the figures' table
// (process_runs.h). All of them run in the key store under `home`, made by
// figures_main.cpp; none touches the user's.

#include <cstdint>
#include <filesystem>
#include <string>

namespace cipherdesk::bench {

struct Setup {
  std::string cli;               // cipherdesk-cli
  std::filesystem::path home;    // HOME; its data/ is XDG_DATA_HOME, with an initialised store
  std::filesystem::path disk;    // a folder on a disk, for the disk figures
  std::filesystem::path memory;  // a folder in memory (/dev/shm)
  std::int64_t bytes = 0;        // size of the large file
  int runs = 7;                  // alternating runs of the large-file figures
  int shortRuns = 41;            // of the short commands
  int initRuns = 21;             // of init on a fresh store
};

// init on a fresh store; encrypt-text in both forms.
void PrintShortCommandRows(const Setup& setup);

// The large file in memory and on disk, encrypt and decrypt, against the
// cipher-only limit and openssl enc; decryption under the platform's
// keystream rule against ours.
void PrintLargeFileRows(const Setup& setup);

}  // namespace cipherdesk::bench
